#include "stats/drivers.h"

#include "jet/collation.h"
#include "stats/sample_figures.h"

#include <algorithm>
#include <map>

namespace korax::stats {

QVector<DriverSummary> driverList(const Archive& archive) {
    const auto& drivers = archive.drivers();
    // Per driver the races he or she drove in (by a result or a stint) and the best place of each.
    std::vector<std::map<int, std::optional<int>>> races(std::size_t(drivers.size()));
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
            s.wins += place == 1;
            s.podiums += place && *place >= 1 && *place <= 3;
        }
        if (!mine.empty()) {
            s.firstRace = mine.begin()->first;
            s.lastRace = mine.rbegin()->first;
        }
        out.push_back(std::move(s));
    }
    std::stable_sort(out.begin(), out.end(), [](const DriverSummary& a, const DriverSummary& b) {
        return db::collate(a.name, b.name) < 0;
    });
    return out;
}

DriverPage driverPage(const Archive& archive, db::DataSource& source, int driver, const LapRules& rules) {
    DriverPage page;
    page.name = archive.drivers()[driver].name;
    const auto& stints = archive.stints();

    // The driver's races, each with its best placed result.
    std::map<int, const Result*> races;
    for (const Stint& s : stints)
        if (s.driver == driver && s.race >= 0)
            races.try_emplace(s.race, nullptr);
    for (const Result& r : archive.results())
        if (r.counts && r.driver == driver)
            races[r.race] = &r;
    std::vector<char> wanted(std::size_t(archive.races().size()), 0);
    for (const auto& entry : races)
        wanted[std::size_t(entry.first)] = 1;

    // One walk over the laps of those races: the driver's clean laps by stint, and every
    // driver's clean laps by race and lane, for the field's medians.
    std::map<int, std::vector<double>> ownByStint;
    std::map<std::pair<int, int>, std::vector<double>> fieldByLane;
    std::map<int, Spread> spreadByRace;
    std::map<int, TimedLap> bestByRace;
    std::map<std::pair<int, int>, TimedLap> bestByTrackLane;
    Archive::LapWalk walk(archive, source, std::move(wanted));
    // The field's bucket of the last race on each lane: laps come race by race.
    struct Recent {
        int race = -1, lane = 0;
        std::vector<double>* field = nullptr;
    } recent[16];
    Lap lap;
    while (walk.next(lap)) {
        if (!lap.timed || !rules.isClean(lap.zeit, lap.chaosNo))
            continue;
        const Stint& s = stints[lap.stint];
        Recent& r = recent[unsigned(s.lane) % 16];
        if (r.race != s.race || r.lane != s.lane)
            r = Recent{s.race, s.lane, &fieldByLane[{s.race, s.lane}]};
        r.field->push_back(lap.zeit);
        if (s.driver != driver)
            continue;
        ownByStint[lap.stint].push_back(lap.zeit);
        spreadByRace[s.race].add(lap.zeit);
        const TimedLap timed{lap.zeit, archive.placeOf(lap)};
        const auto keep = [&](auto& map, const auto& key) {
            auto [it, added] = map.try_emplace(key, timed);
            if (!added && archive.better(timed, it->second))
                it->second = timed;
        };
        keep(bestByRace, s.race);
        const int track = archive.races()[s.race].track;
        if (track >= 0)
            keep(bestByTrackLane, std::pair{track, s.lane});
    }

    std::map<std::pair<int, int>, double> fieldMedian;
    for (auto& [raceLane, times] : fieldByLane)
        fieldMedian[raceLane] = median(times);
    std::map<int, Spread> paceByRace; // the mean of the stints' ratios
    for (auto& [stint, times] : ownByStint) {
        const Stint& s = stints[stint];
        paceByRace[s.race].add(percentAbove(median(times), fieldMedian[{s.race, s.lane}]));
    }

    for (const auto& [race, result] : races) {
        DriverRace r;
        r.race = race;
        if (result) {
            r.place = result->place;
            r.laps = result->laps;
            r.time = result->time;
        }
        if (const auto it = spreadByRace.find(race); it != spreadByRace.end()) {
            r.cleanLaps = int(it->second.count());
            r.deviation = it->second.deviation();
            r.deviationPercent = it->second.deviationPercent();
        }
        if (const auto it = paceByRace.find(race); it != paceByRace.end())
            r.laneAdjustedPace = it->second.mean();
        if (const auto it = bestByRace.find(race); it != bestByRace.end())
            r.bestLap = it->second;
        page.races.push_back(std::move(r));
    }
    for (const auto& [trackLane, best] : bestByTrackLane)
        page.personalBests.push_back({trackLane.first, trackLane.second, best});
    const auto& tracks = archive.tracks();
    std::stable_sort(page.personalBests.begin(), page.personalBests.end(),
                     [&](const PersonalBest& a, const PersonalBest& b) {
                         if (a.track != b.track)
                             return db::collate(tracks[a.track].name, tracks[b.track].name) < 0;
                         return a.lane < b.lane;
                     });
    return page;
}

} // namespace korax::stats
