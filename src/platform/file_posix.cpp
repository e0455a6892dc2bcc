/*
 * Answers questions about files and reads them on POSIX systems, by path through stat or by an
 * open descriptor through fstat. Both ways feed the same helpers, so a mode or a time is
 * interpreted alike. A SharedFile owns its descriptor: open() hands it over only for a regular
 * file, a move passes it on, and the destructor closes it.
 */
#include "platform/file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif

namespace korax::platform {
namespace {

#if defined(__linux__)
// File systems on this machine's own disks or memory, which set the times of every write.
bool keepsExactTimes(const struct statfs& fs) {
    // The cast keeps the comparison unsigned: the numbers of btrfs and f2fs lie above 2^31 and
    // would be negative in a signed 32-bit word.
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
#endif

FileKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileKind::Device;
    if (S_ISFIFO(mode))
        return FileKind::Pipe;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    return FileKind::Other;
}

// Widened before the multiplication, which would overflow a 32-bit time_t. 2 s and 5 ns give
// 2,000,000,005.
qint64 nanoseconds(const struct timespec& t) {
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileTimes timesOfStat(const struct stat& st) {
    FileTimes t;
    t.size = qint64(st.st_size);
    t.modified = nanoseconds(st.st_mtim);
    t.changed = nanoseconds(st.st_ctim);
    t.inode = quint64(st.st_ino);
    t.device = quint64(st.st_dev);
    return t;
}

} // namespace

// stat follows symbolic links, so a link has the kind of its target and a dangling one is None, as
// is a path that may not be searched.
FileKind kindOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return FileKind::None;
    return kindOfMode(st.st_mode);
}

qint64 wallClockNanoseconds() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

FileTimes timesOf(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // Anything but a regular file gets the default FileTimes, the same answer as a missing one.
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    FileTimes t = timesOfStat(st);
#if defined(__linux__)
    struct statfs fs {};
    t.exactTimes = ::statfs(name.constData(), &fs) == 0 && keepsExactTimes(fs);
#endif
    return t;
}

// The kind tells why the result is closed: None when the open failed, Unreadable when fstat did,
// otherwise what was found in place of a regular file. An error text is written only for a failed
// open.
SharedFile SharedFile::open(const QString& path, QString* error, FileKind* kind) {
    SharedFile f;
    if (kind)
        *kind = FileKind::None;
    // Not blocking: a pipe's open would wait for its writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Opened as QFile opens it, so that the failure reads as everywhere else in the program.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && error)
            *error = file.errorString();
        return f;
    }
    struct stat st {};
    // Asked of the descriptor, not the path, so the answer holds for the file just opened even if
    // the path is replaced meanwhile.
    const FileKind found = ::fstat(fd, &st) == 0 ? kindOfMode(st.st_mode) : FileKind::Unreadable;
    if (kind)
        *kind = found;
    // A folder opens for reading without an error here, so this test is what turns it away.
    if (found != FileKind::Regular) {
        ::close(fd);
        return f;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    f.handle_ = fd;
    return f;
}

SharedFile::~SharedFile() {
    if (isOpen())
        ::close(int(handle_));
}

// The source must give up its descriptor: two owners would close the same number twice, and by
// then it could belong to another file.
SharedFile::SharedFile(SharedFile&& other) noexcept : handle_(other.handle_) {
    other.handle_ = kClosed;
}

SharedFile& SharedFile::operator=(SharedFile&& other) noexcept {
    if (this != &other) {
        if (isOpen())
            ::close(int(handle_));
        handle_ = other.handle_;
        other.handle_ = kClosed;
    }
    return *this;
}

// pread leaves the file position alone, so threads can read through one descriptor at once. A
// short count means the end of the file or an error after some bytes: 4,096 bytes asked at 8,192
// of a 10,000-byte file give 1,808.
qint64 SharedFile::readAt(void* dest, std::size_t count, std::uint64_t offset) const {
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n =
            ::pread(int(handle_), static_cast<char*>(dest) + got, count - got, off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return got > 0 ? qint64(got) : -1;
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    return qint64(got);
}

qint64 SharedFile::size() const {
    struct stat st {};
    return ::fstat(int(handle_), &st) == 0 ? qint64(st.st_size) : -1;
}

// Describes the opened file even after replaceFile has put another at its path, whereas timesOf
// would then see the new one.
FileTimes SharedFile::times() const {
    struct stat st {};
    if (::fstat(int(handle_), &st) != 0)
        return {};
    FileTimes t = timesOfStat(st);
#if defined(__linux__)
    struct statfs fs {};
    t.exactTimes = ::fstatfs(int(handle_), &fs) == 0 && keepsExactTimes(fs);
#endif
    return t;
}

// canonicalFilePath is empty for a missing file, hence the absolute path for one not yet made.
QString fileIdentity(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
}

// rename replaces the target in one step, but fails when the two paths lie on different file
// systems.
bool replaceFile(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool syncDescriptor(int fd) {
    return ::fsync(fd) == 0;
}

} // namespace korax::platform
