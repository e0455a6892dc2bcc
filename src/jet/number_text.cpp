#include "jet/number_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace korax::db {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// The text as Latin-1 bytes for from_chars; anything beyond Latin-1 cannot be part of a number
// and ends it, so it becomes a byte that no number contains.
QByteArray numberBytes(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text)
        out.append(c.unicode() < 0x80 ? char(c.unicode()) : '\x7f');
    return out;
}

// Parses a number at the start of bytes; from_chars takes no leading "+", the engine does.
const char* parseAt(const char* first, const char* last, double& out) {
    const bool plus = first != last && *first == '+';
    const char* start = plus ? first + 1 : first;
    if (plus && start != last && (*start == '-' || *start == '+'))
        return first; // "+-1" is no number
    const auto [end, ec] = std::from_chars(start, last, out, std::chars_format::general);
    // from_chars reads "inf" and "nan" too, which are no numbers to the engine.
    if (ec != std::errc() || !std::isfinite(out))
        return first;
    return end;
}

} // namespace

std::optional<double> parseNumber(QStringView text) {
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray bytes = numberBytes(text);
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    double value = 0.0;
    if (parseAt(first, last, value) != last)
        return std::nullopt;
    return value;
}

double leadingNumber(QStringView text) {
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.mid(1);
    const QByteArray bytes = numberBytes(text);
    const char* first = bytes.constData();
    double value = 0.0;
    if (parseAt(first, first + bytes.size(), value) == first)
        return 0.0;
    return value;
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

} // namespace korax::db
