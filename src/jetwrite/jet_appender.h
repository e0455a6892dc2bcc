#pragma once

#include "base/value.h"
#include "jet/table_def.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace korax::jetwrite {

// A row to append: one value per column, in the table's column order (TableDef::columns).
using AppendRow = std::vector<base::Value>;

struct AppendOptions {
    // Runs before a batch is laid out and once more, the file open for writing, right before
    // its pages are written; if it throws, nothing is written. The race program's file is
    // guarded with the look at its lock file (refuseWhileInUse of the race layer).
    std::function<void()> beforeWrite;
};

// What one batch did to the file.
struct AppendStats {
    int rows = 0;
    int pageWrites = 0; // each one whole page
    int newPages = 0;   // at the end of the file
};

// Adds rows in place to a table of an existing Jet 4 database that other programs have open
// for reading, in batches. A batch is read, checked and laid out completely before anything is
// written; then:
// - its rows go into the table's last data page when they all fit into the room its
//   free-space count gives (and its row table has slots left), else all onto new pages at the
//   end of the file. So a reader finds either all rows of a batch or none: what makes them
//   visible is one page write, that of the last data page or that of the usage map;
// - new pages enter the table's usage map (the inline map while the table's pages lie within
//   its window, else a map of bitmap pages, to which an inline map is switched when its window
//   is full), the free-space map names the table's new last page, and the database's global
//   usage map (page 1) marks them as taken. In a map of bitmap pages, a batch whose pages would
//   reach into the next bitmap page's range starts at that range instead (the pages passed over
//   stay empty and free), so that one bitmap page write makes it visible;
// - the table definition gets the row count (counted once when the appender opens the table,
//   which puts right a count that a killed writer left behind) and, where a long integer column numbers its
//   rows itself (autonumber) and a row leaves it Null, the value it took.
// Pages are written whole, one write each, in this order: the global usage map (a page taken
// there and never used is lost space, never a page of two owners), the data pages, the bitmap
// pages of the usage map, the page holding the map rows, the table definition. Every page that
// existed before is read once more right before and compared with what the batch was built
// on; the batch ends with one fsync and a read-back of what was written. A killed process
// leaves the file readable at every point; the order on the disk itself after a power cut is
// the system's.
//
// Refused with a DbError naming the file or the table, and then nothing is written: a Jet 3
// file; a table with an index (its index pages would not follow); a column of a type or a
// size that is not written here (decimal, fixed-length text, replication ids, complex
// columns ...); a row with a value that does not fit its column or a row too long for a
// page; a damaged page on the way; whatever `beforeWrite` throws (the race program's lock file
// showing a user: DatabaseInUseError).
class TableAppender {
public:
    // Opens the database and finds the table; throws DbError as above.
    TableAppender(const QString& databasePath, QStringView table, AppendOptions options = {});
    ~TableAppender();
    TableAppender(const TableAppender&) = delete;
    TableAppender& operator=(const TableAppender&) = delete;

    // The table as the file defines it.
    const jet::TableDef& def() const noexcept;
    // Index of the named column (without regard to case); throws DbError when absent.
    int column(QStringView name) const;

    // Appends one batch; an empty batch writes nothing.
    AppendStats append(std::span<const AppendRow> rows);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One batch into one table: TableAppender(databasePath, table).append(rows).
AppendStats appendRows(const QString& databasePath, QStringView table, std::span<const AppendRow> rows,
                       const AppendOptions& options = {});

} // namespace korax::jetwrite
