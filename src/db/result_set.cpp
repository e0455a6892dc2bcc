#include "db/result_set.h"

#include <numeric>

namespace korax::db {

QString ResultSet::columnName(int column) const {
    if (count)
        return countName;
    return data->def().columns[columns[column]].name;
}

int ResultSet::columnIndex(QStringView name) const {
    if (count)
        return QStringView(countName).compare(name, Qt::CaseInsensitive) == 0 ? 0 : -1;
    const auto& defs = data->def().columns;
    // Callers mostly spell a name as the table does, and a report reads a few fields of every
    // lap: the exact spelling is tried first, cheaply. Jet keeps column names unique without
    // regard to case, so this finds the same column as the search that ignores case.
    for (int i = 0; i < columns.size(); ++i)
        if (QStringView(defs[columns[i]].name) == name)
            return i;
    for (int i = 0; i < columns.size(); ++i)
        if (QStringView(defs[columns[i]].name).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::vector<qsizetype> ResultSet::rowList() const {
    if (!allRows)
        return rows;
    std::vector<qsizetype> out(static_cast<std::size_t>(size()));
    std::iota(out.begin(), out.end(), qsizetype(0));
    return out;
}

base::Value ResultSet::value(qsizetype row, int column) const {
    if (count)
        return base::Value::int64(*count);
    return data->value(rowAt(row), columns[column]);
}

} // namespace korax::db
