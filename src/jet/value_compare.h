#pragma once

#include "jet/table_def.h"
#include "jet/value.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>
#include <variant>

namespace korax::db {

// How a column compares its values with a bound value, fixed by the column's type: a number
// column reads a bound text as a number, a text column compares a bound number as its plain
// digits.
enum class Domain { Number, Text, Bytes };
Domain domainOf(ColumnType type);
// A yes/no or fixed-size number column: every row reads a number there or holds Null, so a
// walk over millions of rows can read it without making values (DataSource::numberOfRow).
bool holdsFixedNumbers(const ColumnDef& column);

// A value brought into a column's domain: a number, a text (as written) or bytes. Empty for
// Null, NaN and a text that is no number in a number column: such a value matches nothing.
using Operand = std::variant<double, QString, QByteArray>;
std::optional<Operand> toOperand(Domain domain, const Value& value);

// The operand as equality sees it: text case-folded, numbers by value (0 and -0 alike).
// Equal keys are exactly the values an equality filter matches.
using EqualityKey = Operand;
std::optional<EqualityKey> equalityKey(Domain domain, const Value& value);
struct EqualityKeyHash {
    std::size_t operator()(const EqualityKey& key) const noexcept;
};

// Row operand greater than bound operand of the same domain: numbers by value, text in
// collation order, bytes bytewise.
bool greaterThan(const Operand& row, const Operand& bound);

// A value's place in ascending order: Null first, then numbers by value, then texts in
// collation order, then bytes. Built once per sorted row so that comparing is cheap.
struct OrderKey {
    std::uint8_t rank = 0;
    double number = 0.0;
    QByteArray bytes; // collation key of a text, or the bytes of a binary value
};
OrderKey orderKey(const Value& value);
// <0, 0, >0.
int compareOrderKeys(const OrderKey& a, const OrderKey& b) noexcept;

} // namespace korax::db
