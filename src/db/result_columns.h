#pragma once

#include "base/value.h"

#include <QString>
#include <QStringView>
#include <initializer_list>
#include <vector>

namespace korax::db {
class DataSource;
}

namespace korax::db {

// Named columns of a data source's current result, read by position. The positions are found
// once, from the names of the first row, so that a walk over the 150,000 laps of a long race
// spares a search by name for every field. A name the result lacks is read by name, which
// reports it missing as any lookup does. Made after refresh(); a new result needs a new one.
class ResultColumns {
public:
    ResultColumns(const db::DataSource& source, std::initializer_list<QStringView> names);

    // The current row's value of the column named at index i of the names.
    base::Value value(int i) const;
    // Its position in the result; -1 when the result has no row or no such column.
    int position(int i) const { return columns_[std::size_t(i)].position; }

private:
    struct Column {
        QString name;
        int position = -1;
    };
    const db::DataSource& source_;
    std::vector<Column> columns_;
};

} // namespace korax::db
