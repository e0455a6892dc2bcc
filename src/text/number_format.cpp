#include "text/number_format.h"

#include "base/number_text.h"
#include "text/ole_date.h"

#include <QByteArray>
#include <QLocale>
#include <QtGlobal>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace korax::text {
namespace {

using base::Value;

// A finite number as sign, significant decimal digits and the place of the decimal point:
// the value is 0.d[0]d[1]...d[count-1] times 10^point. No leading or trailing zeros are kept,
// so zero is count 0. Rounding and writing then work on the digits alone, which is what keeps
// 2.675 from turning into 2.67 on the way.
struct Digits {
    static constexpr int kCapacity = 40; // more than a Jet decimal (28) or a currency (19) holds
    char d[kCapacity];
    int count = 0;
    int point = 0;
    bool negative = false;

    void trim() {
        while (count > 0 && d[count - 1] == '0')
            --count;
        if (count == 0) {
            point = 0;
            negative = false;
        }
    }
};

// The largest decimal exponent a double reaches (1.8e308), with room: bounds the output buffer.
constexpr int kMaxPoint = 330;

Digits fromScientific(const char* first, const char* last) {
    Digits r;
    const char* p = first;
    if (p != last && *p == '-') {
        r.negative = true;
        ++p;
    }
    for (; p != last && *p != 'e'; ++p)
        if (*p != '.' && r.count < Digits::kCapacity)
            r.d[r.count++] = *p;
    int exponent = 0;
    if (p != last)
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), last, exponent);
    r.point = exponent + 1;
    r.trim();
    return r;
}

// Finite values only; `significant` is 15 for doubles, 7 for singles.
Digits fromDouble(double v, int significant) {
    char buf[48];
    if (significant == 15) {
        // The shortest form is far cheaper to make. When it has at most 15 digits it is the
        // 15-digit rounding itself: 15-digit decimals lie farther apart than doubles do, so no
        // other one can be nearer to the value. Singles lack that margin at 7 digits.
        const auto shortest = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        const char* e = std::find(buf, shortest.ptr, 'e');
        if (std::count_if(static_cast<const char*>(buf), e, [](char c) { return c >= '0' && c <= '9'; }) <=
            15)
            return fromScientific(buf, shortest.ptr);
    }
    const auto res = significant == 7 ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v),
                                                      std::chars_format::scientific, significant - 1)
                                      : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific,
                                                      significant - 1);
    return fromScientific(buf, res.ptr);
}

Digits fromUnsigned(std::uint64_t magnitude, bool negative, int scale) {
    Digits r;
    if (magnitude == 0)
        return r;
    const auto res = std::to_chars(r.d, r.d + Digits::kCapacity, magnitude);
    r.count = static_cast<int>(res.ptr - r.d);
    r.point = r.count - scale;
    r.negative = negative;
    r.trim();
    return r;
}

Digits fromInteger(std::int64_t v, int scale = 0) {
    const bool negative = v < 0;
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    return fromUnsigned(magnitude, negative, scale);
}

constexpr std::uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// The exact text of a decimal column, "-123.4500" style. False when it is not of that form.
bool fromDecimalText(QStringView text, Digits& r) {
    r = Digits{};
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        r.negative = text[i++] == u'-';
    bool anyDigit = false;
    bool afterPoint = false;
    int integerDigits = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return false;
        anyDigit = true;
        if (r.count == 0 && c == u'0') {
            // A leading zero: before the point it is no digit at all, after it a place.
            if (afterPoint)
                --r.point;
            continue;
        }
        if (!afterPoint)
            ++integerDigits;
        if (r.count < Digits::kCapacity)
            r.d[r.count++] = static_cast<char>(c);
    }
    if (!anyDigit || integerDigits > kMaxPoint || r.point < -kMaxPoint)
        return false;
    r.point += integerDigits;
    r.trim();
    return true;
}

