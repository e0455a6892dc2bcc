#pragma once

#include "jet/value.h"
#include "race/stint_lookups.h"

#include <QStringView>
#include <QVector>

namespace korax::race {

struct RaceFile;

// One stint of a race as the stint overview shows it: the row's values as stored and its
// anomalous laps as GetAnomalie counts them.
struct StintRow {
    db::StintKey key;
    db::Value fahrer;
    db::Value autoName;
    db::Value laufergrnd;
    db::Value laufergzeit;
    db::Value bzinrnd;
    db::Value bestzeit;
    qint64 anomalien = 0;
};

// Every stint of the race, ordered by heat, run and lane as the lap file walks them; rows on
// dataKorax, the anomaly counts through dataKorax1 with the threshold text txtAnomalie.
QVector<StintRow> stintRows(RaceFile& file, const db::Value& raceKey, QStringView txtAnomalie);

} // namespace korax::race
