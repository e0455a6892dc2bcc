#pragma once

#include "jet/value.h"

#include <QString>
#include <QStringList>
#include <array>

namespace korax::db {
class DataSource;
}

namespace korax::browser {

// What lbRennen_FelderFuellen shows for the selected race. One object lives as long as the
// window: the labels and variables keep what an earlier race set where the new race row has
// no value, exactly as the window's labels do.
struct RaceDetail {
    // lbRennInfo(0) and lbRennInfo(1): column names and "- " + value.
    std::array<QStringList, 2> lbRennInfo;
    // lbErgebnis(0) ... lbErgebnis(10), one row per result, same index in every list.
    std::array<QStringList, 11> lbErgebnis;
    // List2: the ten fastest laps of every lane.
    QStringList list2;

    // Label captions; the design captions until a race sets them.
    QString strecke = QStringLiteral("Strecke");
    QString typ = QStringLiteral("Typ");
    QString zeit = QStringLiteral("Zeit");
    QString modus = QStringLiteral("Modus");
    QString rStart = QStringLiteral("Rennstart");

    // Variables of the main window that the report and the lap file take over.
    QString rennName;
    QString datumZeit;
    db::Value rennID;
};

struct DetailInputs {
    qint32 raceId = 0; // item data of the selected entry of lbRennen
    int koraxVers = 2; // schema version
    QString txtSpuren; // lane count text
    QChar decimalSeparator = QLatin1Char('.');
};

// lbRennen_FelderFuellen: empties the lists and fills the view for the race; lap lookups go
// through dataKorax1 (GetFahrer), everything else through dataKorax.
void lbRennen_FelderFuellen(RaceDetail& view, const DetailInputs& in, db::DataSource& dataKorax,
                            db::DataSource& dataKorax1);

// The race row's part of that fill alone: lbRennInfo and the labels and variables that the
// report and the lap file take from the view; the results and the fastest laps stay as they
// were. For a command that writes a file and shows nothing.
void fillRaceFields(RaceDetail& view, const DetailInputs& in, db::DataSource& dataKorax);

} // namespace korax::browser
