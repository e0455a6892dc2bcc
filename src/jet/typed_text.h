#pragma once

#include "jet/table_def.h"
#include "jet/value.h"

#include <QChar>
#include <QStringView>
#include <optional>

namespace korax::db {

// Typed texts as the engine would turn them into a column's type. Blanks around the number
// are ignored; no thousands separators, no exponent.

// A real number: optional sign, digits, at most one decimal separator, which may be the
// user's one or "." ("12,5" and "12.5" under a comma locale). nullopt when it is none.
std::optional<double> readRealText(QStringView text, QChar decimalSeparator);

// A whole number: optional sign and digits. nullopt when it is none or beyond 64 bits.
std::optional<qint64> readWholeText(QStringView text);

// True for the column types a number can be stored in as fixed bytes: byte, integer, long
// integer, currency, single and double.
bool isFixedNumberType(ColumnType type) noexcept;

// The number as a value of the column's type: whole-number columns round to the nearest
// whole number, halves to the even one (as the engine converts reals); currency to 1/10000.
// nullopt when it lies outside the type's range or the type holds no numbers.
std::optional<Value> numberAsColumnValue(double number, ColumnType type);
std::optional<Value> numberAsColumnValue(qint64 number, ColumnType type);

} // namespace korax::db
