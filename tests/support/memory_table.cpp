#include "support/memory_table.h"

namespace korax::test {

MemoryTable::MemoryTable(QString name, std::initializer_list<std::pair<QString, jet::ColumnType>> columns) {
    def_.name = std::move(name);
    int n = 0;
    for (const auto& [columnName, type] : columns) {
        jet::ColumnDef c;
        c.name = columnName;
        c.type = type;
        c.number = n;
        c.position = n;
        def_.columns.push_back(c);
        ++n;
    }
    def_.maxColumnNumber = n;
}

MemoryTable& MemoryTable::add(std::vector<base::Value> row) {
    // A short row reads as Null in its missing columns, like an old row after a column was added.
    rows_.push_back(std::move(row));
    return *this;
}

base::Value MemoryTable::value(qsizetype row, int column) const {
    ++valuesRead_;
    const auto& r = rows_.at(size_t(row));
    return size_t(column) < r.size() ? r[size_t(column)] : base::Value();
}

bool MemoryTable::isNull(qsizetype row, int column) const {
    const auto& r = rows_.at(size_t(row));
    return size_t(column) >= r.size() || r[size_t(column)].isNull();
}

} // namespace korax::test
