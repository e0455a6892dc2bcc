#pragma once

#include "base/value.h"
#include "race/stint_lookups.h"

#include <QStringView>
#include <QVector>

namespace korax::race {

struct RaceFile;

// One stint of a race as the stint overview shows it: the row's values as stored and its
// anomalous laps as GetAnomalie counts them.
struct StintRow {
    race::StintKey key;
    base::Value fahrer;
    base::Value autoName;
    base::Value laufergrnd;
    base::Value laufergzeit;
    base::Value bzinrnd;
    base::Value bestzeit;
    qint64 anomalien = 0;
};

// Every stint of the race, ordered by heat, run and lane as the lap file walks them; rows on
// dataKorax, the anomaly counts through dataKorax1 with the threshold text txtAnomalie.
QVector<StintRow> stintRows(RaceFile& file, const base::Value& raceKey, QStringView txtAnomalie);

} // namespace korax::race
