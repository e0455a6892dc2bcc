#pragma once

#include "db/table_data.h"
#include "db/table_def.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace korax::db {

class JetFile;

// A Jet 3 or Jet 4 database file, opened shared and read-only: the file is never locked and
// never changed through this object. Every snapshot() reads the file as it is on disk now;
// pages whose bytes did not change are not decoded again, and a table whose pages are all
// unchanged comes back as the very same snapshot object.
class Database {
public:
    // Throws DbError naming the file when it cannot be opened or is no Jet database.
    explicit Database(const QString& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const noexcept;
    int jetVersion() const noexcept; // 3 or 4

    // Re-reads the catalog (the user tables and their definitions) from disk.
    void reloadCatalog();

    QStringList tableNames() const; // user tables, in catalog order
    // Definition of a user table, name matched without regard to case; nullptr when absent.
    // The pointer stays valid as long as the database (snapshots re-read a changed catalog).
    const TableDef* table(QStringView name) const;

    // The table's rows as the file holds them now. Throws DbError naming the table when it is
    // missing or its structure is damaged.
    std::shared_ptr<const TableData> snapshot(QStringView table);

private:
    friend class ReadScope;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One command's view of the file. Inside a read scope every table is read from disk once:
// the first snapshot of a table taken in the scope is fresh, later ones are that same
// snapshot. A report or a detail view thereby shows one consistent state of the file and
// reads it once, however many lookups it makes; the next command sees the file as it is then.
// Scopes nest; the outermost one decides.
class ReadScope {
public:
    explicit ReadScope(Database& db);
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    Database& db_;
};

} // namespace korax::db
