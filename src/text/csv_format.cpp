/*
 * Writes database values as CSV fields in two ways. csvField gives the exact form, choosing by the
 * value's kind, and csvValue gives the form of the downloads, which rounds reals and can follow
 * German conventions. csvValue handles reals and dates itself and falls back on csvField for the
 * rest, so quoting and the guard against formulas exist in one place. The functions return single
 * fields; separators and line ends are up to the caller.
 */
#include "text/csv_format.h"

#include "text/ole_date.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace korax::text {
namespace {

// Without a precision, to_chars gives the shortest text that reads back to the same value of type
// T, and it ignores the locale. T matters: the float nearest to 0.1 gives "0.1", but widened to a
// double it would show its binary tail.
template <typename T> QString toCharsText(T v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, qsizetype(r.ptr - buf));
}

// Pads with zeros on the left: 7 at width 2 gives "07". A longer number is written whole, never
// cut. The zeros go in before the number, so a minus sign would land behind them; callers pass
// magnitudes.
void appendDigits(QString& out, long long v, int width) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    for (qsizetype pad = width - (r.ptr - buf); pad > 0; --pad)
        out.append(QLatin1Char('0'));
    out.append(QLatin1String(buf, qsizetype(r.ptr - buf)));
}

} // namespace

QString shortestNumber(double v) {
    return toCharsText(v);
}

QString shortestNumber(float v) {
    return toCharsText(v);
}

// Units are ten-thousandths, and only integers are used, so no digit is lost to rounding.
QString currencyText(std::int64_t units) {
    const bool negative = units < 0;
    // Work in unsigned so that the most negative value has a magnitude too.
    const unsigned long long mag =
        negative ? 0ull - static_cast<unsigned long long>(units) : static_cast<unsigned long long>(units);
    QString out = negative ? QStringLiteral("-") : QString();
    out += QString::number(mag / 10000);
    unsigned long long frac = mag % 10000;
    // Each zero cut from the end takes one digit off the width, and the width then restores the
    // zeros at the front. For 10500 the fraction 500 becomes 5 with 2 digits left, which gives
    // "1.05" and not "1.5".
    if (frac) {
        int digits = 4;
        while (frac % 10 == 0) {
            frac /= 10;
            --digits;
        }
        out.append(QLatin1Char('.'));
        appendDigits(out, static_cast<long long>(frac), digits);
    }
    return out;
}

namespace {

// "YYYY-MM-DD" of the year's magnitude (a sign, where one is written, goes before it).
void appendIsoDate(QString& out, const CivilDateTime& c) {
    // The sign is dropped because appendDigits would put it behind the padding.
    appendDigits(out, c.year < 0 ? -c.year : c.year, 4);
    out.append(QLatin1Char('-'));
    appendDigits(out, c.month, 2);
    out.append(QLatin1Char('-'));
    appendDigits(out, c.day, 2);
}

// " HH:MM:SS".
void appendClock(QString& out, const CivilDateTime& c) {
    out.append(QLatin1Char(' '));
    appendDigits(out, c.hour, 2);
    out.append(QLatin1Char(':'));
    appendDigits(out, c.minute, 2);
    out.append(QLatin1Char(':'));
    appendDigits(out, c.second, 2);
}

} // namespace

// A number that is no valid date is still written, as a plain number, so the value is not lost.
QString dateTimeText(double oleDays) {
    CivilDateTime c;
    if (!oleToCivil(oleDays, c))
        return shortestNumber(oleDays);
    QString out;
    // The length of "YYYY-MM-DD HH:MM:SS".
    out.reserve(19);
    if (c.year < 0)
        out.append(QLatin1Char('-'));
    appendIsoDate(out, c);
    appendClock(out, c);
    return out;
}

// A value that is not 16 bytes long cannot be grouped as a GUID and goes out as plain hex, without
// braces.
QString guidText(const QByteArray& g) {
    if (g.size() != 16)
        return QString::fromLatin1(g.toHex().toUpper());
    // The first three groups are little-endian numbers, the last two plain bytes.
    static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    QByteArray hex;
    // 32 hex digits, 4 hyphens and 2 braces.
    hex.reserve(38);
    hex.append('{');
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            hex.append('-');
        hex.append(QByteArray(1, g[order[i]]).toHex().toUpper());
    }
    hex.append('}');
    return QString::fromLatin1(hex);
}

// Separators and line breaks inside the text need no change, since the outer quotes cover them. An
// empty text becomes a pair of quotes, which sets it apart from the unquoted Null.
QString csvQuote(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out.append(QLatin1Char('"'));
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            out.append(QLatin1Char('"'));
        out.append(c);
    }
    out.append(QLatin1Char('"'));
    return out;
}

