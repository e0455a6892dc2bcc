#pragma once

#include "stats/archive.h"
#include "stats/lap_rules.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace korax::db {
class DataSource;
}

namespace korax::stats {

// The clean laps of one stint.
struct StintCleanLaps {
    std::vector<double> times;    // in stored order
    double median = 0;            // of the times; 0 without any
    std::optional<TimedLap> best; // the fastest; ties go to the earlier lap
    std::vector<TimedLap> front;  // the laps that were the fastest so far, in the order driven
};

// The clean laps of some races, stint by stint, from one walk over the lap table: what the
// driver, standings and track pages are computed from. A static export reads it once for
// every page; a server reads it for the races of the page asked for.
class CleanLaps {
public:
    // The laps of the races marked in `races` (indexes into Archive::races()); every race when
    // it is empty. Throws db::DbError as any query does.
    static CleanLaps read(const Archive& archive, db::DataSource& source, const LapRules& rules,
                          std::vector<char> races = {});

    // The stint's clean laps; none for a stint without clean laps or of a race not read.
    const StintCleanLaps& of(int stint) const noexcept {
        static const StintCleanLaps none;
        return stint >= 0 && std::size_t(stint) < stints_.size() ? stints_[std::size_t(stint)] : none;
    }

    // The median clean lap of every driver on the lane in the race (index into
    // Archive::races()); none when nobody drove a clean lap there or the race was not read.
    std::optional<double> fieldMedian(int race, int lane) const;

private:
    std::vector<StintCleanLaps> stints_;                 // by index into Archive::stints()
    std::map<std::pair<int, int>, double> fieldMedians_; // by race and lane
};

// Adds a lap to the laps that were the fastest so far, kept in the order driven: a lap is
// kept when it is faster than every lap driven before it, and drops the later ones it beats.
void keepFastestSoFar(std::vector<TimedLap>& front, const TimedLap& lap, const Archive& archive);

// The races with a stint of the driver, and the races on the track: the races whose laps
// their pages need.
std::vector<char> racesOfDriver(const Archive& archive, int driver);
std::vector<char> racesOfTrack(const Archive& archive, int track);

} // namespace korax::stats
