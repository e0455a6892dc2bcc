#include "base/db_error.h"
#include "base/message_text.h"
#include "platform/file.h"
#include "publish/site_files.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>
#include <string>
#include <utility>
#include <vector>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The writer on Windows. Windows has no openat(), so each folder below the site's folder is
// opened, checked to be no link (symbolic link or junction: a reparse point) and held open
// without delete sharing while the file is written: as long as the handle is held, no one can
// rename the folder away and put a link in its place.
namespace korax::publish {
namespace {

// A handle that closes itself.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() {
        if (valid())
            CloseHandle(h_);
    }
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        std::swap(h_, other.h_);
        return *this;
    }
    bool valid() const noexcept { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const noexcept { return h_; }
    HANDLE release() noexcept { return std::exchange(h_, INVALID_HANDLE_VALUE); }

private:
    HANDLE h_;
};

// Not a system error: a folder of the path that is a link.
constexpr DWORD kLinkInPath = 0x2000'0001; // bit 29: the range left to applications

QString reasonOf(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return QStringLiteral("Keine Berechtigung.");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return QStringLiteral("Kein Platz auf dem Datenträger oder zu wenig Systemressourcen.");
    case ERROR_DIRECTORY:
    case ERROR_DIR_NOT_EMPTY:
        return QStringLiteral("Unter diesem Namen besteht ein Ordner.");
    case kLinkInPath:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_CANT_ACCESS_FILE:
        return QStringLiteral(
            "Ein Teil des Pfades ist kein Ordner, sondern eine Verknüpfung oder eine Datei.");
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
        return QStringLiteral("Der Name ist zu lang.");
    case ERROR_WRITE_PROTECT:
        return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case ERROR_WRITE_FAULT:
    case ERROR_CRC:
        return QStringLiteral("Schreibfehler.");
    default:
        // Anything rarer: the system's own description, in whatever language it gives it.
        return qt_error_string(int(error));
    }
}

[[noreturn]] void failWriting(const QString& folder, const QString& relative, DWORD error) {
    throw base::DbError(QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2")
                            .arg(base::forMessage(QDir::toNativeSeparators(QDir(folder).filePath(relative))),
                                 reasonOf(error)));
}

// The site's folder as Windows names it in full, in the form that lifts the 260-character limit
// of paths: a page of a long driver's name in a deep folder stays within reach.
std::wstring longForm(const QString& folder) {
    const QString path = QDir::toNativeSeparators(QDir::cleanPath(QDir(folder).absolutePath()));
    if (path.startsWith(QLatin1String("\\\\?\\")))
        return path.toStdWString();
    if (path.startsWith(QLatin1String("\\\\")))
        return (QStringLiteral("\\\\?\\UNC\\") + path.mid(2)).toStdWString();
    return (QStringLiteral("\\\\?\\") + path).toStdWString();
}

std::wstring below(const std::wstring& dir, const QString& name) {
    std::wstring path = dir;
    if (path.empty() || path.back() != L'\\')
        path += L'\\';
    return path + name.toStdWString();
}

// A folder held open: readers and writers may share it, no one may rename or remove it.
Handle holdFolder(const std::wstring& path, bool throughLinks) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (throughLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return Handle(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, flags, nullptr));
}

// The attributes of what the handle holds (the basic information alone: without the volume's,
// which the full information asks for at some cost).
DWORD attributesOf(const Handle& h) {
    FILE_BASIC_INFO info{};
    return GetFileInformationByHandleEx(h.get(), FileBasicInfo, &info, sizeof info) ? info.FileAttributes
                                                                                    : INVALID_FILE_ATTRIBUTES;
}

bool isPlainFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The held folder is a folder of its own and no link. Asked twice: the handle tells what was
// opened, the name what the file system lists (some file systems mark a link only there).
bool isPlainFolder(const Handle& folder, const std::wstring& path) {
    return isPlainFolder(attributesOf(folder)) && isPlainFolder(GetFileAttributesW(path.c_str()));
}

// The folders from the site's folder down to the one of `relative`, held open, made where
// missing (unless told not to: then `held` is empty where one is missing or a link). The site's
// folder is the user's choice and may be reached through a link; below it no link is entered,
// so that a link planted as "fahrer" cannot send the drivers' pages elsewhere, nor their removal.
enum class Make : bool { No, Yes };
struct Folders {
    std::vector<Handle> held;
    std::wstring path; // of the last one
};

