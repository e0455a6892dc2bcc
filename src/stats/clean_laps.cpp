/*
 * Collects the clean laps of an archive's stints and works out figures from them. A single walk
 * over the laps fills each stint's times, best lap and front of ever faster laps. Medians follow
 * only after the walk, since they need the complete times. Results sit at the same index as in
 * Archive::stints(), and the two functions at the end build the race marks that can narrow the
 * walk.
 */
#include "stats/clean_laps.h"

#include "base/worker_count.h"
#include "stats/sample_figures.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace korax::stats {

// Keeps front in driving order with strictly falling times, whatever order laps arrive in. With
// times 9.0, 8.5, 8.0, a lap of 8.4 driven between the first two removes 8.5 and leaves 9.0, 8.4,
// 8.0. On a tie the earlier lap stays.
void keepFastestSoFar(std::vector<TimedLap>& front, const TimedLap& lap, const Archive& archive) {
    auto at = std::lower_bound(front.begin(), front.end(), lap, [&](const TimedLap& a, const TimedLap& b) {
        return archive.earlier(a.at, b.at);
    });
    if (at != front.begin() && std::prev(at)->time <= lap.time)
        return;
    auto end = at;
    while (end != front.end() && end->time >= lap.time)
        ++end;
    at = front.erase(at, end);
    front.insert(at, lap);
}

CleanLaps CleanLaps::read(const Archive& archive, db::DataSource& source, const LapRules& rules,
                          std::vector<char> races) {
    CleanLaps out;
    out.stints_.resize(std::size_t(archive.stints().size()));
    // An empty vector means every race, but marks that are all zero mean none, so no query runs.
    // The stints are already sized, so lookups by index still hold.
    if (!races.empty() && std::none_of(races.begin(), races.end(), [](char c) { return c != 0; }))
        return out;
    Archive::LapWalk walk = races.empty() ? Archive::LapWalk(archive, source)
                                          : Archive::LapWalk(archive, source, std::move(races));
    // Block by block; a block's clean laps shared among a few threads by stint, so that each
    // stint's laps are taken by one thread, in stored order.
    std::vector<Lap> block;
    std::vector<std::uint32_t> order;
    std::vector<std::size_t> start;
    while (walk.nextBlock(block)) {
        const std::size_t workers = base::workersFor(block.size(), std::size_t(1) << 15, 8);
        // The clean laps' places in the block, grouped by thread, each group in stored order.
        start.assign(workers + 1, 0);
        // Counts go one slot up so that the sums below turn them into bounds: counts 4, 0, 2 give
        // start 0, 4, 4, 6, and thread 1 gets an empty range.
        for (const Lap& lap : block)
            if (lap.timed && rules.isClean(lap.zeit, lap.chaosNo))
                ++start[std::size_t(lap.stint) % workers + 1];
        for (std::size_t w = 0; w < workers; ++w)
            start[w + 1] += start[w];
        order.resize(start[workers]);
        std::vector<std::size_t> at(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < block.size(); ++i) {
            const Lap& lap = block[i];
            // This test must match the counting pass exactly, or a group would spill into the next
            // one's places.
            if (lap.timed && rules.isClean(lap.zeit, lap.chaosNo))
                order[at[std::size_t(lap.stint) % workers]++] = std::uint32_t(i);
        }
        base::runWorkers(workers, [&](std::size_t w) {
            for (std::size_t k = start[w]; k < start[w + 1]; ++k) {
                const Lap& lap = block[order[k]];
                StintCleanLaps& s = out.stints_[std::size_t(lap.stint)];
                s.times.push_back(lap.zeit);
                const TimedLap timed{lap.zeit, archive.placeOf(lap)};
                if (!s.best || archive.better(timed, *s.best))
                    s.best = timed;
                keepFastestSoFar(s.front, timed, archive);
            }
        });
    }

    // The medians: of each stint, and of each race and lane over its stints.
    std::map<std::pair<int, int>, std::vector<int>> byLane;
    // Only stints with clean laps are listed, so no lane's pooled times are empty.
    for (qsizetype i = 0; i < archive.stints().size(); ++i) {
        const Stint& st = archive.stints()[i];
        if (!out.stints_[std::size_t(i)].times.empty())
            byLane[{st.race, st.lane}].push_back(int(i));
    }
    std::vector<std::pair<const std::pair<int, int>, std::vector<int>>*> lanes;
    for (auto& entry : byLane)
        lanes.push_back(&entry);
    std::vector<double> medians(lanes.size());
    std::atomic<std::size_t> next{0};
    base::runWorkers(base::workersFor(lanes.size(), 64, 8), [&](std::size_t) {
        std::vector<double> field;
        // The shared counter hands each lane to one thread. A stint belongs to one lane, so its
        // median has a single writer.
        for (std::size_t k = next++; k < lanes.size(); k = next++) {
            field.clear();
            for (int stint : lanes[k]->second) {
                StintCleanLaps& s = out.stints_[std::size_t(stint)];
                // A copy, so that s.times keeps its order whatever median does to its argument.
                std::vector<double> own = s.times;
                s.median = median(own);
                // Laps are pooled, so a stint of 30 laps weighs three times one of 10.
                field.insert(field.end(), s.times.begin(), s.times.end());
            }
            medians[k] = median(field);
        }
    });
    for (std::size_t k = 0; k < lanes.size(); ++k)
        out.fieldMedians_.emplace(lanes[k]->first, medians[k]);
    return out;
}

std::optional<double> CleanLaps::fieldMedian(int race, int lane) const {
    const auto it = fieldMedians_.find({race, lane});
    return it == fieldMedians_.end() ? std::nullopt : std::optional(it->second);
}

std::vector<char> racesOfDriver(const Archive& archive, int driver) {
    std::vector<char> races(std::size_t(archive.races().size()), 0);
    for (const Stint& s : archive.stints())
        if (s.driver == driver && s.race >= 0)
            races[std::size_t(s.race)] = 1;
    return races;
}

// A track of -1 marks the races without a track name.
std::vector<char> racesOfTrack(const Archive& archive, int track) {
    std::vector<char> races(std::size_t(archive.races().size()), 0);
    for (qsizetype i = 0; i < archive.races().size(); ++i)
        races[std::size_t(i)] = archive.races()[i].track == track;
    return races;
}

} // namespace korax::stats
