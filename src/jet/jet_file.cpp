#include "jet/jet_file.h"

#include "base/db_error.h"
#include "base/message_text.h"
#include "jet/rc4.h"
#include "platform/file.h"
#include "platform/per_thread.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace korax::jet {
namespace {

QString displayName(const QString& path) {
    return base::forMessage(QDir::toNativeSeparators(path));
}

// A page that a writer holds can be read again after a short pause: 10 reads over about 25 ms
// before a refresh gives up.
constexpr int kSettleReads = 10;
constexpr std::chrono::microseconds kFirstPause{100};
// Confirming reads go through a buffer that stays in the processor's cache, to be compared
// with the first read there.
constexpr std::uint32_t kConfirmPages = 32;
// A write sets the file's times from a clock that runs in steps of up to a few milliseconds,
// before its bytes land: a stamp counts as settled only this long after the last change.
constexpr qint64 kSettledAfterNs = 1'000'000'000;

// A stamp of what the file system said, `now` taken before it.
FileStamp stampOf(const platform::FileTimes& t, qint64 now) {
    FileStamp s;
    s.size = t.size;
    s.modified = t.modified;
    s.changed = t.changed;
    s.inode = t.inode;
    s.device = t.device;
    s.settled = t.size >= 0 && t.exactTimes && s.modified + kSettledAfterNs < now;
    return s;
}

[[noreturn]] void notJet(const QString& path) {
    throw base::DbError(QStringLiteral("Die Datei „%1“ ist keine Access-Datenbank.").arg(displayName(path)));
}

} // namespace

JetFile::JetFile(std::unique_ptr<QIODevice> device, QString path)
    : device_(std::move(device)), path_(std::move(path)) {}

JetFile::JetFile(platform::SharedFile file, QString path) : file_(std::move(file)), path_(std::move(path)) {}

JetFile::~JetFile() = default;

namespace {

// What stands there, for a message; empty for a file.
QString kindText(platform::FileKind kind) {
    switch (kind) {
    case platform::FileKind::None:
    case platform::FileKind::Regular:
        return {};
    case platform::FileKind::Folder:
        return QStringLiteral("ein Ordner");
    case platform::FileKind::Device:
        return QStringLiteral("ein Gerät");
    case platform::FileKind::Pipe:
        return QStringLiteral("eine Pipe (FIFO)");
    case platform::FileKind::Socket:
        return QStringLiteral("ein Socket");
    case platform::FileKind::Unreadable:
        return QStringLiteral("unlesbar");
    case platform::FileKind::Other:
        break;
    }
    return QStringLiteral("keine gewöhnliche Datei");
}

[[noreturn]] void notAFile(const QString& path, const QString& kind) {
    throw base::DbError(QStringLiteral("„%1“ ist keine Datei, sondern %2.").arg(displayName(path), kind));
}

} // namespace

QString nonFileKind(const QString& path) {
    return kindText(platform::kindOf(path));
}

// The file opened for reading, never a folder, device or pipe read as a stream: the type is
// looked at on the open file, and the open itself does not wait for a pipe's writer. Unbuffered,
// positioned reads: every read goes to the file, so a page the race program just wrote is seen.
std::shared_ptr<JetFile> JetFile::open(const QString& path) {
    QString error;
    platform::FileKind kind = platform::FileKind::None;
    platform::SharedFile file = platform::SharedFile::open(path, &error, &kind);
    if (!file.isOpen()) {
        if (const QString text = kindText(kind); !text.isEmpty())
            notAFile(path, text);
        if (!QFileInfo::exists(path))
            throw base::DbError(
                QStringLiteral("Die Datei „%1“ wurde nicht gefunden.").arg(displayName(path)));
        throw base::DbError(
            QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2").arg(displayName(path), error));
    }
    std::shared_ptr<JetFile> f(new JetFile(std::move(file), path));
    f->readHeader();
    return f;
}

std::shared_ptr<JetFile> JetFile::fromImage(QByteArray image, const QString& name) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(std::move(image));
    buffer->open(QIODevice::ReadOnly);
    std::shared_ptr<JetFile> f(new JetFile(std::move(buffer), name));
    f->readHeader();
    return f;
}

void JetFile::readHeader() {
    // Enough for either page size; the version byte tells which one applies.
    std::uint8_t head[0x100] = {};
    // Read until two reads agree, as every page: a header read while it is written would give
    // a wrong key or code page for as long as the file stays open.
    for (int read = 0;; ++read) {
        std::uint8_t again[sizeof head] = {};
        if (readRaw(0, sizeof again, again) != qint64(sizeof again))
            notJet(path_);
        if (read > 0 && std::memcmp(head, again, sizeof head) == 0)
            break;
        if (read == kSettleReads)
            throw base::FileBusy(
                QStringLiteral("Die Datei „%1“ wird gerade geschrieben: ihr Kopf ändert sich bei jedem "
                               "Lesen. Bitte noch einmal versuchen.")
                    .arg(displayName(path_)));
        std::memcpy(head, again, sizeof head);
    }
    static const char kMagic[] = "Standard Jet DB";
    if (head[0] != 0x00 || head[1] != 0x01 || head[2] != 0x00 || head[3] != 0x00 ||
        std::memcmp(head + 4, kMagic, 15) != 0)
        notJet(path_);
    switch (head[0x14]) {
    case 0:
        format_ = &JetFormat::jet3();
        break;
    case 1:
        format_ = &JetFormat::jet4();
        break;
    default:
        notJet(path_);
    }
    rc4Apply(kHeaderKey, sizeof kHeaderKey, head + kHeaderBlockStart,
             std::size_t(format_->headerBlockLength));
    codePage_ = loadU16(head + kHeaderCodePage);
    dbKey_ = loadU32(head + kHeaderDatabaseKey);
    // The catalog lives on page 2: a file without it is no database we can read.
    if (pageCount() < 3)
        throw base::DbError(
            QStringLiteral("Die Datei „%1“ ist beschädigt: sie ist zu kurz für eine Access-Datenbank.")
                .arg(displayName(path_)));
}

