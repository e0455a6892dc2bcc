#pragma once

#include "base/value.h"
#include "base/value_compare.h"
#include "jet/byte_view.h"
#include "jet/page_digest.h"
#include "jet/table_def.h"

#include <QtGlobal>
#include <optional>

namespace korax::jet {

// The rows of one table as they stood when the snapshot was taken, in stored order.
// The Jet reader provides it from the file's pages; tests may provide it from memory.
// A snapshot never changes: a newer state of the file is a new snapshot, so whatever the
// query layer derives from one (indexes, sorted row lists) stays valid as long as it is held.
class TableData {
public:
    virtual ~TableData() = default;
    virtual const TableDef& def() const = 0;
    virtual qsizetype rowCount() const = 0;
    // column: index into def().columns. A column absent from an old row reads as Null.
    virtual base::Value value(qsizetype row, int column) const = 0;
    // Cheap check used before decoding; the default decodes.
    virtual bool isNull(qsizetype row, int column) const { return value(row, column).isNull(); }

    // Fast paths for the query layer, which decodes with value() wherever they answer false.
    // A fixed numeric column (yes/no, whole numbers, currency, reals, date/time) as
    // value(row, column).toDouble() gives it; false when Null or not such a column.
    virtual bool number(qsizetype row, int column, double& out) const noexcept {
        (void)row, (void)column, (void)out;
        return false;
    }
    // Several such columns of one row at once (a walk reads a lap's six numbers): isNumber[i]
    // tells whether out[i] holds columns[i]'s number.
    virtual void numbers(qsizetype row, const int* columns, int n, double* out,
                         bool* isNumber) const noexcept {
        for (int i = 0; i < n; ++i)
            isNumber[i] = number(row, columns[i], out[i]);
    }
    // The value's stored form: rows whose forms are equal hold equal values, so rows can be
    // grouped by a column with one decode per distinct value. The bytes stay valid as long as
    // the snapshot. False when Null or when the column has no such form.
    virtual bool storedForm(qsizetype row, int column, ByteView& out) const noexcept {
        (void)row, (void)column, (void)out;
        return false;
    }
    // A digest of the stored bytes that every row was read from, where the snapshot knows
    // them all: two snapshots with equal digests hold equal rows (unequal ones may too). Lets
    // a reader that runs again later tell an unchanged table without decoding a row.
    virtual std::optional<PageDigest> storedDigest() const { return std::nullopt; }
    // True when every row is known to equal `key` in the column (a table read for the rows of
    // one value), so that an equality on it needs no look at the rows.
    virtual bool allRowsEqual(int column, const base::EqualityKey& key) const noexcept {
        (void)column, (void)key;
        return false;
    }
};

} // namespace korax::jet
