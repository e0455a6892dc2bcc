#pragma once

#include "base/value.h"
#include "jet/table_def.h"

#include <optional>

namespace korax::jet {

// True for the column types a number can be stored in as fixed bytes: byte, integer, long
// integer, currency, single and double.
bool isFixedNumberType(ColumnType type) noexcept;

// The number as a value of the column's type: whole-number columns round to the nearest
// whole number, halves to the even one (as the engine converts reals); currency to 1/10000.
// nullopt when it lies outside the type's range or the type holds no numbers.
std::optional<base::Value> numberAsColumnValue(double number, ColumnType type);
std::optional<base::Value> numberAsColumnValue(qint64 number, ColumnType type);

} // namespace korax::jet
