#pragma once

#include <QString>
#include <stdexcept>

namespace korax::base {

// Every failure of the database layer: a damaged file, a missing table or column, a query
// that cannot run. The message is German and meant for the user; it names the file, table
// or column concerned.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// A page of the file that kept changing between reads, or a table whose pages did not stand
// still long enough for one snapshot: another program is writing the file. The next attempt
// may well succeed.
class FileBusy : public DbError {
public:
    using DbError::DbError;
};

// Another user holds the database open: nothing was written. Once that program is closed the
// same change may be tried again.
class DatabaseInUseError : public DbError {
public:
    using DbError::DbError;
};

} // namespace korax::base
