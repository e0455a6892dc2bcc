#pragma once

#include "base/value.h"
#include "jet/table_data.h"

#include <QString>
#include <QStringView>
#include <QVector>
#include <memory>
#include <optional>
#include <vector>

namespace korax::db {

// The result of a query: the snapshot it ran on and the numbers of the matching rows in
// result order. Values are decoded only when read, so a result over a large table costs one
// number per row. A count query has exactly one row with one column.
struct ResultSet {
    std::shared_ptr<const jet::TableData> data;
    std::vector<qsizetype> rows; // rows of data, in result order
    // Every row of data in stored order (a table read whole, as a walk over a season's laps
    // reads it): `rows` stays empty rather than count to millions.
    bool allRows = false;
    QVector<int> columns;        // the result's columns: indices into data->def().columns
    std::optional<qint64> count; // set for a count query: its single value
    QString countName;           // the name under which the count is read

    qsizetype size() const noexcept {
        return count ? 1 : allRows ? data->rowCount() : qsizetype(rows.size());
    }
    // The row of data at a position of the result.
    qsizetype rowAt(qsizetype position) const noexcept {
        return allRows ? position : rows[std::size_t(position)];
    }
    int columnCount() const noexcept { return count ? 1 : int(columns.size()); }
    // The table's name as the database spells it.
    QString tableName() const { return data ? data->def().name : QString(); }
    // The column's name as the table spells it.
    QString columnName(int column) const;
    // Position of the named column in the result, without regard to case; -1 when none.
    int columnIndex(QStringView name) const;
    // The rows of data in result order, also where allRows holds them without a list.
    std::vector<qsizetype> rowList() const;
    // Row 0 <= row < size(), column 0 <= column < columnCount().
    base::Value value(qsizetype row, int column) const;
};

} // namespace korax::db
