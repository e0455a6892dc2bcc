#pragma once

#include "base/value.h"
#include "db/query.h"

#include <QPair>
#include <QString>
#include <QVector>
#include <memory>

namespace korax::db {

class Database;
struct ResultSet;

// One of the window's two data sources (DataKorax, DataKorax1): bound to a database file,
// holding one result at a time, walked forwards. Several data sources bound to the same file
// share one open Database, so both may be walked at once and see the same file.
class DataSource {
public:
    DataSource();
    ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    void setDatabaseName(const QString& path);
    const QString& databaseName() const noexcept;
    // A database on the file outside the sharing that setDatabaseName() joins, for the sources
    // of a reader on a thread of its own: a database is used by one thread at a time, and such
    // a reader must not meet another thread's sources in it. Sources bound to it with
    // setDatabase() share it among themselves. Throws DbError as a first refresh() would.
    static std::shared_ptr<Database> openOwn(const QString& path);
    void setDatabase(std::shared_ptr<Database> db);

    // A table name (all its columns) or a typed query. Takes effect at refresh().
    void setRecordSource(const QString& table);
    void setRecordSource(Query query);
    const Query& recordSource() const noexcept;

    // Opens the database if needed and runs the record source against the file as it is on
    // disk now; stands on the first row. Throws DbError with a message naming the table or
    // column when they are missing.
    void refresh();
    // Releases the database; the next refresh() opens it again.
    void close();
    bool isOpen() const noexcept;

    bool eof() const noexcept;
    void moveNext();

    // The current row. Throws DbError naming the column when the result has no such column.
    base::Value field(QStringView name) const;
    base::Value fieldAt(int position) const;
    // The current row's value at the position when it is a fixed number (yes/no as -1 and 0,
    // whole numbers, currency, reals, dates as OLE days), read without making a value: for a
    // walk over the millions of laps of an archive. False when it is Null or of another kind,
    // or when there is no such row or position; fieldAt() then tells what it is.
    bool numberAt(int position, double& out) const noexcept;
    // The same for any row of the result (0 <= row < rowCount()), for a walk that reads the result
    // in blocks on several threads: safe to call from several threads at once, and the result
    // stays as it is until the next refresh().
    qsizetype rowCount() const noexcept;
    bool numberOfRow(qsizetype row, int position, double& out) const noexcept;
    // Several positions of one row at once (at most 16): isNumber[i] tells whether out[i]
    // holds the number at positions[i].
    void numbersOfRow(qsizetype row, const int* positions, int n, double* out, bool* isNumber) const noexcept;
    // Every column of the current row in table order, with the names as the table spells them.
    QVector<QPair<QString, base::Value>> fields() const;

    // The open database (opening it if needed); for table definitions.
    Database& database();

private:
    QString path_;
    Query source_;
    std::shared_ptr<Database> db_;
    std::shared_ptr<const ResultSet> result_;
    qsizetype pos_ = 0;
};

} // namespace korax::db
