/*
 * Writes numbers, durations and dates as German page text. Numbers are turned into digits first
 * and then pass through styled, which groups thousands and replaces the minus sign. Durations are
 * rounded once by roundedMilliseconds, and both the clock form and the digits are taken from that
 * rounded value; those it cannot take fall back to pageDecimal. Dates and times held as text are
 * read by character position and rebuilt by pageDate and pageTimeOfDay, while the functions taking
 * a base::Value choose the route by its kind.
 */
#include "text/page_format.h"

#include "text/number_format.h"
#include "text/ole_date.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace korax::text {

namespace {

constexpr QChar kMinus(0x2212);
constexpr QChar kComma = QLatin1Char(',');
constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;

// The index is the number of decimals, so it must stay within 0 to 6; pageDecimal clamps to that
// range.
constexpr std::array<NumberPattern, 7> kDecimals = {
    NumberPattern("0"),      NumberPattern("0.0"),     NumberPattern("0.00"),    NumberPattern("0.000"),
    NumberPattern("0.0000"), NumberPattern("0.00000"), NumberPattern("0.000000")};

// A number's text in the pages' form: its leading run of digits grouped by thousands, its
// minus sign a real one. Exponent forms keep their exponent as it is ("1,5E+20").
QString styled(QString s) {
    const bool negative = s.startsWith(u'-');
    const qsizetype first = negative ? 1 : 0;
    qsizetype end = first;
    while (end < s.size() && s[end].isDigit())
        ++end;
    // Working from the right keeps the positions still to come valid: "1234567" gets a point at 4,
    // then at 1, giving "1.234.567". Stopping at first keeps "-123" from becoming "-.123".
    for (qsizetype at = end - 3; at > first; at -= 3)
        s.insert(at, u'.');
    if (negative)
        s[0] = kMinus;
    return s;
}

// Writes the last two digits with a leading zero and drops higher ones. The value must not be
// negative, or the characters would fall below '0'.
void appendTwo(QString& out, std::int64_t v) {
    out += QChar(u'0' + int(v / 10 % 10));
    out += QChar(u'0' + int(v % 10));
}

// |ms| as "s,mmm", "m:ss,mmm" or "h:mm:ss,mmm".
enum class Clock { Seconds, Minutes, Hours };
// The sign is lost here, so callers add it from the original value. The leading unit is not
// wrapped: 75000 ms is "75,000" in Seconds and "1:15,000" in Minutes.
QString clockText(std::int64_t ms, Clock clock) {
    ms = std::llabs(ms);
    QString out;
    const std::int64_t seconds = ms / 1000 % 60;
    if (clock == Clock::Seconds) {
        out = QString::number(ms / 1000);
    } else {
        if (clock == Clock::Hours) {
            out = QString::number(ms / kHour);
            out += u':';
            appendTwo(out, ms / kMinute % 60);
        } else {
            out = QString::number(ms / kMinute);
        }
        out += u':';
        appendTwo(out, seconds);
    }
    out += kComma;
    out += QChar(u'0' + int(ms / 100 % 10));
    appendTwo(out, ms % 100);
    return out;
}

QString signedClock(std::int64_t ms, Clock clock) {
    return ms < 0 ? kMinus + clockText(ms, clock) : clockText(ms, clock);
}

Clock clockOf(LapForm form) {
    return form == LapForm::Minutes ? Clock::Minutes : Clock::Seconds;
}

// Does no bounds check: callers must have made sure that every position lies inside the text.
bool digitsAt(QStringView t, std::initializer_list<int> at) {
    return std::all_of(at.begin(), at.end(), [&](int i) { return t[i].isDigit(); });
}

int number(QStringView t, int from, int count) {
    int n = 0;
    for (int i = from; i < from + count; ++i)
        n = n * 10 + (t[i].unicode() - u'0');
    return n;
}

// Day 0 of the engine's dates: a value on it is a time of day alone.
bool isDayZero(const CivilDateTime& c) {
    return c.year == 1899 && c.month == 12 && c.day == 30;
}

} // namespace

