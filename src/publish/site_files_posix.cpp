#include "base/db_error.h"
#include "base/message_text.h"
#include "publish/site_files.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// The writer on POSIX: folders entered with openat() and O_NOFOLLOW, so that no link below the
// site's folder is followed.
namespace korax::publish {

namespace {

// A descriptor that closes itself.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const noexcept { return fd_; }
    int release() noexcept { return std::exchange(fd_, -1); }

private:
    int fd_;
};

QString reasonOf(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Keine Berechtigung.");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Kein Platz auf dem Datenträger oder zu wenig Systemressourcen.");
    case EISDIR:
    case ENOTEMPTY:
        return QStringLiteral("Unter diesem Namen besteht ein Ordner.");
    case ELOOP:
    case ENOTDIR:
        return QStringLiteral(
            "Ein Teil des Pfades ist kein Ordner, sondern eine Verknüpfung oder eine Datei.");
    case ENAMETOOLONG:
        return QStringLiteral("Der Name ist zu lang.");
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case EIO:
        return QStringLiteral("Schreibfehler.");
    default:
        // Anything rarer: the system's own description, in whatever language it gives it.
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

[[noreturn]] void failWriting(const QString& folder, const QString& relative, int error) {
    throw base::DbError(QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2")
                            .arg(base::forMessage(QDir::toNativeSeparators(QDir(folder).filePath(relative))),
                                 reasonOf(error)));
}

// The folder of `relative` below the export's folder, made where missing (unless told not to:
// then none where one is missing). The export's folder is the user's choice and may be reached
// through a link; below it no link is followed, so that a link planted as "fahrer" cannot send
// the drivers' pages elsewhere, nor their removal.
enum class Make : bool { No, Yes };
Fd enterFolders(const QString& folder, const QStringList& parts, const QString& relative,
                Make make = Make::Yes) {
    Fd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 && errno == ENOENT && make == Make::Yes && QDir().mkpath(folder))
        dir = Fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        throw base::DbError(QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.")
                                .arg(base::forMessage(QDir::toNativeSeparators(folder))));
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QByteArray name = QFile::encodeName(parts[i]);
        if (make == Make::Yes && ::mkdirat(dir.get(), name.constData(), 0777) != 0 && errno != EEXIST)
            failWriting(folder, relative, errno);
        Fd next(::openat(dir.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0 && make == Make::No)
            return next;
        if (next.get() < 0)
            failWriting(folder, relative, errno);
        dir = std::move(next);
    }
    return dir;
}

// A new file of a name no one could have foreseen, beside the final one, created by us alone:
// O_EXCL refuses a name that exists, a planted link among them. Hidden, so that a web server
// that shows dot files to no one never hands out a half written page.
Fd createTemporary(int dir, const QByteArray& finalName, QByteArray& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName(finalName);
        Fd fd(::openat(dir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.get() >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return Fd();
}

bool writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

void writeSiteFile(const QString& folder, const QString& relative, const QByteArray& bytes, Sync sync) {
    const QStringList parts = relative.split(u'/');
    const Fd dir = enterFolders(folder, parts, relative);
    const QByteArray finalName = QFile::encodeName(parts.back());
    QByteArray temporary;
    Fd file = createTemporary(dir.get(), finalName, temporary);
    if (file.get() < 0)
        failWriting(folder, relative, errno);
    const bool written = writeAll(file.get(), bytes) && (sync == Sync::No || ::fsync(file.get()) == 0);
    const int error = errno;
    const bool closed = ::close(file.release()) == 0;
    // rename() puts the new file in place of whatever has the final name, a link too: the link
    // is gone, what it pointed at is untouched.
    if (!written || !closed ||
        ::renameat(dir.get(), temporary.constData(), dir.get(), finalName.constData()) != 0) {
        const int failure = !written ? error : errno;
        ::unlinkat(dir.get(), temporary.constData(), 0);
        failWriting(folder, relative, failure);
    }
    if (sync == Sync::Yes)
        ::fsync(dir.get());
}

bool removeSiteFile(const QString& folder, const QString& relative) {
    const QStringList parts = relative.split(u'/');
    try {
        const Fd dir = enterFolders(folder, parts, relative, Make::No);
        return dir.get() >= 0 && ::unlinkat(dir.get(), QFile::encodeName(parts.back()).constData(), 0) == 0;
    } catch (const base::DbError&) {
        return false; // no export's folder: nothing to remove
    }
}

FolderRun::FolderRun(const QString& folder) : folder_(folder) {
    QDir().mkpath(folder);
    handle_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Held alone for the sweep, then shared; a folder that takes no lock (some network file
    // systems) is never swept.
    alone_ = handle_ >= 0 && ::flock(int(handle_), LOCK_EX | LOCK_NB) == 0;
}

FolderRun::~FolderRun() {
    if (handle_ >= 0)
        ::close(int(handle_)); // and the hold with it
}

int FolderRun::removeLeftovers(const QStringList& folders) {
    int removed = 0;
    for (const QString& sub : folders) {
        if (!alone_)
            break;
        QStringList parts = sub.isEmpty() ? QStringList() : sub.split(u'/');
        parts.push_back(QString()); // the folder's own entries
        Fd dir;
        try {
            dir = enterFolders(folder_, parts, sub, Make::No);
        } catch (const base::DbError&) {
            continue;
        }
        DIR* listing = dir.get() < 0 ? nullptr : ::fdopendir(::dup(dir.get()));
        if (!listing)
            continue;
        while (const dirent* entry = ::readdir(listing)) {
            struct stat st {};
            if (isTemporaryName(QByteArrayView(entry->d_name)) &&
                ::fstatat(dir.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
                ::unlinkat(dir.get(), entry->d_name, 0) == 0)
                ++removed;
        }
        ::closedir(listing);
    }
    // Later runs that come while this one writes see the folder held and leave its files alone.
    // The change from alone to shared is no single step: a run that takes the folder alone in
    // between finds nothing of ours under way yet, and this one waits until it shares.
    if (handle_ >= 0)
        ::flock(int(handle_), LOCK_SH);
    alone_ = false;
    return removed;
}

FileLooks::FileLooks(const QString& folder) : folder_(QFile::encodeName(QDir(folder).absolutePath()) + '/') {}

FileLooks::~FileLooks() {
    if (fd_ >= 0)
        ::close(fd_);
}

qint64 FileLooks::sizeOf(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    const qsizetype slash = bytes.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray() : bytes.first(slash);
    if (fd_ < 0 || dir != open_) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = ::open((folder_ + dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        open_ = dir;
    }
    struct stat st {};
    if (fd_ < 0 || ::fstatat(fd_, bytes.constData() + slash + 1, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return -1;
    return qint64(st.st_size);
}

} // namespace korax::publish
