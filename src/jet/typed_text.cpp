/*
 * Reads typed text as numbers and fits numbers to a column's type, giving nullopt where the text
 * or the range does not fit. The two numberAsColumnValue overloads hand over to each other: the
 * double one rounds for whole-number types and passes the result on, while the integer one passes
 * Single and Double back. Those sets of types do not overlap, so the calls end after one
 * hand-over.
 */
#include "jet/typed_text.h"

#include "jet/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace korax::db {
namespace {

// The text between blanks as plain ASCII; false when anything else is in it.
bool asciiCore(QStringView text, std::string& out) {
    const QStringView t = text.trimmed();
    out.clear();
    out.reserve(std::size_t(t.size()));
    for (const QChar c : t) {
        if (c.unicode() > 0x7F)
            return false;
        out.push_back(char(c.unicode()));
    }
    // Blank text fails here, which lets readWholeText call front() without a check of its own.
    return !out.empty();
}

} // namespace

std::optional<double> readRealText(QStringView text, QChar decimalSeparator) {
    // As the engine turns a typed text into a real column: no exponent, either point.
    NumberReading how;
    how.blanks = NumberReading::Blanks::AnyWhitespace;
    how.exponent = false;
    how.otherPoint = decimalSeparator;
    return readNumber(text, how);
}

std::optional<qint64> readWholeText(QStringView text) {
    std::string s;
    if (!asciiCore(text, s))
        return std::nullopt;
    // from_chars accepts a minus sign but no plus, so a leading plus is dropped: "+12" reads as
    // 12.
    if (s.front() == '+')
        s.erase(0, 1);
    if (s.empty() || s.front() == '+')
        return std::nullopt;
    qint64 value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The end check refuses trailing characters such as the "a" in "12a"; ec reports text without
    // digits and values beyond 64 bits.
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

bool isFixedNumberType(ColumnType type) noexcept {
    // The same types that numberAsColumnValue can build; date/time is left out although it is
    // stored as a double.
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

std::optional<Value> numberAsColumnValue(double number, ColumnType type) {
    // NaN and infinities must stop here, since the Double case has no range check.
    if (!std::isfinite(number))
        return std::nullopt;
    switch (type) {
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::LongInteger: {
        const double whole = std::nearbyint(number); // the default mode: halves to even
        // The bound stays just inside the 64-bit range, about 9.22e18, because converting a larger
        // double to qint64 is undefined.
        if (!(whole >= -9.2e18 && whole <= 9.2e18))
            return std::nullopt;
        return numberAsColumnValue(qint64(whole), type);
    }
    case ColumnType::Currency: {
        // Currency is held in ten-thousandths: 1.23456 becomes 12345.6, rounds to 12346 and so
        // stands for 1.2346.
        const double units = std::nearbyint(number * 10000.0);
        if (!(units >= -9.2e18 && units <= 9.2e18))
            return std::nullopt;
        return Value::currency(std::int64_t(units));
    }
    case ColumnType::Single:
        if (std::fabs(number) > double(std::numeric_limits<float>::max()))
            return std::nullopt;
        return Value::single(float(number));
    case ColumnType::Double:
        return Value::real(number);
    default:
        return std::nullopt;
    }
}

std::optional<Value> numberAsColumnValue(qint64 number, ColumnType type) {
    switch (type) {
    case ColumnType::Byte:
        if (number < 0 || number > 255)
            return std::nullopt;
        return Value::byte(std::uint8_t(number));
    case ColumnType::Integer:
        if (number < -32768 || number > 32767)
            return std::nullopt;
        return Value::int16(std::int16_t(number));
    case ColumnType::LongInteger:
        if (number < std::numeric_limits<std::int32_t>::min() ||
            number > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return Value::int32(std::int32_t(number));
    case ColumnType::Currency:
        // The largest whole amount whose product with 10000 still fits in 64 bits.
        if (number < -922337203685477 || number > 922337203685477)
            return std::nullopt;
        return Value::currency(number * 10000);
    case ColumnType::Single:
    case ColumnType::Double:
        return numberAsColumnValue(double(number), type);
    default:
        return std::nullopt;
    }
}

} // namespace korax::db