// A text read as a number the way the program reads typed numbers: "." as decimal point,
// optional sign and exponent, blanks around it allowed, nothing else.
bool parseNumberText(QStringView text, double& out) {
    base::NumberReading how;
    how.blanks = base::NumberReading::Blanks::AnyWhitespace;
    const auto n = base::readNumber(text, how);
    if (n)
        out = *n;
    return n.has_value();
}

// Rounds to `decimals` places after the point, halves away from zero (the digits are a magnitude,
// so rounding the first dropped digit up from 5 is exactly that).
void roundTo(Digits& r, int decimals) {
    const int keep = r.point + decimals;
    if (keep >= r.count)
        return;
    if (keep < 0) {
        r.count = 0;
        r.trim();
        return;
    }
    const bool up = r.d[keep] >= '5';
    r.count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && r.d[i] == '9')
            r.d[i--] = '0';
        if (i >= 0) {
            ++r.d[i];
        } else {
            // Carried out of the leading digit (also the case of no kept digit at all): the
            // number becomes a 1 one place further left, and the zeros behind it are trimmed.
            r.d[0] = '1';
            r.count = 1;
            ++r.point;
        }
    }
    r.trim();
}

// Output is collected in a small buffer of UTF-16 units and appended in one go.
class Writer {
public:
    static constexpr int kCapacity = 400;
    void put(char16_t c) {
        if (n_ < kCapacity)
            buf_[n_++] = c;
    }
    void put(const char* s) {
        while (*s)
            put(static_cast<char16_t>(*s++));
    }
    void zeros(int k) {
        for (; k > 0; --k)
            put(u'0');
    }
    void appendTo(QString& out) const { out.append(reinterpret_cast<const QChar*>(buf_), n_); }
    QString toString() const { return QString(reinterpret_cast<const QChar*>(buf_), n_); }

private:
    char16_t buf_[kCapacity];
    int n_ = 0;
};

// The digit at place i of the integer-and-fraction sequence (0 is the first digit kept).
inline char16_t digitAt(const Digits& r, int i) {
    return i >= 0 && i < r.count ? static_cast<char16_t>(r.d[i]) : u'0';
}

void writePattern(Writer& w, Digits r, const NumberPattern& pattern, QChar separator) {
    roundTo(r, pattern.maxDecimals());
    if (r.negative)
        w.put(u'-');
    const int integerDigits = std::max(r.point, 0);
    w.zeros(pattern.minIntegerDigits() - integerDigits);
    for (int i = 0; i < integerDigits; ++i)
        w.put(digitAt(r, i));
    if (pattern.hasPoint()) {
        w.put(separator.unicode());
        const int significant = std::max(r.count - r.point, 0);
        const int decimals = std::max(significant, pattern.minDecimals());
        for (int j = 0; j < decimals; ++j)
            w.put(digitAt(r, r.point + j));
    }
}

// What writePattern() writes for the digits of r, which need no rounding any more, without
// taking the digits apart one by one. Sink is the UTF-16 Writer or a byte buffer.
template <class Sink>
void writeUnitsPattern(Sink& w, const RoundedUnits& r, const NumberPattern& pattern, char16_t separator) {
    if (r.negative)
        w.put(u'-');
    const std::uint64_t whole = r.units / kPow10[r.decimals];
    char digits[24];
    // No integer digit for a zero: "#.##" writes 0.5 as ".5".
    const int integerDigits =
        whole == 0 ? 0 : int(std::to_chars(digits, digits + sizeof digits, whole).ptr - digits);
    w.zeros(pattern.minIntegerDigits() - integerDigits);
    for (int i = 0; i < integerDigits; ++i)
        w.put(static_cast<char16_t>(digits[i]));
    if (!pattern.hasPoint())
        return;
    w.put(separator);
    std::uint64_t fraction = r.units % kPow10[r.decimals];
    for (int i = r.decimals - 1; i >= 0; --i, fraction /= 10)
        digits[i] = static_cast<char>('0' + fraction % 10);
    int significant = r.decimals;
    while (significant > 0 && digits[significant - 1] == '0')
        --significant;
    const int decimals = std::max(significant, pattern.minDecimals());
    for (int j = 0; j < decimals; ++j)
        w.put(static_cast<char16_t>(digits[j]));
}

