#include "base/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace korax::base {

namespace {

bool isBlank(QChar c, NumberReading::Blanks blanks) {
    if (blanks == NumberReading::Blanks::AnyWhitespace)
        return c.isSpace();
    return c == u' ' || c == u'\t';
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The number that starts at text[from]: where it ends (from when there is none) and its value,
// if a double holds it.
struct Scanned {
    qsizetype end = 0;
    std::optional<double> value;
};

Scanned scanNumber(QStringView text, qsizetype from, const NumberReading& how) {
    // The characters of the number as from_chars reads them: no "+", "." for the point.
    char small[64];
    std::string large;
    qsizetype n = 0;
    auto put = [&](char c) {
        if (n < qsizetype(sizeof small))
            small[n] = c;
        else if (n == qsizetype(sizeof small))
            large.assign(small, sizeof small).push_back(c);
        else
            large.push_back(c);
        ++n;
    };
    const auto isPoint = [&](QChar c) {
        return c == u'.' || (!how.otherPoint.isNull() && c == how.otherPoint);
    };

    qsizetype i = from;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            put('-');
        ++i;
    }
    int digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i])) {
            put(char(text[i].unicode()));
            ++digits;
        } else if (isPoint(text[i]) && !point) {
            put('.');
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return {from, std::nullopt};
    // An exponent counts only with its digits: "1e" and "1e+" are the number 1 followed by text.
    if (how.exponent && i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        if (j < text.size() && isDigit(text[j])) {
            put('e');
            for (qsizetype k = i + 1; k < j; ++k)
                put(char(text[k].unicode()));
            for (i = j; i < text.size() && isDigit(text[i]); ++i)
                put(char(text[i].unicode()));
        }
    }
    const char* first = n <= qsizetype(sizeof small) ? small : large.data();
    double value = 0.0;
    const auto [end, ec] = std::from_chars(first, first + n, value, std::chars_format::general);
    if (ec != std::errc() || end != first + n || !std::isfinite(value))
        return {i, std::nullopt};
    return {i, value};
}

qsizetype skipBlanks(QStringView text, qsizetype i, NumberReading::Blanks blanks) {
    while (i < text.size() && isBlank(text[i], blanks))
        ++i;
    return i;
}

} // namespace

std::optional<double> readNumber(QStringView text, NumberReading how) {
    const Scanned s = scanNumber(text, skipBlanks(text, 0, how.blanks), how);
    if (!s.value || skipBlanks(text, s.end, how.blanks) != text.size())
        return std::nullopt;
    return s.value;
}

std::optional<double> readLeadingNumber(QStringView text, NumberReading how) {
    return scanNumber(text, skipBlanks(text, 0, how.blanks), how).value;
}

std::optional<double> parseNumber(QStringView text) {
    return readNumber(text);
}

double leadingNumber(QStringView text) {
    return readLeadingNumber(text).value_or(0.0);
}

QString plainNumberText(double value) {
    if (value == 0.0)
        return QStringLiteral("0");
    if (std::isnan(value))
        return QString();
    std::array<char, 64> buf{};
    // Fixed notation keeps whole numbers as plain digits ("1e+20" would not match a text the
    // race program wrote); the shortest general form is used only beyond that range.
    const double magnitude = std::fabs(value);
    const auto format =
        magnitude >= 1e-6 && magnitude < 1e21 ? std::chars_format::fixed : std::chars_format::general;
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, format);
    if (ec != std::errc())
        return QString();
    return QString::fromLatin1(buf.data(), end - buf.data());
}

QString plainNumberText(qint64 value) {
    std::array<char, 24> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return ec == std::errc() ? QString::fromLatin1(buf.data(), end - buf.data()) : QString();
}

} // namespace korax::base
