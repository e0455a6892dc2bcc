/*
 * Brings values into a column's domain and compares them there, and separately gives values of
 * mixed kinds one sort order. For filters, toOperand yields an operand or none, equalityKey
 * case-folds a text operand for hashed lookup, and greaterThan orders two operands. Sorting needs
 * no domain: orderKey reduces a value to a rank with a number or bytes, and compareOrderKeys works
 * on those alone.
 */
#include "base/value_compare.h"

#include "base/collation.h"
#include "base/number_text.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace korax::base {

namespace {

// The digits of a number value as a text column compares them. Whole kinds go through the
// integer so that large counts keep every digit.
QString numberText(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Byte:
    case Value::Kind::Int16:
    case Value::Kind::Int32:
    case Value::Kind::Int64:
        return plainNumberText(qint64(v.integer()));
    // Yes/no and currency come here too: yes gives "-1", and 25000 currency units give "2.5".
    default:
        return plainNumberText(v.toDouble());
    }
}

std::optional<double> finite(double d) {
    // NaN does not even equal itself, so as a hash key it could never be found again.
    if (std::isnan(d))
        return std::nullopt;
    return d == 0.0 ? 0.0 : d; // one zero, so that -0 hashes like 0
}

} // namespace

std::optional<Operand> toOperand(Domain domain, const Value& value) {
    if (value.isNull())
        return std::nullopt;
    switch (domain) {
    case Domain::Number:
        if (value.isNumber())
            return finite(value.toDouble());
        // The whole text must be a number: " 17 " gives 17, "17a" gives no operand.
        if (value.isText()) {
            if (auto n = parseNumber(value.textValue()))
                return finite(*n);
        }
        return std::nullopt;
    case Domain::Text:
        if (value.isText())
            return value.textValue();
        if (value.isNumber())
            return numberText(value);
        return std::nullopt;
    case Domain::Bytes:
        if (value.kind() == Value::Kind::Binary || value.kind() == Value::Kind::Guid)
            return value.bytes();
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<EqualityKey> equalityKey(Domain domain, const Value& value) {
    auto op = toOperand(domain, value);
    // Only the key is folded; toOperand keeps the spelling, which greaterThan passes to the
    // collation.
    if (op)
        if (auto* s = std::get_if<QString>(&*op))
            *s = s->toCaseFolded();
    return op;
}

std::size_t EqualityKeyHash::operator()(const EqualityKey& key) const noexcept {
    // The cases follow the order of the variant's alternatives. Equal keys hold the same
    // alternative, so they take the same branch and hash alike.
    switch (key.index()) {
    case 0:
        return std::hash<double>()(std::get<0>(key));
    case 1:
        return qHash(std::get<1>(key)) ^ 0x9e3779b9u;
    default:
        return qHash(std::get<2>(key)) ^ 0x7f4a7c15u;
    }
}

bool greaterThan(const Operand& row, const Operand& bound) {
    // Operands of different domains have no order: the answer is false whichever way round they
    // are given.
    if (row.index() != bound.index())
        return false;
    switch (row.index()) {
    case 0:
        return std::get<0>(row) > std::get<0>(bound);
    case 1:
        return collate(std::get<1>(row), std::get<1>(bound)) > 0;
    default: {
        const QByteArray& a = std::get<2>(row);
        const QByteArray& b = std::get<2>(bound);
        const auto n = std::min(a.size(), b.size());
        const int c = n ? std::memcmp(a.constData(), b.constData(), size_t(n)) : 0;
        // When the shared length is equal, the longer array is greater: 01 02 03 is above 01 02,
        // and identical arrays give false.
        return c > 0 || (c == 0 && a.size() > b.size());
    }
    }
}

OrderKey orderKey(const Value& value) {
    OrderKey k;
    if (value.isNull())
        return k;
    if (value.isNumber()) {
        k.rank = 1;
        k.number = value.toDouble();
        if (std::isnan(k.number))
            k.number = -INFINITY; // NaN has no place among numbers; put it before them
    } else if (value.isText()) {
        k.rank = 2;
        k.bytes = collationKey(value.textValue());
    } else {
        k.rank = 3;
        k.bytes = value.bytes();
    }
    return k;
}

int compareOrderKeys(const OrderKey& a, const OrderKey& b) noexcept {
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank == 1)
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    // Collation keys order by unsigned bytes.
    const auto n = std::min(a.bytes.size(), b.bytes.size());
    const int c = n ? std::memcmp(a.bytes.constData(), b.bytes.constData(), size_t(n)) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    // A key that is a prefix of the other sorts first. Two Nulls also end here, with empty bytes,
    // and compare equal.
    return a.bytes.size() < b.bytes.size() ? -1 : (a.bytes.size() > b.bytes.size() ? 1 : 0);
}

} // namespace korax::base