// Bytes for writeUnitsPattern(); the caller gives room for kMaxUnitsBytes.
struct ByteSink {
    char* p;
    void put(char16_t c) { *p++ = static_cast<char>(c); }
    void zeros(int k) {
        for (; k > 0; --k)
            *p++ = '0';
    }
};

void writePlain(Writer& w, const Digits& r, QChar separator) {
    if (r.count == 0) {
        w.put(u'0');
        return;
    }
    if (r.negative)
        w.put(u'-');
    if (r.point <= 0) {
        w.put(u'0');
        w.put(separator.unicode());
        w.zeros(-r.point);
        for (int i = 0; i < r.count; ++i)
            w.put(static_cast<char16_t>(r.d[i]));
        return;
    }
    for (int i = 0; i < r.point; ++i)
        w.put(digitAt(r, i));
    if (r.count > r.point) {
        w.put(separator.unicode());
        for (int i = r.point; i < r.count; ++i)
            w.put(static_cast<char16_t>(r.d[i]));
    }
}

void writeNonFinite(Writer& w, double v) {
    if (std::isnan(v))
        w.put("NaN");
    else
        w.put(v < 0 ? "-Unendlich" : "Unendlich");
}

// A real in the general form: plain digits for the magnitudes races deal in, the exponent form
// ("1,5E+20", "1E-16") only for extremes that would otherwise run to dozens of zeros.
void writeGeneralReal(Writer& w, double v, int significant, QChar separator) {
    if (!std::isfinite(v)) {
        writeNonFinite(w, v);
        return;
    }
    const Digits r = fromDouble(v, significant);
    const int exponent = r.point - 1;
    if (r.count == 0 || (exponent < 15 && exponent >= -15)) {
        writePlain(w, r, separator);
        return;
    }
    if (r.negative)
        w.put(u'-');
    w.put(static_cast<char16_t>(r.d[0]));
    if (r.count > 1) {
        w.put(separator.unicode());
        for (int i = 1; i < r.count; ++i)
            w.put(static_cast<char16_t>(r.d[i]));
    }
    w.put(u'E');
    w.put(exponent < 0 ? u'-' : u'+');
    char buf[8];
    const auto res = std::to_chars(buf, buf + sizeof buf, exponent < 0 ? -exponent : exponent);
    if (res.ptr - buf < 2)
        w.put(u'0');
    for (const char* p = buf; p != res.ptr; ++p)
        w.put(static_cast<char16_t>(*p));
}

void writeTwo(Writer& w, int v) {
    w.put(static_cast<char16_t>(u'0' + v / 10 % 10));
    w.put(static_cast<char16_t>(u'0' + v % 10));
}

// A date between the engine's earliest and latest as DD.MM.YYYY, with " HH:MM:SS" unless it is
// midnight; on 1899-12-30, the engine's day 0, the time alone. Others as the number they are.
void writeDateTime(Writer& w, double oleDays, QChar separator) {
    constexpr double kFirstDay = -657434.0; // 0100-01-01
    constexpr double kLastDay = 2958465.0;  // 9999-12-31
    text::CivilDateTime c;
    if (!(oleDays >= kFirstDay && oleDays < kLastDay + 1.0) || !text::oleToCivil(oleDays, c)) {
        writeGeneralReal(w, oleDays, 15, separator);
        return;
    }
    const bool midnight = c.hour == 0 && c.minute == 0 && c.second == 0;
    if (c.year != 1899 || c.month != 12 || c.day != 30) {
        writeTwo(w, c.day);
        w.put(u'.');
        writeTwo(w, c.month);
        w.put(u'.');
        writeTwo(w, c.year / 100);
        writeTwo(w, c.year % 100);
        if (midnight)
            return;
        w.put(u' ');
    }
    writeTwo(w, c.hour);
    w.put(u':');
    writeTwo(w, c.minute);
    w.put(u':');
    writeTwo(w, c.second);
}

