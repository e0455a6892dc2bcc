/*
 * Converts a number to a column's type or refuses it with nullopt. The two overloads share the
 * work: the double one rounds for whole-number types and leaves their range check to the qint64
 * one, which in turn passes Single and Double back. No type is passed both ways, so the calls end.
 */
#include "jet/column_number.h"

#include <cmath>
#include <limits>

namespace korax::jet {

bool isFixedNumberType(ColumnType type) noexcept {
    switch (type) {
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::LongInteger:
    case ColumnType::Currency:
    case ColumnType::Single:
    case ColumnType::Double:
        return true;
    default:
        return false;
    }
}

std::optional<base::Value> numberAsColumnValue(double number, ColumnType type) {
    if (!std::isfinite(number))
        return std::nullopt;
    switch (type) {
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::LongInteger: {
        // 2.5 gives 2 and 3.5 gives 4; for a Byte, 255.5 rounds to 256 and is then refused.
        const double whole = std::nearbyint(number); // the default mode: halves to even
        // The bound lies just below 2^63, about 9.223e18, so the cast to qint64 cannot overflow.
        if (!(whole >= -9.2e18 && whole <= 9.2e18))
            return std::nullopt;
        return numberAsColumnValue(qint64(whole), type);
    }
    case ColumnType::Currency: {
        // Counted in units of 1/10000: 1.23456 becomes 12346 units, which is 1.2346.
        const double units = std::nearbyint(number * 10000.0);
        if (!(units >= -9.2e18 && units <= 9.2e18))
            return std::nullopt;
        return base::Value::currency(std::int64_t(units));
    }
    case ColumnType::Single:
        // Checked before the cast, since converting a double beyond float's range is undefined.
        if (std::fabs(number) > double(std::numeric_limits<float>::max()))
            return std::nullopt;
        return base::Value::single(float(number));
    case ColumnType::Double:
        return base::Value::real(number);
    default:
        return std::nullopt;
    }
}

std::optional<base::Value> numberAsColumnValue(qint64 number, ColumnType type) {
    switch (type) {
    case ColumnType::Byte:
        if (number < 0 || number > 255)
            return std::nullopt;
        return base::Value::byte(std::uint8_t(number));
    case ColumnType::Integer:
        if (number < -32768 || number > 32767)
            return std::nullopt;
        return base::Value::int16(std::int16_t(number));
    case ColumnType::LongInteger:
        if (number < std::numeric_limits<std::int32_t>::min() ||
            number > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return base::Value::int32(std::int32_t(number));
    case ColumnType::Currency:
        // The largest whole amount whose product with 10000 still fits 64 bits.
        if (number < -922337203685477 || number > 922337203685477)
            return std::nullopt;
        return base::Value::currency(number * 10000);
    case ColumnType::Single:
    case ColumnType::Double:
        return numberAsColumnValue(double(number), type);
    default:
        return std::nullopt;
    }
}

} // namespace korax::jet
