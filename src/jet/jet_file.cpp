#include "jet/jet_file.h"

#include "jet/db_error.h"
#include "jet/message_text.h"
#include "jet/rc4.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace korax::db {
namespace {

QString displayName(const QString& path) {
    return forMessage(QDir::toNativeSeparators(path));
}

[[noreturn]] void notJet(const QString& path) {
    throw DbError(QStringLiteral("Die Datei „%1“ ist keine Access-Datenbank.").arg(displayName(path)));
}

} // namespace

JetFile::JetFile(std::unique_ptr<QIODevice> device, QString path)
    : device_(std::move(device)), path_(std::move(path)) {}

JetFile::~JetFile() = default;

std::shared_ptr<JetFile> JetFile::open(const QString& path) {
    auto file = std::make_unique<QFile>(path);
    // Unbuffered: every read goes to the file, so a page the race program just wrote is seen.
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (!QFileInfo::exists(path))
            throw DbError(QStringLiteral("Die Datei „%1“ wurde nicht gefunden.").arg(displayName(path)));
        throw DbError(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2")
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
    if (!device_->seek(0) || device_->read(reinterpret_cast<char*>(head), sizeof head) != qint64(sizeof head))
        notJet(path_);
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
        throw DbError(
            QStringLiteral("Die Datei „%1“ ist beschädigt: sie ist zu kurz für eine Access-Datenbank.")
                .arg(displayName(path_)));
}

std::uint32_t JetFile::pageCount() const {
    const qint64 size = device_->size();
    if (size <= 0)
        return 0;
    return static_cast<std::uint32_t>(std::min<qint64>(size / format_->pageSize, 0xFFFFFF));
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
    if (readPages(page, 1, reinterpret_cast<std::uint8_t*>(out.data())) != 1)
        throw FormatError{"page past the end of the file"};
    return out;
}

} // namespace korax::db
