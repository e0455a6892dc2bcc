#include "base/typed_text.h"

#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace korax::base {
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
    if (s.front() == '+')
        s.erase(0, 1);
    if (s.empty() || s.front() == '+')
        return std::nullopt;
    qint64 value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

} // namespace korax::base
