#pragma once

#include "base/value.h"
#include "race/race_fields.h"
#include "session/command_inputs.h"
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
    void takeRaceFields(const race::RaceFields& d) {
        rennName = d.rennName;
        datumZeit = d.datumZeit;
        rennID = d.rennID;
        strecke = d.strecke;
        typ = d.typ;
        modus = d.modus;
        zeit = d.zeit;
    }
};

// The inputs of the command: the parameters in place of the window's controls, the race fields
// of the detail view of the selected race.
inline ReportInputs reportInputs(const session::CommandInputs& c) {
    const session::Parameters& p = c.parameters;
    ReportInputs in;
    in.takeRaceFields(c.race);
    in.ausgabePfad = p.ordner;
    in.raceId = c.raceId;
    in.chkAusgabe = p.chk;
    in.txtMinZeit = p.minZeit;
    in.txtSpuren = p.spuren;
    in.txtAnomalie = p.anomalie;
    in.farben = p.farbe;
    in.decimalSeparator = c.decimalSeparator;
    return in;
}

} // namespace korax::report
