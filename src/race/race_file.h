#pragma once

#include "db/data_source.h"
#include "db/database.h"

#include <QString>
#include <optional>

namespace korax::race {

// The race program's database as every front end opens it: the two data sources DataKorax
// and DataKorax1 on one file, the schema version (KoraxVers) found in it, and the read scope
// of the command under way. The race list, the detail view, the report, the lap file, the
// pages and the board all read through it, so that each sees the file through the same pair.
struct RaceFile {
    db::DataSource dataKorax;  // the walk of a section, a list or a page
    db::DataSource dataKorax1; // lookups and nested queries during that walk
    int koraxVers = 2;

    RaceFile() = default;
    RaceFile(const RaceFile&) = delete;
    RaceFile& operator=(const RaceFile&) = delete;

    // Binds both data sources to the file, sharing its database with other sources bound to
    // the same file on this thread; neither is opened yet.
    void setDatabaseName(const QString& path);
    // Binds both to a database of their own, for a reader on a thread of its own (see
    // DataSource::openOwn), unless they are bound to one already. Throws DbError.
    void openOwn(const QString& path);
    // Opens the database if needed and keeps its schema version in koraxVers. Throws DbError.
    int detectKoraxVers();
    void close();

    db::Database& database() { return dataKorax.database(); }

    // Starts the read scope of a command that runs once (and ends an earlier one): every table
    // is read once for all that the command shows or writes.
    void beginReading(db::ReadScope::Reading reading);
    void endReading();

private:
    // Last, so that it ends before the data sources let go of the database.
    std::optional<db::ReadScope> readScope_;
};

} // namespace korax::race
