/*
 * Builds the track list and the page of a single track. The list needs only the archive's races
 * and stints. The page gathers clean laps by lane and by race, derives medians and the history of
 * the lane record from them, and then sets the records stored in the database beside the result.
 * Race indexes stand for date order throughout, which is what makes "first", "last" and "so far"
 * meaningful.
 */
#include "stats/tracks.h"

#include "base/collation.h"
#include "base/number_text.h"
#include "db/data_source.h"
#include "db/query.h"
#include "race/schema.h"
#include "stats/clean_laps.h"
#include "stats/sample_figures.h"

#include <algorithm>
#include <map>
#include <set>

namespace korax::stats {

namespace bahn = race::schema::tblbahndaten;

namespace {

// Points the source at a new query, so whatever the caller had open on it is replaced. Only the
// row the source stands on after the refresh is read. The map holds just the lanes that have a
// record.
std::map<int, StoredRecord> storedRecords(db::DataSource& source, const QString& track) {
    source.setRecordSource(db::Query::from(bahn::table).where(bahn::name, base::Value::text(track)));
    source.refresh();
    std::map<int, StoredRecord> records;
    if (source.eof())
        return records;
    for (int lane = 1; lane <= bahn::laneCount; ++lane) {
        StoredRecord r{source.field(bahn::bestZeitSpur(lane)), source.field(bahn::bestZeitDatumSpur(lane)),
                       source.field(bahn::bestZeitFahrerSpur(lane)),
                       source.field(bahn::bestZeitAutoSpur(lane))};
        // One filled value is enough, so a record can have a driver or a date but no time.
        if (r.any())
            records[lane] = std::move(r);
    }
    return records;
}

// The stored time as a number: a text is read with "." as the decimal point.
std::optional<double> storedTime(const std::optional<StoredRecord>& record) {
    if (!record)
        return std::nullopt;
    // Null, a text that is no number and any other kind give no time, and the lane then counts as
    // having no stored time in the comparison.
    if (record->time.isNumber())
        return record->time.toDouble();
    if (record->time.isText())
        return base::parseNumber(record->time.textValue());
    return std::nullopt;
}

} // namespace

// Rows are filled by track index and sorted at the very end, because out[t] must match the
// archive's track t until all counts are in.
QVector<TrackSummary> trackList(const Archive& archive) {
    const auto& races = archive.races();
    QVector<TrackSummary> out(archive.tracks().size());
    // Sets, so that a lane driven in many stints counts once: stints on lanes 1, 2, 2 and 4 give
    // 3.
    std::vector<std::set<int>> lanes(std::size_t(out.size()));
    for (qsizetype t = 0; t < out.size(); ++t)
        out[t].name = archive.tracks()[t].name;
    // Races come in date order: the first one seen is the oldest, the last one the newest.
    for (int r = 0; r < races.size(); ++r) {
        if (races[r].track < 0)
            continue;
        TrackSummary& t = out[races[r].track];
        ++t.races;
        if (t.firstRace < 0)
            t.firstRace = r;
        t.lastRace = r;
    }
    // Stints without a race, without a lane number or in a race of no known track are passed over.
    for (const Stint& s : archive.stints())
        if (s.race >= 0 && s.lane > 0 && races[s.race].track >= 0)
            lanes[std::size_t(races[s.race].track)].insert(s.lane);
    for (qsizetype t = 0; t < out.size(); ++t)
        out[t].lanes = int(lanes[std::size_t(t)].size());
    // Stable, so names that the collation holds equal keep the archive's order.
    std::stable_sort(out.begin(), out.end(), [](const TrackSummary& a, const TrackSummary& b) {
        return base::collate(a.name, b.name) < 0;
    });
    return out;
}

// Reads laps for this track's races only, then hands over to the overload below.
TrackPage trackPage(const Archive& archive, db::DataSource& source, int track, const LapRules& rules) {
    return trackPage(archive, CleanLaps::read(archive, source, rules, racesOfTrack(archive, track)), source,
                     track);
}

// The laps are looked up by stint index, so they must come from the same archive.
TrackPage trackPage(const Archive& archive, const CleanLaps& laps, db::DataSource& source, int track) {
    TrackPage page;
    page.name = archive.tracks()[track].name;
    const auto& races = archive.races();
    for (const Race& r : races)
        page.races += r.track == track;

    std::map<int, std::vector<double>> timesByLane;
    std::vector<double> allTimes;
    // The key order matters: the walk below meets each lane's races one after another, in date
    // order.
    std::map<std::pair<int, int>, std::vector<TimedLap>> fronts; // by lane, then race
    const auto& stints = archive.stints();
    for (qsizetype i = 0; i < stints.size(); ++i) {
        const Stint& s = stints[i];
        const StintCleanLaps& clean = laps.of(int(i));
        // Stints without clean laps are skipped before any map entry is made. A lane in
        // timesByLane therefore has at least one time, and the page median exists whenever a
        // lane's does.
        if (s.race < 0 || races[s.race].track != track || clean.times.empty())
            continue;
        std::vector<double>& lane = timesByLane[s.lane];
        lane.insert(lane.end(), clean.times.begin(), clean.times.end());
        allTimes.insert(allTimes.end(), clean.times.begin(), clean.times.end());
        // A lane can have several stints in one race; their leading laps are merged here into one
        // list for the race.
        std::vector<TimedLap>& front = fronts[{s.lane, s.race}];
        for (const TimedLap& lap : clean.front)
            keepFastestSoFar(front, lap, archive);
    }
    page.cleanLaps = int(allTimes.size());
    if (!allTimes.empty())
        page.median = median(allTimes);

    std::map<int, TrackLane> lanes;
    // Both medians are dereferenced without a check, which holds because of the skip above.
    for (auto& [lane, times] : timesByLane) {
        TrackLane& l = lanes[lane];
        l.lane = lane;
        l.cleanLaps = int(times.size());
        l.median = median(times);
        l.biasPercent = percentAbove(*l.median, *page.median);
    }
    // Race by race in date order, each race's best lap where it beat the record of the lane so
    // far: one entry for each race in which the record fell, not every lap that lowered it.
    for (const auto& [laneRace, front] : fronts) {
        if (front.empty())
            continue;
        TrackLane& l = lanes[laneRace.first];
        const TimedLap& best = *std::min_element(
            front.begin(), front.end(), [](const TimedLap& a, const TimedLap& b) { return a.time < b.time; });
        // Strictly faster, so an equal time leaves the record with the earlier race. Race bests of
        // 7.2, 7.4, 7.2 and 7.0 leave 7.2 and 7.0 in the history.
        if (l.history.isEmpty() || best.time < l.history.back().time)
            l.history.push_back(best);
    }
    // Can add lanes that have no clean laps; these get their number here and keep a count of 0.
    for (auto& [lane, stored] : storedRecords(source, page.name)) {
        TrackLane& l = lanes[lane];
        l.lane = lane;
        l.storedRecord = std::move(stored);
    }
    // The map runs by lane number, which gives the page its order. Each history falls strictly, so
    // its last entry is the fastest lap.
    for (auto& [lane, l] : lanes) {
        if (!l.history.isEmpty())
            l.fastestCleanLap = l.history.back();
        const std::optional<double> stored = storedTime(l.storedRecord);
        const std::optional<double> found =
            l.fastestCleanLap ? std::optional(l.fastestCleanLap->time) : std::nullopt;
        // Compares two optionals: equal when both are empty or both hold exactly the same number,
        // with no tolerance.
        l.recordDiffers = stored != found;
        page.lanes.push_back(std::move(l));
    }
    return page;
}

} // namespace korax::stats
