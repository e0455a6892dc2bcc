/*
 * Arranges the timed laps of one race by heat, run and lane, and derives box plot figures and gaps
 * from lap times. A single walk over the laps fills maps whose key order becomes the order of runs
 * and lanes, and collects the clean laps by driver on the way. Afterwards the maps are emptied
 * into the result and the boxes are computed. The gaps are worked out separately from a finished
 * run, whose laps must already be in order.
 */
#include "stats/race_laps.h"

#include "base/collation.h"
#include "stats/sample_figures.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace korax::stats {

LapBox lapBox(QString driver, std::vector<double> times) {
    // The minimum, the maximum and the quantiles below rely on this order, and it also makes the
    // outliers come out ascending.
    std::sort(times.begin(), times.end());
    LapBox b;
    b.driver = std::move(driver);
    b.count = int(times.size());
    b.min = times.front();
    b.max = times.back();
    b.q1 = quantileOfSorted(times, 0.25);
    b.median = quantileOfSorted(times, 0.5);
    b.q3 = quantileOfSorted(times, 0.75);
    // Quartiles of 10 and 12 give a reach of 3: laps below 7 or above 15 are outliers.
    const double reach = 1.5 * (b.q3 - b.q1);
    // The whiskers start at the box edges and only move outwards. If all laps above an
    // interpolated q3 are outliers, the upper whisker stays at q3 instead of falling inside the
    // box.
    b.lowWhisker = b.q1;
    b.highWhisker = b.q3;
    for (const double t : times) {
        if (t < b.q1 - reach || t > b.q3 + reach) {
            b.outliers.push_back(t);
            continue;
        }
        b.lowWhisker = std::min(b.lowWhisker, t);
        b.highWhisker = std::max(b.highWhisker, t);
    }
    return b;
}

RaceLaps raceLaps(const Archive& archive, db::DataSource& source, int race, const LapRules& rules) {
    RaceLaps out;
    out.race = race;
    const auto& stints = archive.stints();
    std::map<std::pair<int, int>, std::map<int, RunLane>> runs; // (heat, run) -> lane -> laps
    std::map<int, std::vector<double>> cleanByDriver;
    Archive::LapWalk walk(archive, source, race);
    Lap lap;
    while (walk.next(lap)) {
        // Skipping comes before the map access, so a lane with untimed laps only gets no entry.
        if (!lap.timed)
            continue;
        const Stint& s = stints[lap.stint];
        RunLane& lane = runs[{s.heat, s.run}][s.lane];
        if (lane.stint < 0) {
            lane.lane = s.lane;
            lane.stint = lap.stint;
            lane.driver = s.driver >= 0 ? archive.drivers()[s.driver].name : QString();
        }
        const bool clean = rules.isClean(lap.zeit, lap.chaosNo);
        lane.laps.push_back({lap.runde, lap.zeit, !lap.chaosNo, clean});
        if (clean) {
            // A clean lap of a stint without a driver goes into no box but still counts for the
            // race's best lap.
            if (s.driver >= 0)
                cleanByDriver[s.driver].push_back(lap.zeit);
            if (!out.bestCleanLap || lap.zeit < *out.bestCleanLap)
                out.bestCleanLap = lap.zeit;
        }
    }
    for (auto& [key, lanes] : runs) {
        Run r{key.first, key.second, {}};
        for (auto& [number, lane] : lanes) {
            // Laps with the same number stay in the order they were read.
            std::stable_sort(lane.laps.begin(), lane.laps.end(),
                             [](const RunLap& a, const RunLap& b) { return a.lap < b.lap; });
            r.lanes.push_back(std::move(lane));
        }
        out.runs.push_back(std::move(r));
    }
    for (auto& [driver, times] : cleanByDriver)
        out.boxes.push_back(lapBox(archive.drivers()[driver].name, std::move(times)));
    std::stable_sort(out.boxes.begin(), out.boxes.end(),
                     [](const LapBox& a, const LapBox& b) { return base::collate(a.driver, b.driver) < 0; });
    return out;
}

QVector<QVector<double>> runGaps(const Run& run) {
    QVector<QVector<double>> cumulative;
    qsizetype longest = 0;
    for (const RunLane& lane : run.lanes) {
        QVector<double> sums;
        double total = 0;
        for (const RunLap& l : lane.laps)
            sums.push_back(total += l.time);
        longest = std::max(longest, sums.size());
        cumulative.push_back(std::move(sums));
    }
    for (qsizetype k = 0; k < longest; ++k) {
        // At least one lane reaches every k below longest, so the infinity is always replaced.
        // Lanes that ended earlier are left out. Laps of 10 and 11 against 11 and 9 sum to 10, 21
        // and 11, 20, which gives the gaps 0, 1 and 1, 0.
        double leader = INFINITY;
        for (const auto& sums : cumulative)
            if (k < sums.size())
                leader = std::min(leader, sums[k]);
        for (auto& sums : cumulative)
            if (k < sums.size())
                sums[k] -= leader;
    }
    return cumulative;
}

} // namespace korax::stats
