#pragma once

#include "base/value.h"

#include <QString>
#include <QVector>

namespace korax::db {
class DataSource;
}

namespace korax::race {

struct RaceFile;

// One row of zeittab, the values as stored.
struct LapRow {
    base::Value durchgang;
    base::Value laufNr;
    base::Value spurNr;
    base::Value runde;
    base::Value rundenZeit;
    base::Value chaosrunde;
};

// Every lap of the race in stored order (the order in which the race program added them).
QVector<LapRow> raceLaps(db::DataSource& dataKorax, const base::Value& raceKey);

// A lap with the driver of its stint.
struct DrivenLap {
    LapRow lap;
    QString fahrer;
};

// Every lap of the race ordered by heat, run, lane and lap, each taken as a number (schema
// version 1 keeps them as texts), laps of equal keys in stored order; the driver of each stint
// through GetFahrer on dataKorax1, once per stint.
QVector<DrivenLap> lapsInOrder(RaceFile& file, const base::Value& raceKey);

// A key column's value as it orders laps and places: its number (race::keyNumber), Null below
// every number.
double keyOrder(const base::Value& v);

} // namespace korax::race
