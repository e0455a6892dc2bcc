#pragma once

#include "base/value.h"
#include "base/value_compare.h"

#include <QtGlobal>
#include <unordered_map>

namespace korax::stats {

// Codes the values of one key column as the engine's equality sees them in that column: two
// values get the same code exactly when an equality filter on the column, bound to one of
// them, matches a row holding the other. Code 0 matches nothing (Null, NaN, a text that is no
// number in a number column). Whole numbers of a number column code as themselves, so that
// the laps of a season need no lookup for their key values.
class KeyCoder {
public:
    explicit KeyCoder(base::Domain domain) : domain_(domain) {}

    // The value's code; a new one for a value not seen before.
    quint32 code(const base::Value& v) {
        if (const quint32 c = direct(v))
            return c;
        return intern(v);
    }
    // The code of a value seen before; 0 for any other, which then matches none of them.
    quint32 find(const base::Value& v) const {
        if (const quint32 c = direct(v))
            return c;
        return lookup(v);
    }

    // The same for a number read without making a value.
    quint32 find(double d) const {
        if (domain_ == base::Domain::Number && d >= 0 && d < double(kDirect) && d == qint64(d))
            return quint32(d) + 1;
        return lookup(base::Value::real(d));
    }

private:
    static constexpr qint64 kDirect = qint64(1) << 24;
    quint32 direct(const base::Value& v) const noexcept {
        if (domain_ == base::Domain::Number && v.isInteger() && v.integer() >= 0 && v.integer() < kDirect)
            return quint32(v.integer()) + 1;
        return 0;
    }
    quint32 intern(const base::Value& v);
    quint32 lookup(const base::Value& v) const;

    base::Domain domain_;
    std::unordered_map<base::EqualityKey, quint32, base::EqualityKeyHash> interned_;
};

} // namespace korax::stats