// The limit of 1e12 s keeps the result below about 1e15 ms, well inside 64 bits.
std::optional<std::int64_t> roundedMilliseconds(double seconds) {
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 1e12)
        return std::nullopt;
    if (const auto units = roundByIntegers(seconds, 3))
        return units->negative ? -std::int64_t(units->units) : std::int64_t(units->units);
    // Near a half only the decimal digits can tell, as the number patterns see them.
    QString t = formatNumber(base::Value::real(seconds), kDecimals[3], QLatin1Char('.'));
    const bool negative = t.startsWith(u'-');
    // The pattern always writes three decimals, so dropping the point multiplies by 1000: 5.9995
    // is written "6.000" and read back as 6000.
    t.remove(u'-').remove(u'.');
    const std::int64_t ms = t.toLongLong();
    return negative ? -ms : ms;
}

QString pageCount(std::int64_t n) {
    return styled(QString::number(n));
}

QString pageDecimal(double v, int decimals) {
    if (!std::isfinite(v))
        return {};
    return styled(formatNumber(base::Value::real(v), kDecimals[std::clamp(decimals, 0, 6)], kComma));
}

QString pagePercent(double v) {
    return pageDecimal(v, 1);
}

QString pageLaps(double laps) {
    // Only exactly whole values lose their decimals: 116.999 is still written "117,00". The bound
    // keeps the conversion to an integer exact.
    if (std::isfinite(laps) && laps == std::trunc(laps) && std::fabs(laps) < 1e15)
        return pageCount(std::int64_t(laps));
    return pageDecimal(laps, 2);
}

LapForm lapFormFor(double seconds) {
    const auto ms = roundedMilliseconds(seconds);
    // The magnitude decides, so a gap of -75 s needs minutes too. A time that cannot be rounded
    // counts as Seconds and never forces a column into minutes.
    return ms && std::llabs(*ms) >= kMinute ? LapForm::Minutes : LapForm::Seconds;
}

LapForm lapFormOf(std::span<const double> seconds) {
    for (const double s : seconds)
        if (lapFormFor(s) == LapForm::Minutes)
            return LapForm::Minutes;
    return LapForm::Seconds;
}

QString pageLapTime(double seconds, LapForm form) {
    const auto ms = roundedMilliseconds(seconds);
    if (!ms)
        return pageDecimal(seconds, 3);
    // std::max relies on Seconds being declared before Minutes in LapForm; reordering them would
    // let a long time be written in seconds.
    return signedClock(*ms, clockOf(std::max(form, lapFormFor(seconds))));
}

QString pageGap(double seconds, LapForm form) {
    const auto ms = roundedMilliseconds(seconds);
    if (!ms)
        return pageDecimal(seconds, 3);
    const QString text = clockText(*ms, clockOf(std::max(form, lapFormFor(seconds))));
    // The sign follows the rounded value, so 0.0004 gives "0,000" without a plus.
    return *ms > 0 ? u'+' + text : *ms < 0 ? kMinus + text : text;
}

QString pageLapTimeWithUnit(double seconds) {
    // pageLapTime makes the same choice from the same rounding, so unit and clock agree: 59.9996
    // gives "1:00,000 min".
    const bool minutes = lapFormFor(seconds) == LapForm::Minutes;
    return pageLapTime(seconds) + (minutes ? QStringLiteral(" min") : QStringLiteral(" s"));
}

QString pageTotal(double seconds) {
    const auto ms = roundedMilliseconds(seconds);
    return ms ? signedClock(*ms, Clock::Hours) : pageDecimal(seconds, 3);
}

QString pageDate(int year, int month, int day) {
    QString out;
    appendTwo(out, day);
    out += u'.';
    appendTwo(out, month);
    out += u'.';
    // Two halves give a four-digit year: 2014 is written as 20 and 14.
    appendTwo(out, year / 100);
    appendTwo(out, year % 100);
    return out;
}

QString pageTimeOfDay(int hour, int minute) {
    QString out;
    appendTwo(out, hour);
    out += u':';
    appendTwo(out, minute);
    return out;
}

