/*
 * Builds the driver list and the page of a single driver from the archive's stints and results.
 * Both collect races in a map keyed by race index, so that a race known from a stint as well as a
 * result appears once and the races come out by ascending index. The list is done without laps.
 * The page takes lap figures made beforehand, or first reads the laps of that driver's races and
 * then goes the same way.
 */
#include "stats/drivers.h"

#include "base/collation.h"
#include "stats/clean_laps.h"
#include "stats/lap_figures.h"

#include <algorithm>
#include <map>

namespace korax::stats {

QVector<DriverSummary> driverList(const Archive& archive) {
    const auto& drivers = archive.drivers();
    // Per driver the races he or she drove in (by a result or a stint) and the best place of each.
    std::vector<std::map<int, std::optional<int>>> races(std::size_t(drivers.size()));
    // Stints only register the race and leave its place empty; the loop over the results must come
    // second, as it overwrites that place.
    for (const Stint& s : archive.stints())
        if (s.driver >= 0 && s.race >= 0)
            races[std::size_t(s.driver)].try_emplace(s.race);
    for (const Result& r : archive.results())
        if (r.counts)
            races[std::size_t(r.driver)][r.race] = r.place;
    QVector<DriverSummary> out;
    out.reserve(drivers.size());
    for (qsizetype d = 0; d < drivers.size(); ++d) {
        DriverSummary s;
        s.name = drivers[d].name;
        const auto& mine = races[std::size_t(d)];
        s.races = int(mine.size());
        for (const auto& [race, place] : mine) {
            // An empty place compares unequal to 1, so a race without a place adds to neither
            // count. A place of 2 adds to the podiums only.
            s.wins += place == 1;
            s.podiums += place && *place >= 1 && *place <= 3;
        }
        // An empty map has no first or last key; such a driver keeps -1 for both.
        if (!mine.empty()) {
            s.firstRace = mine.begin()->first;
            s.lastRace = mine.rbegin()->first;
        }
        out.push_back(std::move(s));
    }
    std::stable_sort(out.begin(), out.end(), [](const DriverSummary& a, const DriverSummary& b) {
        return base::collate(a.name, b.name) < 0;
    });
    return out;
}

DriverPage driverPage(const Archive& archive, db::DataSource& source, int driver, const LapRules& rules) {
    return driverPage(
        archive,
        LapFigures::of(archive, CleanLaps::read(archive, source, rules, racesOfDriver(archive, driver))),
        driver);
}

DriverPage driverPage(const Archive& archive, const LapFigures& figures, int driver) {
    DriverPage page;
    page.name = archive.drivers()[driver].name;

    // The driver's races, each with its best placed result.
    std::map<int, const Result*> races;
    // A null pointer marks a race that was driven without a counting result: it still gets a row,
    // with the result's fields left at their defaults.
    for (const Stint& s : archive.stints())
        if (s.driver == driver && s.race >= 0)
            races.try_emplace(s.race, nullptr);
    for (const Result& r : archive.results())
        if (r.counts && r.driver == driver)
            races[r.race] = &r;

    std::map<std::pair<int, int>, TimedLap> bestByTrackLane;
    for (const auto& [race, result] : races) {
        DriverRace r;
        r.race = race;
        if (result) {
            r.place = result->place;
            r.laps = result->laps;
            r.time = result->time;
        }
        // Without a clean lap in the race there are no figures, and the optional fields stay empty
        // instead of showing 0.
        if (const DriverRaceLaps* f = figures.of(race, driver)) {
            r.cleanLaps = f->cleanLaps;
            r.deviation = f->deviation;
            r.deviationPercent = f->deviationPercent;
            r.laneAdjustedPace = f->laneAdjustedPace;
            r.bestLap = f->bestLap;
            // A race without a track keeps its lap figures in the row above but has no key for a
            // personal best.
            if (const int track = archive.races()[race].track; track >= 0)
                for (const auto& [lane, best] : f->bestOfLane)
                    keepBetter(archive, bestByTrackLane, std::pair{track, lane}, best);
        }
        page.races.push_back(std::move(r));
    }
    for (const auto& [trackLane, best] : bestByTrackLane)
        page.personalBests.push_back({trackLane.first, trackLane.second, best});
    const auto& tracks = archive.tracks();
    std::stable_sort(page.personalBests.begin(), page.personalBests.end(),
                     [&](const PersonalBest& a, const PersonalBest& b) {
                         if (a.track != b.track)
                             return base::collate(tracks[a.track].name, tracks[b.track].name) < 0;
                         return a.lane < b.lane;
                     });
    return page;
}

} // namespace korax::stats
