#pragma once

#include "stats/archive.h"
#include "stats/lap_rules.h"

#include <QString>
#include <QVector>
#include <optional>

namespace korax::db {
class DataSource;
}

namespace korax::stats {

struct RunLap {
    int lap = 0; // lap number
    double time = 0;
    bool chaos = false; // not a No in chaosrunde
    bool clean = false;
};

// One lane of a run: its stint's laps in lap-number order.
struct RunLane {
    int lane = 0;
    int stint = -1;
    QString driver;
    QVector<RunLap> laps;
};

// One run (LaufNr) of one heat (Durchgang) of a race.
struct Run {
    int heat = 0, run = 0;
    QVector<RunLane> lanes; // by lane number
};

// A driver's clean laps of a race, as a box plot draws them.
struct LapBox {
    QString driver;
    int count = 0;
    double min = 0, q1 = 0, median = 0, q3 = 0, max = 0; // quartiles interpolated
    double lowWhisker = 0, highWhisker = 0;              // the extreme laps within 1.5 box lengths
    QVector<double> outliers;                            // the laps beyond the whiskers
};

// Every timed lap of the race, by run and lane: one query for the race's laps.
struct RaceLaps {
    int race = -1;
    QVector<Run> runs;     // by heat, then run
    QVector<LapBox> boxes; // drivers with clean laps, by name in the engine's text order
    std::optional<double> bestCleanLap;
};

RaceLaps raceLaps(const Archive& archive, db::DataSource& source, int race, const LapRules& rules);

// The gap of each lane after lap k: its cumulative time minus the smallest cumulative time
// after lap k among the lanes that drove it. Every timed lap counts, chaos laps too: the gap
// is the distance on the clock. gaps[i][k - 1] belongs to lanes[i] and lap k; a lane's list
// ends with its last lap.
QVector<QVector<double>> runGaps(const Run& run);

// The five figures and whiskers of a sample of clean laps (not empty).
LapBox lapBox(QString driver, std::vector<double> times);

} // namespace korax::stats