void writeGuid(Writer& w, const QByteArray& b) {
    if (b.size() != 16)
        return;
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto hex = [&](int i) {
        const auto byte = static_cast<unsigned char>(b[i]);
        w.put(static_cast<char16_t>(kHex[byte >> 4]));
        w.put(static_cast<char16_t>(kHex[byte & 15]));
    };
    // The first three groups are stored little-endian, the last two byte by byte.
    w.put(u'{');
    for (int i : {3, 2, 1, 0})
        hex(i);
    w.put(u'-');
    hex(5), hex(4);
    w.put(u'-');
    hex(7), hex(6);
    w.put(u'-');
    hex(8), hex(9);
    w.put(u'-');
    for (int i = 10; i < 16; ++i)
        hex(i);
    w.put(u'}');
}

// The digits that a pattern rounds. A text that does not read as a number is no number.
enum class Reading { Number, NonFinite, NotNumber };

Reading numberDigits(const Value& v, Digits& r, double& nonFinite) {
    auto real = [&](double d, int significant) {
        if (!std::isfinite(d)) {
            nonFinite = d;
            return Reading::NonFinite;
        }
        r = fromDouble(d, significant);
        return Reading::Number;
    };
    switch (v.kind()) {
    case Value::Kind::Bool:
        r = fromInteger(v.integer() ? -1 : 0);
        return Reading::Number;
    case Value::Kind::Byte:
    case Value::Kind::Int16:
    case Value::Kind::Int32:
    case Value::Kind::Int64:
        r = fromInteger(v.integer());
        return Reading::Number;
    case Value::Kind::Currency:
        r = fromInteger(v.integer(), 4);
        return Reading::Number;
    case Value::Kind::Single:
        return real(v.real(), 7);
    case Value::Kind::Double:
    case Value::Kind::DateTime:
        return real(v.real(), 15);
    case Value::Kind::Decimal:
        if (fromDecimalText(v.textValue(), r))
            return Reading::Number;
        return real(v.toDouble(), 15);
    case Value::Kind::Text: {
        double d = 0.0;
        if (!parseNumberText(v.textValue(), d))
            return Reading::NotNumber;
        return real(d, 15);
    }
    default:
        return Reading::NotNumber;
    }
}

// False when the value is a text that is no number: the caller writes it as it is.
bool writeNumber(Writer& w, const Value& value, const NumberPattern& pattern, QChar separator) {
    if (value.kind() == Value::Kind::Double || value.kind() == Value::Kind::DateTime) {
        if (const auto units = roundByIntegers(value.real(), pattern.maxDecimals())) {
            writeUnitsPattern(w, *units, pattern, separator.unicode());
            return true;
        }
    }
    Digits r;
    double nonFinite = 0.0;
    switch (numberDigits(value, r, nonFinite)) {
    case Reading::Number:
        writePattern(w, r, pattern, separator);
        return true;
    case Reading::NonFinite:
        writeNonFinite(w, nonFinite);
        return true;
    case Reading::NotNumber:
        break;
    }
    return !value.isText();
}

void writeGeneral(Writer& w, const Value& value, QChar separator) {
    switch (value.kind()) {
    case Value::Kind::Bool:
        w.put(value.integer() ? "Wahr" : "Falsch");
        return;
    case Value::Kind::Byte:
    case Value::Kind::Int16:
    case Value::Kind::Int32:
    case Value::Kind::Int64:
        writePlain(w, fromInteger(value.integer()), separator);
        return;
    case Value::Kind::Currency:
        writePlain(w, fromInteger(value.integer(), 4), separator);
        return;
    case Value::Kind::Single:
        writeGeneralReal(w, value.real(), 7, separator);
        return;
    case Value::Kind::Double:
        writeGeneralReal(w, value.real(), 15, separator);
        return;
    case Value::Kind::DateTime:
        writeDateTime(w, value.real(), separator);
        return;
    case Value::Kind::Decimal: {
        Digits r;
        if (fromDecimalText(value.textValue(), r))
            writePlain(w, r, separator);
        else
            writeGeneralReal(w, value.toDouble(), 15, separator);
        return;
    }
    case Value::Kind::Guid:
        writeGuid(w, value.bytes());
        return;
    default: // Null, Binary; texts are handled by the callers without copying
        return;
    }
}

} // namespace

