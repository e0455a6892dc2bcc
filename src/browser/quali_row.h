#pragma once

#include <QString>

namespace korax::browser {

struct RaceDetail;

// What the qualification editor opens with: the texts of the selected row of the result
// lists, each the empty text when no row is selected.
struct QualiRow {
    QString name;    // lbErgebnis(1): "- " and the driver
    QString qPos;    // lbErgebnis(9): qualiplazierung
    QString id;      // lbErgebnis(8): id of the result row
    QString qZeit;   // lbErgebnis(7): qualizeit as the list shows it
    QString qRunden; // lbErgebnis(10): qualirunden
};

// The row of the detail view's result lists; all texts empty for -1 or a row it does not have.
QualiRow qualiRowOf(const RaceDetail& view, int row);

} // namespace korax::browser
