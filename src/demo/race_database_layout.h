#pragma once

#include "jetwrite/jet_writer.h"

#include <QString>
#include <QVector>
#include <vector>

namespace korax::demo {

// The five tables of a race database as the race program creates them, for the files that we
// write ourselves (generated demo and benchmark databases, test fixtures). Schema version 2
// types every key column (RennenID, Durchgang, LaufNr, SpurNr) as long integer; version 1
// makes them text columns that hold the blank-prefixed form (" 17"), except ID of rennen,
// which is a long integer in both.
struct RaceTableLayout {
    QString name;
    QVector<jetwrite::JetColumnSpec> columns;
};

// rennen, ergebnis, fahrerlaufergtab, zeittab, tblbahndaten, in that order. rennen has the
// columns ID, Name, Datum, Uhrzeit, BahnName, RennTyp, VorgabeDauer, Vorgabe, RennModus;
// Datum and Uhrzeit are texts ("24.12.2018", "14:30"); tblbahndaten has name, then
// BestZeitSpur1..8, BestZeitDatumSpur1..8, BestZeitFahrerSpur1..8 and BestZeitAutoSpur1..8.
// Throws DbError for a version other than 1 or 2.
std::vector<RaceTableLayout> raceDatabaseLayout(int schemaVersion);

} // namespace korax::demo
