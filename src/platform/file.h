#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace korax::platform {

// What the file system tells of a file at one moment, without reading it.
struct FileTimes {
    qint64 size = -1;    // -1: no regular file
    qint64 modified = 0; // nanoseconds since the epoch
    qint64 changed = 0;  // nanoseconds (status change)
    quint64 inode = 0;   // the file's identity on its volume
    quint64 device = 0;  // the volume's
    // The file lies where every write sets its times at once (this machine's own disks), so
    // unchanged times mean unchanged bytes. Not over a network share, whose times lag.
    bool exactTimes = false;
};

// What stands at a path.
enum class FileKind { None, Regular, Folder, Device, Pipe, Socket, Other, Unreadable };

// What stands at `path` now (through a link: what it points to).
FileKind kindOf(const QString& path);

// The clock that the file times are read against, in nanoseconds since the epoch.
qint64 wallClockNanoseconds();

// The file at `path` as looked up by its name now.
FileTimes timesOf(const QString& path);

// A file opened for reading beside the program that writes it: the open never blocks that
// program (on Windows it shares reading, writing and deleting), and reads take a position of
// their own, so that several threads read at once.
class SharedFile {
public:
    SharedFile() = default;
    // Opens `path`; an invalid file when it cannot, with the system's reason in `error`. Only a
    // regular file is kept open: for anything else `kind` tells what was there (the open does
    // not wait for a pipe's writer).
    static SharedFile open(const QString& path, QString* error, FileKind* kind);
    ~SharedFile();
    SharedFile(SharedFile&& other) noexcept;
    SharedFile& operator=(SharedFile&& other) noexcept;
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;

    bool isOpen() const noexcept { return handle_ != kClosed; }
    // Reads up to `count` bytes at `offset`, as many as the file holds there; -1 on failure.
    qint64 readAt(void* dest, std::size_t count, std::uint64_t offset) const;
    qint64 size() const;
    FileTimes times() const;

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed; // a descriptor on POSIX, a HANDLE on Windows
};

// A text that names the file at `path` as every other name of it does: its canonical path, on
// Windows in one case, since its file systems do not tell names apart by case.
QString fileIdentity(const QString& path);

// Puts `from` in place of `to`, replacing a file there, in one step of the file system.
bool replaceFile(const QString& from, const QString& to);

// Writes the buffers of the open file `fd` (a C runtime descriptor, as QFile::handle() gives)
// to the disk.
bool syncDescriptor(int fd);

// Creates `dir` and its missing parents. Another thread or process that creates one of them at
// the same moment is no failure: a folder that exists afterwards counts as made.
bool makePath(const QString& dir);

} // namespace korax::platform
