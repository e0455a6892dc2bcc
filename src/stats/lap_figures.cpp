/*
 * Turns the clean laps of stints into figures per race and driver, and looks them up again. Stints
 * with clean laps are first grouped by race; workers then take the races one by one and gather
 * each race's stints by driver. The list of a race is kept in ascending driver order, whether it
 * is computed here or put in place from elsewhere, because the lookup is a binary search.
 */
#include "stats/lap_figures.h"

#include "base/worker_count.h"
#include "stats/clean_laps.h"
#include "stats/sample_figures.h"

#include <algorithm>
#include <atomic>
#include <map>

namespace korax::stats {

namespace {

// A driver's figures in one race while its stints come in, in stored order.
struct Gathering {
    Spread spread;
    Spread pace; // of the stints' ratios against the field
    std::map<int, TimedLap> bestOfLane;
};

std::vector<DriverRaceLaps> figuresOfRace(const Archive& archive, const CleanLaps& laps, int race,
                                          const std::vector<int>& stints) {
    std::map<int, Gathering> byDriver;
    for (int i : stints) {
        const Stint& s = archive.stints()[i];
        const StintCleanLaps& own = laps.of(i);
        // A driver gets an entry only together with a first best lap, so bestOfLane is never empty
        // when bestOfLanes reads it below.
        if (s.driver < 0 || !own.best)
            continue;
        Gathering& g = byDriver[s.driver];
        for (double t : own.times)
            g.spread.add(t);
        // Each stint weighs the same, however many laps it has. Stint medians of 10.2 and 9.9
        // against field medians of 10.0 give +2 and -1 percent, and so a pace of +0.5.
        g.pace.add(percentAbove(own.median, laps.fieldMedian(race, s.lane).value_or(0)));
        keepBetter(archive, g.bestOfLane, s.lane, *own.best);
    }
    std::vector<DriverRaceLaps> out;
    out.reserve(byDriver.size());
    for (const auto& [driver, g] : byDriver) {
        DriverRaceLaps f;
        f.driver = driver;
        f.cleanLaps = int(g.spread.count());
        f.deviation = g.spread.deviation();
        f.deviationPercent = g.spread.deviationPercent();
        f.laneAdjustedPace = g.pace.mean();
        f.bestOfLane.assign(g.bestOfLane.begin(), g.bestOfLane.end());
        f.bestLap = bestOfLanes(archive, f.bestOfLane);
        out.push_back(std::move(f));
    }
    return out;
}

} // namespace

// The list must not be empty, since the search starts from its first entry.
TimedLap bestOfLanes(const Archive& archive, const std::vector<std::pair<int, TimedLap>>& bestOfLane) {
    TimedLap best = bestOfLane.front().second;
    for (const auto& [lane, lap] : bestOfLane)
        if (archive.better(lap, best))
            best = lap;
    return best;
}

LapFigures LapFigures::of(const Archive& archive, const CleanLaps& laps) {
    LapFigures out(archive);
    std::vector<std::vector<int>> stintsOfRace(out.races_.size());
    const auto& stints = archive.stints();
    for (qsizetype i = 0; i < stints.size(); ++i)
        if (stints[i].race >= 0 && laps.of(int(i)).best)
            stintsOfRace[std::size_t(stints[i].race)].push_back(int(i));
    // The shared counter hands each race index to exactly one worker. Each worker writes only the
    // element of its own race, and the vector is not resized meanwhile, so no lock is needed. The
    // lambda refers to local variables, so runWorkers must not return before the last worker is
    // done.
    std::atomic<std::size_t> next{0};
    base::runWorkers(base::workersFor(out.races_.size(), 16, 8), [&](std::size_t) {
        for (std::size_t r = next++; r < out.races_.size(); r = next++)
            if (!stintsOfRace[r].empty())
                out.races_[r] = figuresOfRace(archive, laps, int(r), stintsOfRace[r]);
    });
    return out;
}

// The pointer leads into races_ and is valid only until setRace replaces that race's list or the
// object goes away.
const DriverRaceLaps* LapFigures::of(int race, int driver) const noexcept {
    const std::vector<DriverRaceLaps>& figures = ofRace(race);
    const auto it = std::lower_bound(figures.begin(), figures.end(), driver,
                                     [](const DriverRaceLaps& f, int d) { return f.driver < d; });
    return it != figures.end() && it->driver == driver ? &*it : nullptr;
}

void LapFigures::setRace(int race, std::vector<DriverRaceLaps> figures) {
    std::sort(figures.begin(), figures.end(),
              [](const DriverRaceLaps& a, const DriverRaceLaps& b) { return a.driver < b.driver; });
    // Unlike ofRace, which answers an unknown race with an empty list, at() throws
    // std::out_of_range.
    races_.at(std::size_t(race)) = std::move(figures);
}

} // namespace korax::stats
