#pragma once

#include "jet/byte_view.h"
#include "jet/jet_format.h"
#include "platform/file.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

namespace korax::jet {

// The page layer: a Jet 3 or Jet 4 file opened shared and read-only. Pages are read with
// positioned reads on every request, never mapped, because the race program writes the file
// while we read it and a mapping of a file that shrinks would fault. Pages after page 0 come
// back decoded when the database is encoded.
//
// A read is not atomic against another process's write of the same bytes, neither on Linux
// nor over a network share: a page read while it is written can come back half old, half new.
// A page is therefore only taken for what it holds once two reads agree on it (or it equals a
// page taken earlier, which the caller knows): readPage() does so itself; after readPages()
// and readPagesAt() the caller confirms the pages it keeps with confirmPages().
// What the file system tells of the file at one moment, without reading it.
struct FileStamp {
    qint64 size = -1;
    qint64 modified = 0; // nanoseconds
    qint64 changed = 0;  // nanoseconds (status change)
    quint64 inode = 0;
    quint64 device = 0;
    // A later stamp equal to this one means the file is unchanged since this one was taken:
    // the file system keeps exact times of its own (not a network share's, whose times and
    // caches lag behind what a read sees), and the last change lies so far before the moment
    // of the stamp that any later write shows in the times.
    bool settled = false;

    // The stamp of the file at `path` now, looked up by its name: a file put in place of the
    // one opened shows as another inode. No file there (or no regular file): not present().
    static FileStamp of(const QString& path);
    bool present() const noexcept { return size >= 0; }
    bool sameAs(const FileStamp& o) const noexcept {
        return size == o.size && modified == o.modified && changed == o.changed && inode == o.inode &&
               device == o.device;
    }
    // Whether the file is certainly unchanged since `earlier` (taken before a read of it).
    bool unchangedSince(const FileStamp& earlier) const noexcept {
        return earlier.settled && sameAs(earlier);
    }
};

// What stands at `path` where it is no regular file: "ein Ordner", "ein Gerät", "eine Pipe
// (FIFO)", "ein Socket"; empty where a file is there (through a link too) or nothing is. A
// database's messages name it, since "not found" would send the user looking elsewhere.
QString nonFileKind(const QString& path);

class JetFile {
public:
    // Throws DbError naming the file when it cannot be opened or is no Jet 3 / Jet 4 database.
    static std::shared_ptr<JetFile> open(const QString& path);
    // The same over an in-memory file image (fuzzing, tests); `name` stands in for the path.
    static std::shared_ptr<JetFile> fromImage(QByteArray image, const QString& name);

    ~JetFile();
    JetFile(const JetFile&) = delete;
    JetFile& operator=(const JetFile&) = delete;

    const QString& path() const noexcept { return path_; }
    const JetFormat& format() const noexcept { return *format_; }
    int version() const noexcept { return format_->version; }
    std::uint32_t pageSize() const noexcept { return format_->pageSize; }
    std::uint16_t codePage() const noexcept { return codePage_; }
    std::uint32_t databaseKey() const noexcept { return dbKey_; }

    // Whole pages in the file as it is now.
    std::uint32_t pageCount() const;
    // The file's stamp now; an image in memory never changes.
    FileStamp stamp() const;

    // Reads `count` pages from `first` into `dest` (count * pageSize bytes) with one read and
    // decodes them. Returns how many whole pages were there; the rest of dest is zeroed.
    std::uint32_t readPages(std::uint32_t first, std::uint32_t count, std::uint8_t* dest) const;
    // The same for several threads at once, where the platform reads at a position without
    // moving a shared file pointer (positionedReads()); elsewhere one read at a time.
    std::uint32_t readPagesAt(std::uint32_t first, std::uint32_t count, std::uint8_t* dest) const;
    bool positionedReads() const noexcept { return file_.isOpen(); }
    // One page as two reads agree on it; throws FormatError when it lies past the end of the
    // file, FileBusy when it does not stand still.
    QByteArray readPage(std::uint32_t page) const;

    // Reads the pages `which` (ascending, within the `count` pages from `first` whose bytes a
    // read put into `dest`) once more and keeps each one only where both reads agree; a page
    // whose reads differ is read again, after a short pause each time, until two reads in a row
    // agree, and dest then holds that. Throws FileBusy when a page keeps changing, FormatError
    // when the file no longer reaches a page.
    void confirmPages(std::uint32_t first, std::uint32_t count, std::uint8_t* dest,
                      std::span<const std::uint32_t> which) const;

    // The database key (0: pages are stored plain) applied to a page read raw.
    void decodePage(std::uint32_t page, std::uint8_t* bytes) const noexcept;

private:
    JetFile(std::unique_ptr<QIODevice> device, QString path);
    JetFile(platform::SharedFile file, QString path);
    void readHeader();
    // Up to `count` bytes at `offset` of the file or image, as a positioned read; -1 on failure.
    qint64 readRaw(std::uint64_t offset, std::size_t count, std::uint8_t* dest) const;
    // Reads one page until two reads in a row agree; `page` holds the latest read before.
    void settlePage(std::uint32_t number, std::uint8_t* page) const;

    std::unique_ptr<QIODevice> device_; // an image in memory
    platform::SharedFile file_;         // or the file
    QString path_;
    const JetFormat* format_ = nullptr;
    std::uint16_t codePage_ = 1252;
    std::uint32_t dbKey_ = 0;
    mutable std::mutex readMutex_;
};

// The key of the header block on page 0.
inline constexpr std::uint8_t kHeaderKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
inline constexpr int kHeaderBlockStart = 0x18;
inline constexpr int kHeaderCodePage = 0x3C;
inline constexpr int kHeaderDatabaseKey = 0x3E;

} // namespace korax::jet
