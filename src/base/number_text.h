#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace korax::base {

// Numbers read from and written as text the way the engine and the window do, independent of
// the process locale: "." is always the decimal point.

// How a text is read as a number. One scanner serves the engine, the window and the report: a
// number is an optional sign, digits with at most one decimal point (one digit at least) and,
// where the reader takes one, an exponent ("e" or "E", an optional sign, digits). The readers
// differ only in these points, each named where it is chosen.
struct NumberReading {
    enum class Blanks : std::uint8_t {
        SpaceAndTab,   // the engine's comparisons, the typed thresholds and checks
        AnyWhitespace, // a text as Qt trims it: also line breaks and other spaces
    };
    Blanks blanks = Blanks::SpaceAndTab; // what may stand before (and after) the number
    bool exponent = true;
    QChar otherPoint; // a character taken as the decimal point besides "." (the user's one)
};

// The whole text as a number, blanks around it allowed. Empty when it is none or beyond a double.
std::optional<double> readNumber(QStringView text, NumberReading how = {});

// The number at the start of the text, after its blanks: the longest prefix that forms one.
// Empty when none does or it is beyond a double.
std::optional<double> readLeadingNumber(QStringView text, NumberReading how = {});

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

} // namespace korax::base
