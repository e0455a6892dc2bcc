/*
 * Builds the lane list's entries and converts colours between #RRGGBB text and the window system's
 * number, in which red is the lowest byte. The two conversions undo each other for a six-digit
 * colour.
 */
#include "browser/lane_colours.h"

#include <cctype>

namespace korax::browser {

QStringList FarbLBFuellen(const LaneColours& farben) {
    QStringList entries;
    entries.reserve(int(farben.size()));
    for (std::size_t n = 0; n < farben.size(); ++n)
        entries.push_back(farben[n] + QStringLiteral(";Spur") + QString::number(n + 1));
    return entries;
}

// Looks only at characters 2 to 7, so a whole list entry such as "#FF8000;Spur1" can be passed in.
std::optional<int> colourValueFromText(QStringView text) {
    if (text.size() < 7)
        return std::nullopt;
    int parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // Two hexadecimal digits each; QStringView::toInt would also take a sign or blanks.
        const QStringView digits = text.mid(1 + 2 * i, 2);
        // toLatin1() gives 0 for a character outside Latin-1, which is no hex digit and so is
        // rejected.
        for (QChar c : digits)
            if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())))
                return std::nullopt;
        parts[i] = digits.toInt(&ok, 16);
        if (!ok)
            return std::nullopt;
    }
    // "#FF8000" gives 255 + 256 * 128 + 0 = 33023.
    return parts[0] + 256 * parts[1] + 65536 * parts[2];
}

QString colourTextFromValue(int colourValue) {
    // Zero padding keeps the byte positions fixed: 33023 is 80FF, padded to 0080FF, and comes out
    // as #FF8000.
    const QString bgr =
        QString::number(colourValue & 0xFFFFFF, 16).toUpper().rightJustified(6, QLatin1Char('0'));
    return QLatin1Char('#') + bgr.mid(4, 2) + bgr.mid(2, 2) + bgr.mid(0, 2);
}

} // namespace korax::browser
