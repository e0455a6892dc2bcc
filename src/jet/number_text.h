#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace korax::db {

// Numbers read from and written as text the way the engine and the window do, independent of
// the process locale: "." is always the decimal point.

// The whole text as a number; blanks before and after are allowed, as the engine allows them
// when it compares a number column with a text. Empty when the text is no finite number.
std::optional<double> parseNumber(QStringView text);

// The number at the start of the text, as the window reads a typed threshold: leading blanks
// skipped, then the longest prefix that forms a number; 0 when there is none ("8abc" is 8,
// "8,5" is 8, "" is 0).
double leadingNumber(QStringView text);

// The plain digits of a number as the engine compares them with a text: no blank, no
// exponent for ordinary magnitudes, the shortest form that reads back exactly (17 -> "17",
// 2.5 -> "2.5", -0.0 -> "0").
QString plainNumberText(double value);
QString plainNumberText(qint64 value);

} // namespace korax::db