qint64 JetFile::readRaw(std::uint64_t offset, std::size_t count, std::uint8_t* dest) const {
    if (file_.isOpen())
        return file_.readAt(dest, count, offset);
    if (!device_->seek(qint64(offset)))
        return -1;
    return device_->read(reinterpret_cast<char*>(dest), qint64(count));
}

std::uint32_t JetFile::pageCount() const {
    const qint64 size = file_.isOpen() ? file_.size() : device_->size();
    if (size <= 0)
        return 0;
    return static_cast<std::uint32_t>(std::min<qint64>(size / format_->pageSize, 0xFFFFFF));
}

FileStamp JetFile::stamp() const {
    if (!file_.isOpen()) {
        FileStamp s;
        s.size = device_->size();
        s.settled = true; // an image in memory
        return s;
    }
    const qint64 now = platform::wallClockNanoseconds();
    return stampOf(file_.times(), now);
}

FileStamp FileStamp::of(const QString& path) {
    const qint64 now = platform::wallClockNanoseconds();
    return stampOf(platform::timesOf(path), now);
}

void JetFile::decodePage(std::uint32_t page, std::uint8_t* bytes) const noexcept {
    if (dbKey_ == 0 || page == 0)
        return;
    const std::uint32_t k = dbKey_ ^ page;
    const std::uint8_t key[4] = {std::uint8_t(k), std::uint8_t(k >> 8), std::uint8_t(k >> 16),
                                 std::uint8_t(k >> 24)};
    rc4Apply(key, 4, bytes, format_->pageSize);
}

std::uint32_t JetFile::readPages(std::uint32_t first, std::uint32_t count, std::uint8_t* dest) const {
    const std::size_t ps = format_->pageSize;
    const std::size_t want = ps * count;
    qint64 got = readRaw(std::uint64_t(first) * ps, want, dest);
    if (got < 0)
        got = 0;
    const std::uint32_t whole = static_cast<std::uint32_t>(std::size_t(got) / ps);
    std::memset(dest + std::size_t(whole) * ps, 0, want - std::size_t(whole) * ps);
    for (std::uint32_t i = 0; i < whole; ++i)
        decodePage(first + i, dest + std::size_t(i) * ps);
    return whole;
}

std::uint32_t JetFile::readPagesAt(std::uint32_t first, std::uint32_t count, std::uint8_t* dest) const {
    if (file_.isOpen())
        return readPages(first, count, dest);
    // An image's device has one position for all threads.
    const std::lock_guard lock(readMutex_);
    return readPages(first, count, dest);
}

QByteArray JetFile::readPage(std::uint32_t page) const {
    QByteArray out(qsizetype(format_->pageSize), Qt::Uninitialized);
    auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
    if (readPagesAt(page, 1, bytes) != 1)
        throw FormatError{"page past the end of the file"};
    confirmPages(page, 1, bytes, std::span<const std::uint32_t>(&page, 1));
    return out;
}

void JetFile::confirmPages(std::uint32_t first, std::uint32_t count, std::uint8_t* dest,
                           std::span<const std::uint32_t> which) const {
    const std::size_t ps = format_->pageSize;
    static platform::PerThread<std::vector<std::uint8_t>> buffers(
        +[] { return std::vector<std::uint8_t>(); });
    std::vector<std::uint8_t>& again = buffers.get();
    again.resize(std::size_t(kConfirmPages) * ps);
    for (std::size_t i = 0; i < which.size();) {
        // A stretch of the pages to confirm, read along with the few pages between them.
        const std::uint32_t from = which[i];
        std::size_t j = i + 1;
        while (j < which.size() && which[j] - from < kConfirmPages && which[j] - which[j - 1] <= 4)
            ++j;
        const std::uint32_t span = which[j - 1] - from + 1;
        if (from < first || from + span > first + count)
            throw FormatError{"page to confirm outside the read"};
        if (readPagesAt(from, span, again.data()) != span)
            throw FormatError{"page past the end of the file"};
        for (std::size_t k = i; k < j; ++k) {
            const std::size_t at = std::size_t(which[k] - from) * ps;
            std::uint8_t* kept = dest + std::size_t(which[k] - first) * ps;
            if (std::memcmp(kept, again.data() + at, ps) != 0) {
                std::memcpy(kept, again.data() + at, ps);
                settlePage(which[k], kept);
            }
        }
        i = j;
    }
}

void JetFile::settlePage(std::uint32_t number, std::uint8_t* page) const {
    const std::size_t ps = format_->pageSize;
    std::vector<std::uint8_t> next(ps);
    auto pause = kFirstPause;
    for (int read = 2; read < kSettleReads; ++read) {
        std::this_thread::sleep_for(pause);
        pause *= 2;
        if (readPagesAt(number, 1, next.data()) != 1)
            throw FormatError{"page past the end of the file"};
        if (std::memcmp(page, next.data(), ps) == 0)
            return;
        std::memcpy(page, next.data(), ps);
    }
    throw base::FileBusy(
        QStringLiteral("Die Datei „%1“ wird gerade geschrieben: ihre Seite %2 ändert sich bei jedem "
                       "Lesen. Bitte noch einmal versuchen.")
            .arg(displayName(path_))
            .arg(number));
}

} // namespace korax::jet
