/*
 * Turns a stored value into a double and tests two values for equality, both by switching on the
 * kind, which decides the union member that may be read.
 */
#include "base/value.h"

#include <charconv>

namespace korax::base {

double Value::toDouble() const noexcept {
    switch (kind_) {
    case Kind::Bool:
        return i_ ? -1.0 : 0.0;
    case Kind::Byte:
    case Kind::Int16:
    case Kind::Int32:
    case Kind::Int64:
        return static_cast<double>(i_);
    case Kind::Currency:
        return static_cast<double>(i_) / 10000.0;
    case Kind::Single:
    case Kind::Double:
    case Kind::DateTime:
        return d_;
    case Kind::Decimal: {
        const QByteArray latin = s_.toLatin1();
        double out = 0.0;
        // Reads "." as the point under any locale; a text with no number at its start leaves 0.0.
        std::from_chars(latin.constData(), latin.constData() + latin.size(), out);
        return out;
    }
    default:
        return 0.0;
    }
}

bool operator==(const Value& a, const Value& b) noexcept {
    // Int32 5 and Int64 5 are unequal here; toOperand is what makes them comparable.
    if (a.kind_ != b.kind_)
        return false;
    switch (a.kind_) {
    case Value::Kind::Null:
        return true;
    case Value::Kind::Single:
    case Value::Kind::Double:
    case Value::Kind::DateTime:
        return a.d_ == b.d_;
    case Value::Kind::Text:
    case Value::Kind::Decimal:
        return a.s_ == b.s_;
    case Value::Kind::Binary:
    case Value::Kind::Guid:
        return a.b_ == b.b_;
    default:
        return a.i_ == b.i_;
    }
}

} // namespace korax::base
