#pragma once

#include "platform/file.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace korax::web {

// What the export's manifest says of a file: the digest of what it was made from and the size
// it was written with (a file cut short by a crash after the run has another and is made again).
struct Recorded {
    quint64 digest = 0;
    qint64 size = -1;
};

// The manifest's lines, "digest TAB size TAB path", by path; a line of another form counts as
// none (the next run makes that file again).
QHash<QString, Recorded> readManifest(const QString& file);
QByteArray manifestLine(const QString& path, const Recorded& recorded);

// A path as the export names its files: relative, of letters, digits, "-", "_" and ".",
// folders apart by "/", no ".." in it. A manifest that names anything else was not written by
// us, and nothing of it is removed.
bool ownName(const QString& path);

// Writes the file whole beside its place and renames it there, so that a web server or a
// browser never sees it half written. Not synced one by one: an export of thousands of files
// would wait for the disk thousands of times; a file that a crash cut short has another size
// than the manifest records and is made again by the next run. Throws db::DbError with the
// German message of the line writer.
void writeSiteFile(const QString& path, const QByteArray& bytes);

// Looks up the sizes of an export's files, one after another on one thread. Files of one folder
// come together in an export, so each is looked up from its folder, kept open, rather than
// along its whole path: a second run looks at every one of thousands of files.
using FileLooks = platform::FolderLooks;

// The manifest, whole and synced, through the one line writer: the last file of a run.
void writeManifest(const QString& path, const QByteArray& bytes);

} // namespace korax::web
