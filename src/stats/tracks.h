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

// A track of the track list: the races run on it, from the races and stints alone.
struct TrackSummary {
    QString name;
    int races = 0;
    int lanes = 0;                     // lane numbers that a stint of its races was driven on
    int firstRace = -1, lastRace = -1; // indexes into Archive::races(), oldest and newest
};

// Every track that a race was run on, by name in the engine's text order. Needs no lap and no
// stored record.
QVector<TrackSummary> trackList(const Archive& archive);

// The record of a lane as tblbahndaten stores it, the values as read.
struct StoredRecord {
    base::Value time, date, driver, car;
    bool any() const { return !time.isNull() || !date.isNull() || !driver.isNull() || !car.isNull(); }
};

struct TrackLane {
    int lane = 0;
    std::optional<StoredRecord> storedRecord; // none where the track has no row or no record there
    std::optional<TimedLap> fastestCleanLap;  // ties go to the earlier lap
    // The stored time and the fastest clean lap differ (or only one of them is there).
    bool recordDiffers = false;
    int cleanLaps = 0;
    std::optional<double> median;      // of every clean lap on the lane
    std::optional<double> biasPercent; // the lane's median against the median over all lanes
    QVector<TimedLap> history;         // per race that lowered the record: its best lap, by date
};

struct TrackPage {
    QString name;
    int races = 0;
    int cleanLaps = 0;
    std::optional<double> median; // of every clean lap on every lane
    QVector<TrackLane> lanes;     // lanes with a stored record or with clean laps, by number
};

// The page of the track (index into Archive::tracks()): its stored records (tblbahndaten,
// matched by name as the engine compares texts, one query) beside what its laps show (one walk
// over the laps of its races).
TrackPage trackPage(const Archive& archive, db::DataSource& source, int track, const LapRules& rules);
// The same from clean laps read before, which must hold the track's races.
class CleanLaps;
TrackPage trackPage(const Archive& archive, const CleanLaps& laps, db::DataSource& source, int track);

} // namespace korax::stats
