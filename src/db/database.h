#pragma once

#include "db/query.h"
#include "jet/table_data.h"
#include "jet/table_def.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace korax::jet {
class JetFile;
}

namespace korax::db {

// A Jet 3 or Jet 4 database file, opened shared and read-only: the file is never locked and
// never changed through this object. Every snapshot() shows the file as it is on disk now, one
// moment of the table, made of pages that two reads agreed on; pages whose bytes did not change
// are not decoded again, a table whose pages are all unchanged comes back as the very same
// snapshot object, and while the file's stamp vouches that nothing changed (see FileStamp) it
// comes back without a read. A table the race program keeps changing under the reads fails
// with FileBusy; the next snapshot tries again.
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
    const jet::TableDef* table(QStringView name) const;

    // The table's rows as the file holds them now. Throws DbError naming the table when it is
    // missing or its structure is damaged.
    //
    // `rowsOf`, an equality filter of the query to be run, lets a read scope that reads as
    // asked (see ReadScope) read only the rows that pass it; the query must still apply it.
    // Everywhere else the table is read whole.
    std::shared_ptr<const jet::TableData> snapshot(QStringView table, const Filter* rowsOf = nullptr);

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
//
// How a scope reads a table that a query asks for through an equality filter:
// - Following (the window, and any reader that stays open beside the race program): only
//   the rows that pass the filter, as AsAsked does, and the reader keeps for later scopes a
//   digest of every page it passed instead of the page: a later scope decodes only the pages
//   that changed, finds an unchanged table's snapshot (and what queries found on it) again,
//   and reads nothing while the file's stamp shows it unchanged;
// - AsAsked: only the rows that pass the filter, the rest of the file passing through one
//   reused buffer (a command that runs once, as on the command line, which needs a race's
//   laps out of a season's);
// - Whole: the whole table, and later scopes find its unchanged pages and the indexes built
//   on them again.
// Under the first two, a table asked for with other filters is read once for each; a table
// asked for without one is read whole, and serves every later query of the scope.
class ReadScope {
public:
    enum class Reading { Whole, AsAsked, Following };
    explicit ReadScope(Database& db, Reading reading = Reading::Following);
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    Database& db_;
};

} // namespace korax::db
