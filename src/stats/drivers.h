#pragma once

#include "base/value.h"
#include "stats/archive.h"
#include "stats/lap_rules.h"

#include <QString>
#include <QVector>
#include <optional>

namespace korax::db {
class DataSource;
}

namespace korax::stats {

// A driver of the driver list: every race he or she has a result or a stint in.
struct DriverSummary {
    QString name;
    int races = 0;
    int wins = 0;                      // results with place 1
    int podiums = 0;                   // results with place 1 to 3
    int firstRace = -1, lastRace = -1; // indexes into Archive::races(), oldest and newest
};

// Every driver, by name in the engine's text order. Needs no lap.
QVector<DriverSummary> driverList(const Archive& archive);

// One race of a driver.
struct DriverRace {
    int race = -1;
    std::optional<int> place; // the result's place; none without result or with a Null place
    base::Value laps;         // the result's endrunden and endzeit as read; Null without result
    base::Value time;
    int cleanLaps = 0;
    // Population standard deviation of the driver's clean laps in the race and its percentage
    // of their mean; none without clean laps.
    std::optional<double> deviation, deviationPercent;
    // Mean over the driver's stints of (the stint's median clean lap / the median clean lap of
    // all drivers on that lane in that race - 1), in percent: below 0 is faster than the field.
    // None when no stint has clean laps.
    std::optional<double> laneAdjustedPace;
    std::optional<TimedLap> bestLap; // the driver's fastest clean lap of the race
};

// The fastest clean lap of a driver on a track and lane; ties go to the earlier lap.
struct PersonalBest {
    int track = -1; // index into Archive::tracks()
    int lane = 0;
    TimedLap lap;
};

struct DriverPage {
    QString name;
    QVector<DriverRace> races;           // in date order
    QVector<PersonalBest> personalBests; // by track name (engine's text order), then lane
};

class LapFigures;

// The page of the driver (index into Archive::drivers()): his or her laps are the laps of the
// stints whose driver he or she is. `figures` must hold the driver's races.
DriverPage driverPage(const Archive& archive, const LapFigures& figures, int driver);
// The same, walking the laps of the driver's races once.
DriverPage driverPage(const Archive& archive, db::DataSource& source, int driver, const LapRules& rules);

} // namespace korax::stats
