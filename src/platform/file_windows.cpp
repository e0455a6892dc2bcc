#include "platform/file.h"

#include <QDir>
#include <QFileInfo>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#include <winternl.h>

// The system's own read at an offset, beneath ReadFile (declared in the driver kit's headers).
extern "C" NTSYSAPI NTSTATUS NTAPI NtReadFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc,
                                              PVOID apcContext, PIO_STATUS_BLOCK status, PVOID buffer,
                                              ULONG length, PLARGE_INTEGER offset, PULONG key);

namespace korax::platform {
namespace {

std::wstring native(const QString& path) {
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toStdWString();
}

// FILETIME counts 100 ns from 1601; the stamps count nanoseconds from 1970.
qint64 nanoseconds(const FILETIME& t) {
    const qint64 ticks = (qint64(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    return (ticks - 116'444'736'000'000'000LL) * 100;
}

HANDLE asHandle(std::intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

// Windows sets a file's last-write time lazily while another program holds it open (NTFS
// updates it when that program's handle closes or at a later flush of its metadata, and an SMB
// share reports what its server's cache holds), so unchanged times do not vouch for unchanged
// bytes here: exactTimes stays false, and the reader compares the pages themselves, as over a
// network share elsewhere.
FileTimes timesOfHandle(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    FileTimes t;
    t.size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    t.modified = nanoseconds(info.ftLastWriteTime);
    FILE_BASIC_INFO basic{};
    t.changed = GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)
                    ? (basic.ChangeTime.QuadPart - 116'444'736'000'000'000LL) * 100
                    : t.modified;
    t.inode = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    t.device = info.dwVolumeSerialNumber;
    return t;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

FileKind kindOf(const QString& path) {
    const DWORD attributes = GetFileAttributesW(native(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FileKind::None;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Folder : FileKind::Regular;
}

qint64 wallClockNanoseconds() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return nanoseconds(now);
}

FileTimes timesOf(const QString& path) {
    // Opened for its attributes only: no access to the bytes, every kind of sharing.
    const HANDLE h = CreateFileW(native(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    const FileTimes t = timesOfHandle(h);
    CloseHandle(h);
    return t;
}

SharedFile SharedFile::open(const QString& path, QString* error, FileKind* kind) {
    SharedFile f;
    const FileKind found = kindOf(path);
    if (kind)
        *kind = found;
    if (found == FileKind::Folder)
        return f;
    const HANDLE h = CreateFileW(native(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (error)
            *error = qt_error_string(int(GetLastError()));
        return f;
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        if (kind)
            *kind = FileKind::Other;
        CloseHandle(h);
        return f;
    }
    if (kind)
        *kind = FileKind::Regular;
    f.handle_ = reinterpret_cast<std::intptr_t>(h);
    return f;
}

SharedFile::~SharedFile() {
    if (isOpen())
        CloseHandle(asHandle(handle_));
}

SharedFile::SharedFile(SharedFile&& other) noexcept : handle_(other.handle_) {
    other.handle_ = kClosed;
}

SharedFile& SharedFile::operator=(SharedFile&& other) noexcept {
    if (this != &other) {
        if (isOpen())
            CloseHandle(asHandle(handle_));
        handle_ = other.handle_;
        other.handle_ = kClosed;
    }
    return *this;
}

qint64 SharedFile::readAt(void* dest, std::size_t count, std::uint64_t offset) const {
    constexpr NTSTATUS kEndOfFile = NTSTATUS(0xC0000011);
    std::size_t got = 0;
    while (got < count) {
        // The offset travels with the call: no file pointer is shared between threads. Called as
        // ReadFile calls it with an OVERLAPPED, without the completion-port bookkeeping that
        // ReadFile adds (which wine makes a round trip to its server: 10-20 us a read, more than
        // decoding the page).
        LARGE_INTEGER at{};
        at.QuadPart = LONGLONG(offset + got);
        const ULONG want = ULONG(std::min<std::size_t>(count - got, 1u << 30));
        IO_STATUS_BLOCK status{};
        const NTSTATUS result = NtReadFile(asHandle(handle_), nullptr, nullptr, nullptr, &status,
                                           static_cast<char*>(dest) + got, want, &at, nullptr);
        if (result == kEndOfFile)
            break;
        if (result < 0)
            return got > 0 ? qint64(got) : -1;
        if (status.Information == 0)
            break;
        got += std::size_t(status.Information);
    }
    return qint64(got);
}

qint64 SharedFile::size() const {
    LARGE_INTEGER size{};
    return GetFileSizeEx(asHandle(handle_), &size) ? qint64(size.QuadPart) : -1;
}

FileTimes SharedFile::times() const {
    return timesOfHandle(asHandle(handle_));
}

QString fileIdentity(const QString& path) {
    const QFileInfo info(path);
    return (info.exists() ? info.canonicalFilePath() : info.absoluteFilePath()).toCaseFolded();
}

bool replaceFile(const QString& from, const QString& to) {
    return MoveFileExW(native(from).c_str(), native(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool syncDescriptor(int fd) {
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return h != INVALID_HANDLE_VALUE && FlushFileBuffers(h) != 0;
}

} // namespace korax::platform
