#pragma once

#include "base/value.h"
#include "jet/table_data.h"
#include "jet/table_def.h"

#include <QString>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace korax::test {

// A table snapshot held in memory, for tests of the query layer without a database file.
// Counts the values read, so that a test can tell whether a query decoded the whole table.
class MemoryTable : public jet::TableData {
public:
    MemoryTable(QString name, std::initializer_list<std::pair<QString, jet::ColumnType>> columns);

    MemoryTable& add(std::vector<base::Value> row);
    void reserve(qsizetype rows) { rows_.reserve(size_t(rows)); }

    const jet::TableDef& def() const override { return def_; }
    qsizetype rowCount() const override { return qsizetype(rows_.size()); }
    base::Value value(qsizetype row, int column) const override;
    bool isNull(qsizetype row, int column) const override;

    qsizetype valuesRead() const noexcept { return valuesRead_; }
    void resetValuesRead() noexcept { valuesRead_ = 0; }

private:
    jet::TableDef def_;
    std::vector<std::vector<base::Value>> rows_;
    mutable qsizetype valuesRead_ = 0;
};

inline std::shared_ptr<MemoryTable>
makeTable(QString name, std::initializer_list<std::pair<QString, jet::ColumnType>> columns) {
    return std::make_shared<MemoryTable>(std::move(name), columns);
}

} // namespace korax::test