// Integer arithmetic holds to the decimal form when the value scaled by 10^decimals stays below
// 1e9: there that form (15 significant digits) and the scaled double both lie within 1e-6 of the
// exact scaled value. A fraction that keeps 1e-4 away from one half cannot be carried across a
// rounding boundary by either error. Near a half (2.675 in "#.##") only the digits can tell.
std::optional<RoundedUnits> roundByIntegers(double v, int decimals) {
    if (decimals < 0 || decimals >= int(std::size(kPow10)))
        return std::nullopt;
    const double scaled = std::fabs(v) * double(kPow10[decimals]);
    if (!(scaled < 1e9)) // also NaN
        return std::nullopt;
    // Truncating is flooring here, and cheaper than std::floor on plain x86-64.
    const auto whole = static_cast<std::uint64_t>(scaled);
    const double fraction = scaled - double(whole); // exact: whole is 0 or at least half of scaled
    if (std::fabs(fraction - 0.5) < 1e-4)
        return std::nullopt;
    RoundedUnits r;
    r.units = whole + (fraction > 0.5 ? 1 : 0);
    r.decimals = decimals;
    r.negative = std::signbit(v) && r.units != 0;
    return r;
}

char* writeUnits(char* out, const RoundedUnits& units, const NumberPattern& pattern, char separator) {
    Q_ASSERT(units.decimals == pattern.maxDecimals());
    ByteSink sink{out};
    writeUnitsPattern(sink, units, pattern, static_cast<unsigned char>(separator));
    return sink.p;
}

void appendNumber(QString& out, const base::Value& value, const NumberPattern& pattern, QChar separator) {
    Writer w;
    if (writeNumber(w, value, pattern, separator))
        w.appendTo(out);
    else
        out.append(value.textValue());
}

QString formatNumber(const base::Value& value, const NumberPattern& pattern, QChar separator) {
    Writer w;
    if (!writeNumber(w, value, pattern, separator))
        return value.textValue();
    return w.toString();
}

void appendGeneral(QString& out, const base::Value& value, QChar separator) {
    if (value.isText()) {
        out.append(value.textValue());
        return;
    }
    if (value.isInteger() && value.kind() != Value::Kind::Bool) {
        // A lap number, a lane: its digits are its plain form.
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, value.integer());
        out.append(QLatin1StringView(buf, res.ptr - buf));
        return;
    }
    Writer w;
    writeGeneral(w, value, separator);
    w.appendTo(out);
}

QString formatGeneral(const base::Value& value, QChar separator) {
    if (value.isText())
        return value.textValue();
    Writer w;
    writeGeneral(w, value, separator);
    return w.toString();
}

void appendBlankPrefixed(QString& out, std::int64_t number) {
    char buf[24];
    char* p = buf;
    if (number >= 0)
        *p++ = ' ';
    const auto res = std::to_chars(p, buf + sizeof buf, number);
    out.append(QLatin1StringView(buf, res.ptr - buf));
}

QString blankPrefixed(std::int64_t number) {
    QString s;
    appendBlankPrefixed(s, number);
    return s;
}

QChar decimalSeparatorOfLocale(QStringView localeName) {
    // "de_DE.UTF-8@euro": the code set and the modifier say nothing about numbers.
    qsizetype end = localeName.size();
    for (qsizetype i = 0; i < localeName.size(); ++i)
        if (localeName[i] == u'.' || localeName[i] == u'@') {
            end = i;
            break;
        }
    const QStringView name = localeName.left(end);
    if (name.isEmpty() || name == u"C" || name == u"POSIX")
        return u'.';
    const QString point = QLocale(name.toString()).decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.front();
}

QChar systemDecimalSeparator() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return decimalSeparatorOfLocale(name);
    }
#ifdef Q_OS_WIN
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.front();
#else
    return u'.';
#endif
}

} // namespace korax::text
