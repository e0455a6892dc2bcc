#pragma once

#include "base/value.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>
#include <variant>

namespace korax::base {

// How values compare with a bound value: in the number domain a bound text is read as a
// number, in the text domain a bound number compares as its plain digits. A column's type
// fixes its domain.
enum class Domain { Number, Text, Bytes };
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

} // namespace korax::base
