#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace korax::publish {

// What the site's manifest says of a file: the digest of what it was made from and the size
// it was written with (a file cut short by a crash after the run has another and is made again).
struct Recorded {
    quint64 digest = 0;
    qint64 size = -1;
};

// The manifest's lines, "digest TAB size TAB path", by path; a line of another form counts as
// none (the next run makes that file again).
QHash<QString, Recorded> readManifest(const QString& file);
QByteArray manifestLine(const QString& path, const Recorded& recorded);

// A path as the static site names its files: relative, of letters, digits, "-", "_" and ".",
// folders apart by "/", no ".." in it. A manifest that names anything else was not written by
// us, and nothing of it is removed.
bool ownName(const QString& path);

// Writes the file at `relative` below `folder` whole beside its place and renames it there, so
// that a web server or a browser never sees it half written. The output folder may be shared
// with others who can write in it: the folders below it are entered without following a link,
// the temporary file is created anew under a name of its own (never one that someone could have
// planted a link at), and a link found at the final name is replaced, never written through.
// Not synced one by one unless asked: a site of thousands of files would wait for the disk
// thousands of times; a file that a crash cut short has another size than the manifest records
// and is made again by the next run. Throws base::DbError with a German message naming the file.
enum class Sync : bool { No, Yes };
void writeSiteFile(const QString& folder, const QString& relative, const QByteArray& bytes,
                   Sync sync = Sync::No);

// The name of a temporary file for the final name `finalName` (one segment): hidden, of ten
// letters and digits drawn from the system's generator, ".NAME.neu-xxxxxxxxxx". Whether a name
// is one of these, and so one a run of ours left behind.
QByteArray temporaryName(const QByteArray& finalName);
bool isTemporaryName(QByteArrayView name);

// A run's hold on the output folder while it writes there. A run that ended before its time (a
// crash, a kill) leaves at most one temporary file for each of its threads; the next run removes
// them, but never while another run writes in the folder (its temporary files are under way):
// each run holds the folder, and the one that finds it held by none clears what is left.
class FolderRun {
public:
    // Makes the folder where it is missing and takes hold of it.
    explicit FolderRun(const QString& folder);
    ~FolderRun();
    FolderRun(const FolderRun&) = delete;
    FolderRun& operator=(const FolderRun&) = delete;

    // Removes the temporary files of ours in these folders below the output folder ("" for
    // itself), regular files only, reached without following a link; none where another run
    // holds the folder. Then shares the folder with the runs that come while this one writes.
    // How many were removed.
    int removeLeftovers(const QStringList& folders);

private:
    QString folder_;
    std::intptr_t handle_ = -1; // the folder's descriptor on POSIX
    bool alone_ = false;
};

// Removes the file at `relative` below `folder` (a link there, not what it points at), reached
// without following a link below the folder; false where there was none.
bool removeSiteFile(const QString& folder, const QString& relative);

// Looks up the sizes of a site's files, one after another on one thread. Files of one folder
// come together in a site, so each is looked up from its folder, kept open, rather than
// along its whole path: a second run looks at every one of thousands of files.
class FileLooks {
public:
    explicit FileLooks(const QString& folder);
    ~FileLooks();
    FileLooks(const FileLooks&) = delete;
    FileLooks& operator=(const FileLooks&) = delete;

    // The size of the regular file at `path` (relative to the folder); -1 for none, and for a
    // link in its place (it is replaced by the file made anew).
    qint64 sizeOf(const QString& path);

private:
    QByteArray folder_; // ends in "/"
    QByteArray open_;   // the folder of fd_, relative
    int fd_ = -1;
};

// The manifest, whole and synced: the last file of a run.
void writeManifest(const QString& folder, const QString& relative, const QByteArray& bytes);

} // namespace korax::publish
