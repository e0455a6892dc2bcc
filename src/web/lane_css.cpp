/*
 * Writes one CSS rule per lane, ".spur1" to ".spur8", with background and matching text colour; a
 * lane without a usable colour gets no rule.
 */
#include "web/api_json.h"
#include "web/pages.h"

namespace korax::web {

QByteArray laneColoursCss(const std::array<QString, 8>& farben) {
    QByteArray css;
    for (int lane = 1; lane <= 8; ++lane) {
        const QString colour = laneColour(farben, lane);
        if (colour.isEmpty())
            continue;
        css += ".spur" + QByteArray::number(lane) + "{background:" + colour.toLatin1() +
               ";color:" + textColourOn(colour).toLatin1() + "}\n";
    }
    return css;
}

} // namespace korax::web
