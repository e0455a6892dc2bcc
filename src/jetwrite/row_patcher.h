#pragma once

#include "base/value.h"
#include "jet/table_def.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace korax::jetwrite {

// One column of the rows to change and its new value; a Null value clears the column. The
// value's kind must be the column's own (Value::int16 for an integer column and so on).
struct ColumnAssignment {
    QString column;
    base::Value value;
};

// A column and the whole number a row must hold in it, as a number or as a number's text
// (" 17" in a text key column of schema version 1).
struct RowKey {
    QString column;
    qint64 value = 0;
};

// Every row of `table` whose `keyColumn` holds the whole number `key`, and each column of
// `moreKeys` its value, gets the assignments.
struct RowPatchRequest {
    QString table;
    QString keyColumn;
    qint64 key = 0;
    std::vector<ColumnAssignment> assignments;
    std::vector<RowKey> moreKeys; // a stint's run, heat and lane beside its race
};

// Changes fixed-length number columns of existing rows inside the database file itself,
// beside a race program that may have it open: the bytes of the values and the row's null
// mask are patched where they lie, so that the row keeps its place and length, no other row
// and no other page is touched, and no index needs to follow. The file is opened for writing
// only for the moment of the write.
//
// What cannot be done that way without risk is refused with a DbError naming the column, and
// then nothing is written: a column that is missing, is no fixed-length number (text, memo,
// yes/no, date, decimal ...) or takes part in an index; a row written before the column was
// added; a row that Access moved to another page; a page that changed after it was read.
class RowPatcher {
public:
    // Opens the database read-only. Throws DbError when it is no readable Jet 3 / Jet 4 file.
    explicit RowPatcher(const QString& databasePath);
    ~RowPatcher();
    RowPatcher(const RowPatcher&) = delete;
    RowPatcher& operator=(const RowPatcher&) = delete;

    // The table as the file defines it now; throws DbError when it is missing.
    const jet::TableDef& table(QStringView name) const;
    // The column, when it can be patched in place; else throws the refusal naming it.
    const jet::ColumnDef& patchableColumn(const jet::TableDef& table, QStringView column) const;

    // Reads the table as it is on disk now, prepares every matching row and writes the
    // changed pages: each with one write at its offset (encoded again where the database is
    // encoded), then flushed to the disk and read back. `beforeWrite` runs once the file is
    // open for writing, right before the pages are read again to make sure they did not
    // change and then written; if it throws, nothing is written. Answers the number of rows
    // changed; with none matching the file is not opened for writing at all.
    int patch(const RowPatchRequest& request, const std::function<void()>& beforeWrite = {});
    // Several requests as one change: each table read once, every changed page written once,
    // one flush to the disk; any refusal writes nothing of them. Answers the rows changed per
    // request.
    std::vector<int> patch(std::span<const RowPatchRequest> requests,
                           const std::function<void()>& beforeWrite = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace korax::jetwrite