std::optional<QString> pageDateOfText(QStringView text) {
    const QStringView t = text.trimmed();
    // The length test comes first because the checks below index up to position 9. A longer text
    // must continue with a blank or "T", so a date with further characters attached is refused.
    if (t.size() < 10 || (t.size() > 10 && t[10] != u' ' && t[10] != u'T'))
        return std::nullopt;
    int year = 0, month = 0, day = 0;
    // The layouts cannot both match: year first has digits at positions 2 and 5, where day first
    // has its points.
    if (t[2] == u'.' && t[5] == u'.' && digitsAt(t, {0, 1, 3, 4, 6, 7, 8, 9})) {
        day = number(t, 0, 2), month = number(t, 3, 2), year = number(t, 6, 4);
    } else if (t[4] == t[7] && (t[4] == u'-' || t[4] == u'.') && digitsAt(t, {0, 1, 2, 3, 5, 6, 8, 9})) {
        year = number(t, 0, 4), month = number(t, 5, 2), day = number(t, 8, 2);
    } else {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    return pageDate(year, month, day);
}

std::optional<QString> pageTimeOfDayOfText(QStringView text) {
    QStringView t = text.trimmed();
    // A date and time ("2027-01-01T23:05:17+01:00", "11.01.2014 12:00:00"): its clock.
    if (t.size() > 11 && (t[10] == u'T' || t[10] == u' ') && pageDateOfText(t.left(10)))
        t = t.mid(11);
    const qsizetype colon = t.indexOf(u':');
    // The colon's place allows one or two hour digits, and the length test guarantees two
    // characters for the minutes before digitsAt looks at them.
    if (colon < 1 || colon > 2 || t.size() < colon + 3 ||
        !digitsAt(t, {0, int(colon) - 1, int(colon) + 1, int(colon) + 2}))
        return std::nullopt;
    QStringView rest = t.mid(colon + 3);
    if (rest.size() >= 3 && rest[0] == u':' && digitsAt(rest, {1, 2})) {
        // Seconds, perhaps with a fraction or a time zone behind them.
        rest = rest.mid(3);
        // A time zone is accepted but not applied: "23:05:17+01:00" stays 23:05.
        if (!rest.isEmpty() && !QStringView(u".+-Z").contains(rest[0]))
            return std::nullopt;
    } else if (!rest.isEmpty()) {
        return std::nullopt;
    }
    const int hour = number(t, 0, int(colon)), minute = number(t, int(colon) + 1, 2);
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return pageTimeOfDay(hour, minute);
}

QString pageValue(const base::Value& v) {
    using Kind = base::Value::Kind;
    switch (v.kind()) {
    case Kind::Null:
        return {};
    case Kind::Text:
        return v.textValue();
    case Kind::Byte:
    case Kind::Int16:
    case Kind::Int32:
    case Kind::Int64:
        return pageCount(v.integer());
    case Kind::Single:
    case Kind::Double:
    case Kind::Currency:
    case Kind::Decimal:
        return styled(formatGeneral(v, kComma));
    case Kind::DateTime: {
        // Outside the years a stored date can have, the number it is (as the general form).
        constexpr double kFirstDay = -657434.0; // 0100-01-01
        constexpr double kLastDay = 2958465.0;  // 9999-12-31
        CivilDateTime c;
        // Written as a negated range so that NaN, which fails every comparison, also takes this
        // branch. The upper bound includes the times during the last day.
        if (!(v.real() >= kFirstDay && v.real() < kLastDay + 1.0) || !oleToCivil(v.real(), c))
            return styled(formatGeneral(v, kComma));
        // Tested before the midnight case, so a value of 0 gives "00:00" and not a date.
        if (isDayZero(c))
            return pageTimeOfDay(c.hour, c.minute);
        const QString date = pageDate(c.year, c.month, c.day);
        // Seconds count here although they are not written: five seconds past midnight still shows
        // the date with "00:00".
        if (c.hour == 0 && c.minute == 0 && c.second == 0)
            return date;
        return date + u' ' + pageTimeOfDay(c.hour, c.minute);
    }
    default:
        return formatGeneral(v, kComma);
    }
}

QString pageDateValue(const base::Value& v) {
    if (v.isText())
        return pageDateOfText(v.textValue()).value_or(v.textValue());
    return pageValue(v);
}

QString pageTimeOfDayValue(const base::Value& v) {
    if (v.isText())
        return pageTimeOfDayOfText(v.textValue()).value_or(v.textValue());
    CivilDateTime c;
    // Unlike pageValue, this drops the day even when there is one. A date/time that oleToCivil
    // refuses goes on to pageValue, which writes it as a number.
    if (v.kind() == base::Value::Kind::DateTime && oleToCivil(v.real(), c))
        return pageTimeOfDay(c.hour, c.minute);
    return pageValue(v);
}

} // namespace korax::text
