/*
 * Writes one CSS rule per lane with a usable colour, choosing dark or white text by the
 * background's brightness.
 */
#include "browser/lane_colours.h"
#include "web/api_json.h"
#include "web/pages.h"

namespace korax::web {

QByteArray laneColoursCss(const std::array<QString, 8>& farben) {
    QByteArray css;
    for (int lane = 1; lane <= 8; ++lane) {
        const QString colour = laneColour(farben, lane);
        if (colour.isEmpty())
            continue;
        // The window's colour value holds red in its low byte.
        const int v = *browser::colourValueFromText(colour);
        const int r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
        // Weighted brightness, 0 to 255000: yellow #FFFF00 gives 225930 and dark text, red #FF0000
        // gives 76245 and white.
        const bool light = 299 * r + 587 * g + 114 * b > 140000;
        css += ".spur" + QByteArray::number(lane) + "{background:" + colour.toLatin1() +
               ";color:" + (light ? "#111" : "#fff") + "}\n";
    }
    return css;
}

} // namespace korax::web
