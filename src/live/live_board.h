#pragma once

#include "base/value.h"
#include "browser/race_list.h"
#include "race/lap_rows.h"

#include <QString>
#include <QVector>
#include <optional>

namespace korax::race {
struct RaceFile;
}

namespace korax::live {

// One lane of the run being driven.
struct LaneState {
    int lane = 0;
    QString fahrer;      // the driver of the lane's stint in this run
    qint64 laps = 0;     // lap rows so far
    base::Value lastLap; // time of the lap with the highest number
    base::Value bestLap; // fastest time above 0, as the fastest-lap lists take them
    qint64 gap = 0;      // laps behind the lane with the most laps
};

// A driver's race so far: every lap row of the driver's stints in the race.
struct Standing {
    QString fahrer;
    qint64 laps = 0;
    double time = 0; // the sum of the lap times
};

// The board of the newest race: its current run (the highest run of the highest heat that has
// laps), lane by lane, its fastest lap, and the standings of the race so far, ordered by laps
// (most first), then time (least first), then name.
struct LiveBoard {
    std::optional<browser::RaceRow> race; // none without races
    base::Value heat;                     // of the current run; Null before the first lap
    base::Value run;
    QVector<LaneState> lanes;
    std::optional<race::DrivenLap> raceBest;
    QVector<Standing> standings;
};

// The board as the file holds it now; the race list on dataKorax, lookups on dataKorax1.
LiveBoard liveBoard(race::RaceFile& file);

// The board of the given race (its row as the race list gave it).
LiveBoard raceBoard(const browser::RaceRow& race, race::RaceFile& file);

} // namespace korax::live
