#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace korax::browser {

// The eight lane colours Farbe1 ... Farbe8 as #RRGGBB texts.
using LaneColours = std::array<QString, 8>;

// The entries of List1: the colour text of lane n followed by ";Spur" and n.
QStringList FarbLBFuellen(const LaneColours& farben);

// The window system's colour value (red + 256 * green + 65536 * blue) of a list entry or a
// colour text: characters 2-3, 4-5 and 6-7 as hexadecimal red, green and blue. A text that is
// not of that form gives no value.
std::optional<int> colourValueFromText(QStringView text);

// The colour text that a colour chosen in the dialog gives: c written as six upper-case
// hexadecimal digits BBGGRR, turned round to #RRGGBB.
QString colourTextFromValue(int colourValue);

} // namespace korax::browser