Folders enterFolders(const QString& folder, const QStringList& parts, const QString& relative,
                     Make make = Make::Yes) {
    Folders out;
    out.path = longForm(folder);
    Handle top = holdFolder(out.path, true);
    if (!top.valid() && make == Make::Yes && platform::makePath(folder))
        top = holdFolder(out.path, true);
    const DWORD attributes = top.valid() ? attributesOf(top) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw base::DbError(QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.")
                                .arg(base::forMessage(QDir::toNativeSeparators(folder))));
    out.held.push_back(std::move(top));
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        out.path = below(out.path, parts[i]);
        if (make == Make::Yes && !CreateDirectoryW(out.path.c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            failWriting(folder, relative, GetLastError());
        Handle next = holdFolder(out.path, false);
        const DWORD error = next.valid() ? kLinkInPath : GetLastError();
        if (!next.valid() || !isPlainFolder(next, out.path)) {
            if (make == Make::No)
                return {};
            failWriting(folder, relative, error);
        }
        out.held.push_back(std::move(next));
    }
    return out;
}

// A new file of a name no one could have foreseen, beside the final one, created by us alone:
// CREATE_NEW refuses a name that exists, and a link there is not followed but counts as one.
// Starting with a dot, as elsewhere, so that a web server hiding such names never hands out a
// half written page.
Handle createTemporary(const std::wstring& dir, const QString& finalName, std::wstring& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = below(dir, QString::fromUtf8(temporaryName(finalName.toUtf8())));
        Handle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (file.valid() || (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS))
            return file;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return Handle();
}

bool writeAll(HANDLE file, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const DWORD want = DWORD(std::min<qsizetype>(bytes.size() - done, qsizetype(1) << 30));
        DWORD n = 0;
        if (!WriteFile(file, bytes.constData() + done, want, &n, nullptr) || n == 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

void writeSiteFile(const QString& folder, const QString& relative, const QByteArray& bytes, Sync sync) {
    const QStringList parts = relative.split(u'/');
    const Folders dir = enterFolders(folder, parts, relative);
    const std::wstring finalPath = below(dir.path, parts.back());
    std::wstring temporary;
    Handle file = createTemporary(dir.path, parts.back(), temporary);
    if (!file.valid())
        failWriting(folder, relative, GetLastError());
    const bool written = writeAll(file.get(), bytes) && (sync == Sync::No || FlushFileBuffers(file.get()));
    DWORD error = GetLastError();
    const bool closed = CloseHandle(file.release());
    if (written && !closed)
        error = GetLastError();
    // MoveFileExW puts the new file in place of whatever has the final name, a link too: the
    // link is gone, what it pointed at is untouched.
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (sync == Sync::Yes ? MOVEFILE_WRITE_THROUGH : 0);
    if (written && closed) {
        if (MoveFileExW(temporary.c_str(), finalPath.c_str(), flags))
            return;
        error = GetLastError();
        const DWORD there = GetFileAttributesW(finalPath.c_str());
        if (there != INVALID_FILE_ATTRIBUTES && (there & FILE_ATTRIBUTE_DIRECTORY))
            error = ERROR_DIRECTORY;
    }
    DeleteFileW(temporary.c_str());
    failWriting(folder, relative, error);
}

bool removeSiteFile(const QString& folder, const QString& relative) {
    const QStringList parts = relative.split(u'/');
    try {
        const Folders dir = enterFolders(folder, parts, relative, Make::No);
        // DeleteFileW removes a link itself, not what it points at.
        return !dir.held.empty() && DeleteFileW(below(dir.path, parts.back()).c_str());
    } catch (const base::DbError&) {
        return false; // no site's folder: nothing to remove
    }
}

// Windows takes no hold of a folder; a temporary file under way is open without leave to remove
// it and lives for one write, so only those that no run wrote to for an hour are removed.
FolderRun::FolderRun(const QString& folder) : folder_(folder), alone_(true) {}

FolderRun::~FolderRun() = default;

int FolderRun::removeLeftovers(const QStringList& folders) {
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-3600);
    int removed = 0;
    for (const QString& sub : folders) {
        // Reached as the writer reaches it, held while it is cleared: a folder below the site's
        // that is a link is passed by.
        const QString probe = sub.isEmpty() ? QStringLiteral("-") : sub + QStringLiteral("/-");
        Folders dir;
        try {
            dir = enterFolders(folder_, probe.split(u'/'), probe, Make::No);
        } catch (const base::DbError&) {
            continue;
        }
        if (dir.held.empty())
            continue;
        QDirIterator it(QDir(folder_).filePath(sub), QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            const std::wstring path = below(dir.path, info.fileName());
            const DWORD attributes = GetFileAttributesW(path.c_str());
            if (isTemporaryName(info.fileName().toUtf8()) && attributes != INVALID_FILE_ATTRIBUTES &&
                !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
                !info.isSymLink() && info.lastModified().toUTC() < before && DeleteFileW(path.c_str()))
                ++removed;
        }
    }
    alone_ = false;
    return removed;
}

FileLooks::FileLooks(const QString& folder)
    : folder_(QString::fromStdWString(longForm(folder)).toUtf8() + '\\') {}

FileLooks::~FileLooks() = default;

qint64 FileLooks::sizeOf(const QString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const std::wstring name = (QString::fromUtf8(folder_) + QDir::toNativeSeparators(path)).toStdWString();
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return -1;
    return (qint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

} // namespace korax::publish
