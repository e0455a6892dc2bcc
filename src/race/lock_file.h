#pragma once

#include <QString>

namespace korax::db {

// The engine's lock file of a database file: the last four characters (".mdb") become ".LDB".
QString lockFileName(const QString& databaseFileName);

// One 64-byte record per user slot; a partial record counts for nothing.
int usersFromLockSize(qint64 bytes);

// The user count of the lock file beside the database file, as the file is now. The race
// program's engine spells it ".LDB" or ".ldb" as it likes, so it is found whatever the case
// of its name; 0 when there is none.
int lockFileUsers(const QString& databasePath);

} // namespace korax::db
