#include "jet/jet_file.h"

#include "base/db_error.h"
#include "base/message_text.h"
#include "jet/rc4.h"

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
#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/vfs.h>
#endif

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

#if defined(Q_OS_LINUX)
// File systems on this machine's own disks or memory, which set the times of every write.
bool keepsExactTimes(const struct statfs& fs) {
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:     // ext2, ext3, ext4
    case 0x58465342UL: // xfs
    case 0x9123683EUL: // btrfs
    case 0x01021994UL: // tmpfs
    case 0xF2F52010UL: // f2fs
    case 0x2FC12FC1UL: // zfs
    case 0x794C7630UL: // overlayfs
        return true;
    default:
        return false;
    }
}

qint64 nanoseconds(const struct timespec& t) {
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// A stamp of what a stat said, `now` taken before it; `fs` says where the file lies.
FileStamp stampOf(const struct stat& st, const struct statfs* fs, const struct timespec& now) {
    FileStamp s;
    s.size = qint64(st.st_size);
    s.modified = nanoseconds(st.st_mtim);
    s.changed = nanoseconds(st.st_ctim);
    s.inode = quint64(st.st_ino);
    s.device = quint64(st.st_dev);
    s.settled = fs && keepsExactTimes(*fs) && s.modified + kSettledAfterNs < nanoseconds(now);
    return s;
}
#endif

[[noreturn]] void notJet(const QString& path) {
    throw base::DbError(QStringLiteral("Die Datei „%1“ ist keine Access-Datenbank.").arg(displayName(path)));
}

} // namespace

JetFile::JetFile(std::unique_ptr<QIODevice> device, QString path)
    : device_(std::move(device)), path_(std::move(path)) {}

JetFile::~JetFile() = default;

namespace {

#if defined(Q_OS_UNIX)
QString kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("ein Ordner");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("ein Gerät");
    if (S_ISFIFO(mode))
        return QStringLiteral("eine Pipe (FIFO)");
    if (S_ISSOCK(mode))
        return QStringLiteral("ein Socket");
    return S_ISREG(mode) ? QString() : QStringLiteral("keine gewöhnliche Datei");
}
#endif

[[noreturn]] void notAFile(const QString& path, const QString& kind) {
    throw base::DbError(QStringLiteral("„%1“ ist keine Datei, sondern %2.").arg(displayName(path), kind));
}

// The file opened for reading, never a folder, device or pipe read as a stream: the type is
// looked at on the open descriptor, and the open itself does not wait for a pipe's writer.
bool openFile(QFile& file, const QString& path) {
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered); // for its error
    struct stat st {};
    const QString kind = ::fstat(fd, &st) == 0 ? kindOf(st.st_mode) : QStringLiteral("unlesbar");
    if (!kind.isEmpty()) {
        ::close(fd);
        notAFile(path, kind);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Unbuffered: every read goes to the file, so a page the race program just wrote is seen.
    if (file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
#else
    if (const QString kind = nonFileKind(path); !kind.isEmpty())
        notAFile(path, kind);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
#endif
}

} // namespace

QString nonFileKind(const QString& path) {
#if defined(Q_OS_UNIX)
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return kindOf(st.st_mode);
#else
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return {};
    return info.isDir() ? QStringLiteral("ein Ordner") : QStringLiteral("keine gewöhnliche Datei");
#endif
}

std::shared_ptr<JetFile> JetFile::open(const QString& path) {
    auto file = std::make_unique<QFile>(path);
    if (!openFile(*file, path)) {
        if (!QFileInfo::exists(path))
            throw base::DbError(
                QStringLiteral("Die Datei „%1“ wurde nicht gefunden.").arg(displayName(path)));
        throw base::DbError(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2")
                                .arg(displayName(path), file->errorString()));
    }
    std::shared_ptr<JetFile> f(new JetFile(std::move(file), path));
#if defined(Q_OS_UNIX)
    f->fd_ = static_cast<QFile*>(f->device_.get())->handle();
#endif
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
        if (!device_->seek(0) ||
            device_->read(reinterpret_cast<char*>(again), sizeof again) != qint64(sizeof again))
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

std::uint32_t JetFile::pageCount() const {
    const qint64 size = device_->size();
    if (size <= 0)
        return 0;
    return static_cast<std::uint32_t>(std::min<qint64>(size / format_->pageSize, 0xFFFFFF));
}

FileStamp JetFile::stamp() const {
    if (fd_ < 0) {
        FileStamp s;
        s.size = device_->size();
        s.settled = true; // an image in memory
        return s;
    }
#if defined(Q_OS_LINUX)
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return {};
    struct statfs fs {};
    return stampOf(st, ::fstatfs(fd_, &fs) == 0 ? &fs : nullptr, now);
#else
    return {};
#endif
}

FileStamp FileStamp::of(const QString& path) {
#if defined(Q_OS_LINUX)
    const QByteArray name = QFile::encodeName(path);
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    struct statfs fs {};
    return stampOf(st, ::statfs(name.constData(), &fs) == 0 ? &fs : nullptr, now);
#else
    const QFileInfo info(path);
    FileStamp s;
    if (!info.isFile())
        return s;
    s.size = info.size();
    s.modified = info.lastModified().toMSecsSinceEpoch() * 1'000'000;
    return s;
#endif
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
    qint64 got = 0;
    if (device_->seek(qint64(first) * qint64(ps))) {
        got = device_->read(reinterpret_cast<char*>(dest), qint64(want));
        if (got < 0)
            got = 0;
    }
    const std::uint32_t whole = static_cast<std::uint32_t>(std::size_t(got) / ps);
    std::memset(dest + std::size_t(whole) * ps, 0, want - std::size_t(whole) * ps);
    for (std::uint32_t i = 0; i < whole; ++i)
        decodePage(first + i, dest + std::size_t(i) * ps);
    return whole;
}

std::uint32_t JetFile::readPagesAt(std::uint32_t first, std::uint32_t count, std::uint8_t* dest) const {
#if defined(Q_OS_UNIX)
    if (fd_ >= 0) {
        const std::size_t ps = format_->pageSize;
        const std::size_t want = ps * count;
        std::size_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(fd_, dest + got, want - got, off_t(std::uint64_t(first) * ps + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        const std::uint32_t whole = static_cast<std::uint32_t>(got / ps);
        std::memset(dest + std::size_t(whole) * ps, 0, want - std::size_t(whole) * ps);
        for (std::uint32_t i = 0; i < whole; ++i)
            decodePage(first + i, dest + std::size_t(i) * ps);
        return whole;
    }
#endif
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
    thread_local std::vector<std::uint8_t> again;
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