// Only the first character decides. The apostrophe goes inside the quotes, so the text -5 is
// written as "'-5", while a numeric -5 never comes through here.
QString csvText(const QString& text) {
    static constexpr char16_t kFormula[] = {u'=', u'+', u'-', u'@', u'\t', u'\r'};
    if (!text.isEmpty() &&
        std::find(std::begin(kFormula), std::end(kFormula), text[0].unicode()) != std::end(kFormula))
        return csvQuote(QLatin1Char('\'') + text);
    return csvQuote(text);
}

// Names get no apostrophe, whatever they begin with. Only a comma counts as a separator here, not
// a semicolon.
QString csvName(const QString& name) {
    for (QChar c : name)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            return csvQuote(name);
    return name;
}

// Of these kinds only text is quoted; the other forms contain neither a comma nor a quote.
QString csvField(const base::Value& v) {
    switch (v.kind()) {
    case base::Value::Kind::Null:
        return {};
    case base::Value::Kind::Bool:
        return v.integer() ? QStringLiteral("1") : QStringLiteral("0");
    case base::Value::Kind::Byte:
    case base::Value::Kind::Int16:
    case base::Value::Kind::Int32:
    case base::Value::Kind::Int64:
        return QString::number(v.integer());
    case base::Value::Kind::Currency:
        return currencyText(v.integer());
    // Back to float first, so that the shortest form is found for the stored precision.
    case base::Value::Kind::Single:
        return shortestNumber(static_cast<float>(v.real()));
    case base::Value::Kind::Double:
        return shortestNumber(v.real());
    case base::Value::Kind::DateTime:
        return dateTimeText(v.real());
    case base::Value::Kind::Text:
        return csvText(v.textValue());
    case base::Value::Kind::Binary:
        return QString::fromLatin1(v.bytes().toHex().toUpper());
    case base::Value::Kind::Guid:
        return guidText(v.bytes());
    case base::Value::Kind::Decimal:
        return v.textValue();
    }
    return {};
}

QChar csvSeparator(CsvForm form) {
    return form == CsvForm::Spreadsheet ? QLatin1Char(';') : QLatin1Char(',');
}

// Infinity and NaN have no form here and give an empty field. Otherwise the value is rounded, then
// trimmed: 12.340 becomes "12.34", and 5.000 loses its zeros and then the point.
QString csvReal(double v, int decimals, CsvForm form) {
    if (!std::isfinite(v))
        return {};
    QString out = QString::number(v, 'f', std::max(decimals, kCsvDecimals));
    if (out.contains(QLatin1Char('.'))) {
        while (out.endsWith(QLatin1Char('0')))
            out.chop(1);
        if (out.endsWith(QLatin1Char('.')))
            out.chop(1);
    }
    // A small negative such as -0.0001 rounds to "-0.000" and is trimmed to "-0"; the sign would
    // be all that is left of it.
    if (out == QLatin1String("-0"))
        out = QStringLiteral("0");
    // Comes last, because the trimming above looks for a point.
    if (form == CsvForm::Spreadsheet)
        out.replace(QLatin1Char('.'), QLatin1Char(','));
    return out;
}

// Years before zero and numbers that are no date go out as rounded reals in the same form.
QString csvDate(double oleDays, CsvForm form) {
    CivilDateTime c;
    if (!oleToCivil(oleDays, c) || c.year < 0)
        return csvReal(oleDays, kCsvDecimals, form);
    QString out;
    if (form == CsvForm::Spreadsheet) {
        appendDigits(out, c.day, 2);
        out.append(QLatin1Char('.'));
        appendDigits(out, c.month, 2);
        out.append(QLatin1Char('.'));
        appendDigits(out, c.year, 4);
    } else {
        appendIsoDate(out, c);
    }
    // A time of exactly midnight cannot be told from a date without a time, so it is left out.
    if (c.hour || c.minute || c.second)
        appendClock(out, c);
    return out;
}

// Reals lose digits here, so these fields may not read back to the same value; csvField is the one
// for that.
QString csvValue(const base::Value& v, CsvForm form) {
    switch (v.kind()) {
    case base::Value::Kind::Single:
    case base::Value::Kind::Double:
        return csvReal(v.real(), kCsvDecimals, form);
    case base::Value::Kind::DateTime:
        return csvDate(v.real(), form);
    case base::Value::Kind::Currency:
    case base::Value::Kind::Decimal: {
        // Currency and decimal values keep all their digits in both forms; only the decimal point
        // is changed.
        QString out = csvField(v);
        if (form == CsvForm::Spreadsheet)
            out.replace(QLatin1Char('.'), QLatin1Char(','));
        return out;
    }
    // Text lands here and gets its quotes and apostrophe from csvField, the same in both forms.
    default:
        return csvField(v);
    }
}

} // namespace korax::text
