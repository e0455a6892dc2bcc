#pragma once

#include "stats/archive.h"
#include "stats/lap_rules.h"
#include "stats/season_rules.h"

#include <QString>
#include <QVector>
#include <optional>
#include <vector>

namespace korax::db {
class DataSource;
}

namespace korax::stats {

// A driver's result in one race of the standings.
struct StandingsResult {
    int race = -1;            // index into Archive::races()
    std::optional<int> place; // none when Null
    int points = 0;
    bool dropped = false; // one of the driver's worst results, which do not count
};

struct StandingsRow {
    int place = 0;   // 1 for the leader; equal for a complete tie
    int driver = -1; // index into Archive::drivers()
    int points = 0;  // of the results that count
    int races = 0;   // results in the season's races
    int wins = 0;
    std::optional<int> bestPlace;
    QVector<int> placeCounts;         // placeCounts[p - 1]: results with place p
    std::optional<double> bestLap;    // the fastest clean lap in the season's races
    QVector<StandingsResult> perRace; // in date order
};

struct Standings {
    int year = 0;
    QVector<int> races; // the season's counted races, in date order
    QVector<StandingsRow> rows;
};

// The standings of the year: the finished races of that calendar year whose type is counted,
// scored by place from the points table (places beyond it and Null places score 0). Of the M
// races each driver's best max(M - drop, 0) results count: a race not driven is a 0 and
// dropped first, then the worst results (the earlier of equal ones). Ordered by points, then
// more wins, more second places and so on, then the faster best clean lap of the season; a
// tie in all of them shares the place (listed by name, the next place skipping as many).
// Walks the laps of the season's races once, for the best laps.
Standings standings(const Archive& archive, db::DataSource& source, int year, const SeasonRules& season,
                    const LapRules& rules);
// The same from the lap figures of the season's races.
class LapFigures;
Standings standings(const Archive& archive, const LapFigures& laps, int year, const SeasonRules& season);
// The season's counted races (marks by index into Archive::races()).
std::vector<char> racesOfSeason(const Archive& archive, int year, const SeasonRules& season);

// The years that have races, oldest first.
QVector<int> seasons(const Archive& archive);

} // namespace korax::stats
