#pragma once

#include "jet/value.h"

#include <QString>
#include <QVector>

namespace korax::db {
class DataSource;
}

namespace korax::race {

struct RaceFile;

// One row of zeittab, the values as stored.
struct LapRow {
    db::Value durchgang;
    db::Value laufNr;
    db::Value spurNr;
    db::Value runde;
    db::Value rundenZeit;
    db::Value chaosrunde;
};

// Every lap of the race in stored order (the order in which the race program added them).
QVector<LapRow> raceLaps(db::DataSource& dataKorax, const db::Value& raceKey);

// A lap with the driver of its stint.
struct DrivenLap {
    LapRow lap;
    QString fahrer;
};

// Every lap of the race ordered by heat, run, lane and lap, each taken as a number (schema
// version 1 keeps them as texts), laps of equal keys in stored order; the driver of each stint
// through GetFahrer on dataKorax1, once per stint.
QVector<DrivenLap> lapsInOrder(RaceFile& file, const db::Value& raceKey);

// A key column's value as it orders laps and places: its number (db::keyNumber), Null below
// every number.
double keyOrder(const db::Value& v);

} // namespace korax::race
