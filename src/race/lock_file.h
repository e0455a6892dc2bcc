#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace korax::race {

// The engine's lock file of a database file: the last four characters (".mdb") become ".LDB".
QString lockFileName(const QString& databaseFileName);

// One 64-byte record per user slot; a partial record counts for nothing.
inline constexpr int kLockEntryBytes = 64;
int usersFromLockSize(qint64 bytes);

// The user count of the lock file beside the database file, as the file is now. The race
// program's engine spells it ".LDB" or ".ldb" as it likes, so it is found whatever the case
// of its name; 0 when there is none.
int lockFileUsers(const QString& databasePath);

// The same, without the records that equal `ownEntry` (the entry of a LockFileEntry of this
// process); with an empty `ownEntry` every record counts.
int lockFileUsersBesides(const QString& databasePath, const QByteArray& ownEntry);

// The look before every write into the race program's file: throws DatabaseInUseError, naming
// the file and ending in "Nichts wurde geschrieben.", while its lock file shows a user besides
// `ownEntry`.
std::function<void()> refuseWhileInUse(const QString& databasePath, QByteArray ownEntry = {});

// An entry of our own in the lock file while this process writes the database as the race
// program does: other programs (our qualification editor among them) then see a user and keep
// away. The entry holds the machine's name and, as its user, the program and its process id,
// in the engine's two fields of 32 bytes. After a crash the file stays behind, as the engine's
// would, and must be deleted by hand.
class LockFileEntry {
public:
    // Creates the lock file; throws DatabaseInUseError when it shows a user already, DbError
    // when it cannot be written.
    explicit LockFileEntry(const QString& databasePath, const QString& program);
    // Removes the lock file again while it holds nothing but our entry.
    ~LockFileEntry();
    LockFileEntry(const LockFileEntry&) = delete;
    LockFileEntry& operator=(const LockFileEntry&) = delete;

    const QByteArray& entry() const noexcept { return entry_; }
    const QString& path() const noexcept { return path_; }

private:
    QString path_;
    QByteArray entry_;
};

} // namespace korax::race
