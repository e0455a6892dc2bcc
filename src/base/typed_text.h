#pragma once

#include <QChar>
#include <QStringView>
#include <optional>

namespace korax::base {

// Typed texts as the engine would turn them into a column's type. Blanks around the number
// are ignored; no thousands separators, no exponent.

// A real number: optional sign, digits, at most one decimal separator, which may be the
// user's one or "." ("12,5" and "12.5" under a comma locale). nullopt when it is none.
std::optional<double> readRealText(QStringView text, QChar decimalSeparator);

// A whole number: optional sign and digits. nullopt when it is none or beyond 64 bits.
std::optional<qint64> readWholeText(QStringView text);

} // namespace korax::base
