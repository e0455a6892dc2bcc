#pragma once

#include "base/value.h"
#include "browser/race_detail.h"
#include "session/parameters.h"
#include "session/report_switches.h"

#include <QChar>
#include <QString>
#include <array>
#include <optional>

namespace korax::report {

// Everything the report reads from the window at the moment of the click, taken over as plain
// values so that the window and the command line feed the very same writer.
struct ReportInputs {
    QString ausgabePfad; // output folder as typed

    // Variables of the main window, set by the detail view of the selected race.
    QString rennName;
    QString datumZeit;
    base::Value rennID;

    // Item data of the selected entry of lbRennen; none when no race is selected.
    std::optional<qint32> raceId;
    int koraxVers = 2;

    // Captions of the labels Strecke, Typ, Modus and Zeit.
    QString strecke;
    QString typ;
    QString modus;
    QString zeit;

    // chkAusgabe(0) ... chkAusgabe(8), indexed by chk::Index: 0 unchecked, 1 checked, 2 grayed.
    std::array<int, 9> chkAusgabe{};

    QString txtMinZeit;
    QString txtSpuren;
    QString txtAnomalie;

    // Farbe1 ... Farbe8, #RRGGBB.
    std::array<QString, 8> farben;

    // The user's regional decimal separator.
    QChar decimalSeparator = QLatin1Char('.');

    // The variables and captions that the detail view of the selected race set.
    void takeRaceFields(const browser::RaceDetail& d) {
        rennName = d.rennName;
        datumZeit = d.datumZeit;
        rennID = d.rennID;
        strecke = d.strecke;
        typ = d.typ;
        modus = d.modus;
        zeit = d.zeit;
    }
};

// The inputs as the window gathers them at the click, the parameters in place of its controls:
// the race fields of the detail view d of the selected race.
inline ReportInputs reportInputs(const session::Parameters& p, const browser::RaceDetail& d,
                                 std::optional<qint32> raceId, int koraxVers, QChar decimalSeparator) {
    ReportInputs in;
    in.takeRaceFields(d);
    in.ausgabePfad = p.ordner;
    in.raceId = raceId;
    in.koraxVers = koraxVers;
    in.chkAusgabe = p.chk;
    in.txtMinZeit = p.minZeit;
    in.txtSpuren = p.spuren;
    in.txtAnomalie = p.anomalie;
    in.farben = p.farbe;
    in.decimalSeparator = decimalSeparator;
    return in;
}

} // namespace korax::report
