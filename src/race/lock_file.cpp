#include "race/lock_file.h"

#include "db/file_lookup.h"

#include <QFileInfo>

namespace korax::db {

QString lockFileName(const QString& databaseFileName) {
    return databaseFileName.left(qMax(0, databaseFileName.size() - 4)) + QStringLiteral(".LDB");
}

int usersFromLockSize(qint64 bytes) {
    return bytes > 0 ? int(bytes / 64) : 0;
}

int lockFileUsers(const QString& databasePath) {
    // A fresh QFileInfo: the size is read now, never from a cache of an earlier look.
    QFileInfo lock(findFileIgnoringCase(lockFileName(databasePath)));
    lock.setCaching(false);
    return lock.exists() ? usersFromLockSize(lock.size()) : 0;
}

} // namespace korax::db
