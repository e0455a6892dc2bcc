#pragma once

#include "stats/archive.h"

#include <map>
#include <utility>
#include <vector>

namespace korax::stats {

class CleanLaps;

// What one race's clean laps give one of its drivers: the lap figures of the driver pages and
// the standings. They follow from that race's stints and laps alone, so that they can be kept
// for a race whose rows did not change.
struct DriverRaceLaps {
    int driver = -1; // index into Archive::drivers()
    int cleanLaps = 0;
    // Population standard deviation of the driver's clean laps in the race (stint by stint in
    // stored order) and its percentage of their mean.
    double deviation = 0, deviationPercent = 0;
    // Mean over the driver's stints of (the stint's median clean lap / the median clean lap of
    // all drivers on that lane in that race - 1), in percent.
    double laneAdjustedPace = 0;
    TimedLap bestLap;                                 // the fastest; ties go to the earlier lap
    std::vector<std::pair<int, TimedLap>> bestOfLane; // the same lane by lane, by lane number
};

// Keeps under `key` the better of the lap kept there and `lap` (Archive::better).
template <class Key>
void keepBetter(const Archive& archive, std::map<Key, TimedLap>& kept, const Key& key, const TimedLap& lap) {
    auto [at, added] = kept.try_emplace(key, lap);
    if (!added && archive.better(lap, at->second))
        at->second = lap;
}

// The fastest of the lanes' fastest laps.
TimedLap bestOfLanes(const Archive& archive, const std::vector<std::pair<int, TimedLap>>& bestOfLane);

// The lap figures of every race, race by race: only drivers with a clean lap in a race have
// figures there.
class LapFigures {
public:
    explicit LapFigures(const Archive& archive) : races_(std::size_t(archive.races().size())) {}
    // The figures of the races that `laps` holds (the others have none).
    static LapFigures of(const Archive& archive, const CleanLaps& laps);

    // The figures of a race (index into Archive::races()), by driver index ascending.
    const std::vector<DriverRaceLaps>& ofRace(int race) const noexcept {
        static const std::vector<DriverRaceLaps> none;
        return race >= 0 && std::size_t(race) < races_.size() ? races_[std::size_t(race)] : none;
    }
    // The driver's figures in the race; nullptr without a clean lap there.
    const DriverRaceLaps* of(int race, int driver) const noexcept;

    // Puts figures made elsewhere (kept from an earlier reading of the same rows) in place.
    void setRace(int race, std::vector<DriverRaceLaps> figures);

private:
    std::vector<std::vector<DriverRaceLaps>> races_;
};

} // namespace korax::stats
