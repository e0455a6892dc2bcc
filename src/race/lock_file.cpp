#include "race/lock_file.h"

#include "base/db_error.h"
#include "db/file_lookup.h"
#include "jetwrite/file_sync.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace korax::race {

QString lockFileName(const QString& databaseFileName) {
    return databaseFileName.left(qMax(0, databaseFileName.size() - 4)) + QStringLiteral(".LDB");
}

int usersFromLockSize(qint64 bytes) {
    return bytes > 0 ? int(bytes / kLockEntryBytes) : 0;
}

int lockFileUsers(const QString& databasePath) {
    // A fresh QFileInfo: the size is read now, never from a cache of an earlier look.
    QFileInfo lock(db::findFileIgnoringCase(lockFileName(databasePath)));
    lock.setCaching(false);
    return lock.exists() ? usersFromLockSize(lock.size()) : 0;
}

int lockFileUsersBesides(const QString& databasePath, const QByteArray& ownEntry) {
    if (ownEntry.isEmpty())
        return lockFileUsers(databasePath);
    QFile lock(db::findFileIgnoringCase(lockFileName(databasePath)));
    if (!lock.exists())
        return 0;
    // A lock file that cannot be read may hold anyone.
    if (!lock.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return 1;
    const QByteArray all = lock.readAll();
    int users = 0;
    for (qsizetype at = 0; at + kLockEntryBytes <= all.size(); at += kLockEntryBytes)
        users += all.mid(at, kLockEntryBytes) != ownEntry;
    return users;
}

std::function<void()> refuseWhileInUse(const QString& databasePath, QByteArray ownEntry) {
    return [databasePath, ownEntry = std::move(ownEntry)] {
        if (const int users = lockFileUsersBesides(databasePath, ownEntry); users > 0)
            throw base::DatabaseInUseError(
                QStringLiteral(
                    "Die Datenbank „%1“ ist geöffnet: ihre Sperrdatei zeigt %2 Benutzer. Nichts wurde "
                    "geschrieben.")
                    .arg(QDir::toNativeSeparators(databasePath))
                    .arg(users));
    };
}

namespace {

// A field of the engine's record: Latin-1, cut to 31 characters, padded with zeros.
QByteArray lockField(const QString& text) {
    QByteArray field = text.left(31).toLatin1();
    field.resize(kLockEntryBytes / 2, '\0');
    return field;
}

} // namespace

LockFileEntry::LockFileEntry(const QString& databasePath, const QString& program)
    : path_(db::findFileIgnoringCase(lockFileName(databasePath))),
      entry_(lockField(QSysInfo::machineHostName()) +
             lockField(QStringLiteral("%1 %2").arg(program).arg(QCoreApplication::applicationPid()))) {
    const QString shown = QDir::toNativeSeparators(path_);
    if (lockFileUsers(databasePath) > 0)
        throw base::DatabaseInUseError(
            QStringLiteral("Die Datenbank wird gerade benutzt: die Sperrdatei „%1“ zeigt einen Benutzer.")
                .arg(shown));
    // A file of no user is taken over; else the file is made new, so that of two programs
    // starting at once only one gets it.
    QFile file(path_);
    const auto mode = QFileInfo::exists(path_) ? QIODevice::WriteOnly | QIODevice::Truncate
                                               : QIODevice::WriteOnly | QIODevice::NewOnly;
    if (!file.open(mode))
        throw base::DatabaseInUseError(QStringLiteral("Die Sperrdatei „%1“ kann nicht angelegt werden: %2")
                                           .arg(shown, file.errorString()));
    if (file.write(entry_) != entry_.size() || !jetwrite::syncToDisk(file))
        throw base::DbError(QStringLiteral("Die Sperrdatei „%1“ kann nicht geschrieben werden: %2")
                                .arg(shown, file.errorString()));
}

LockFileEntry::~LockFileEntry() {
    QFile file(path_);
    if (file.open(QIODevice::ReadOnly) && file.readAll() == entry_) {
        file.close();
        file.remove();
    }
}

} // namespace korax::race
