#include "stats/tracks.h"

#include "db/data_source.h"
#include "db/query.h"
#include "jet/collation.h"
#include "jet/number_text.h"
#include "race/schema.h"
#include "stats/sample_figures.h"

#include <algorithm>
#include <map>
#include <set>

namespace korax::stats {

namespace bahn = db::schema::tblbahndaten;

namespace {

// The laps of one race and lane that were the fastest so far within it, in the order driven:
// each one faster than every lap before it. A lap as fast as an earlier one is none of them.
class RecordFront {
public:
    void add(const TimedLap& lap, const Archive& archive) {
        auto at =
            std::lower_bound(front_.begin(), front_.end(), lap, [&](const TimedLap& a, const TimedLap& b) {
                return archive.earlier(a.at, b.at);
            });
        if (at != front_.begin() && std::prev(at)->time <= lap.time)
            return;
        auto end = at;
        while (end != front_.end() && end->time >= lap.time)
            ++end;
        at = front_.erase(at, end);
        front_.insert(at, lap);
    }
    const std::vector<TimedLap>& laps() const noexcept { return front_; }

private:
    std::vector<TimedLap> front_;
};

std::map<int, StoredRecord> storedRecords(db::DataSource& source, const QString& track) {
    source.setRecordSource(db::Query::from(bahn::table).where(bahn::name, db::Value::text(track)));
    source.refresh();
    std::map<int, StoredRecord> records;
    if (source.eof())
        return records;
    for (int lane = 1; lane <= bahn::laneCount; ++lane) {
        StoredRecord r{source.field(bahn::bestZeitSpur(lane)), source.field(bahn::bestZeitDatumSpur(lane)),
                       source.field(bahn::bestZeitFahrerSpur(lane)),
                       source.field(bahn::bestZeitAutoSpur(lane))};
        if (r.any())
            records[lane] = std::move(r);
    }
    return records;
}

// The stored time as a number: a text is read with "." as the decimal point.
std::optional<double> storedTime(const std::optional<StoredRecord>& record) {
    if (!record)
        return std::nullopt;
    if (record->time.isNumber())
        return record->time.toDouble();
    if (record->time.isText())
        return db::parseNumber(record->time.textValue());
    return std::nullopt;
}

} // namespace

QVector<TrackSummary> trackList(const Archive& archive) {
    const auto& races = archive.races();
    QVector<TrackSummary> out(archive.tracks().size());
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
    for (const Stint& s : archive.stints())
        if (s.race >= 0 && s.lane > 0 && races[s.race].track >= 0)
            lanes[std::size_t(races[s.race].track)].insert(s.lane);
    for (qsizetype t = 0; t < out.size(); ++t)
        out[t].lanes = int(lanes[std::size_t(t)].size());
    std::stable_sort(out.begin(), out.end(), [](const TrackSummary& a, const TrackSummary& b) {
        return db::collate(a.name, b.name) < 0;
    });
    return out;
}

TrackPage trackPage(const Archive& archive, db::DataSource& source, int track, const LapRules& rules) {
    TrackPage page;
    page.name = archive.tracks()[track].name;
    const auto& races = archive.races();
    std::vector<char> wanted(std::size_t(races.size()), 0);
    for (qsizetype i = 0; i < races.size(); ++i)
        if (races[i].track == track) {
            wanted[std::size_t(i)] = 1;
            ++page.races;
        }

    std::map<int, std::vector<double>> timesByLane;
    std::vector<double> allTimes;
    std::map<std::pair<int, int>, RecordFront> fronts; // by lane, then race
    {
        Archive::LapWalk walk(archive, source, std::move(wanted));
        // The buckets of the last race on each lane: laps come race by race.
        struct Recent {
            int race = -1, lane = 0;
            std::vector<double>* times = nullptr;
            RecordFront* front = nullptr;
        } recent[16];
        Lap lap;
        while (walk.next(lap)) {
            if (!lap.timed || !rules.isClean(lap.zeit, lap.chaosNo))
                continue;
            const Stint& s = archive.stints()[lap.stint];
            Recent& r = recent[unsigned(s.lane) % 16];
            if (r.race != s.race || r.lane != s.lane)
                r = Recent{s.race, s.lane, &timesByLane[s.lane], &fronts[{s.lane, s.race}]};
            r.times->push_back(lap.zeit);
            allTimes.push_back(lap.zeit);
            r.front->add(TimedLap{lap.zeit, archive.placeOf(lap)}, archive);
        }
    }
    page.cleanLaps = int(allTimes.size());
    if (!allTimes.empty())
        page.median = median(allTimes);

    std::map<int, TrackLane> lanes;
    for (auto& [lane, times] : timesByLane) {
        TrackLane& l = lanes[lane];
        l.lane = lane;
        l.cleanLaps = int(times.size());
        l.median = median(times);
        l.biasPercent = percentAbove(*l.median, *page.median);
    }
    // Race by race in date order, the laps that beat the record of the lane so far.
    for (const auto& [laneRace, front] : fronts) {
        TrackLane& l = lanes[laneRace.first];
        for (const TimedLap& lap : front.laps())
            if (l.history.isEmpty() || lap.time < l.history.back().time)
                l.history.push_back(lap);
    }
    for (auto& [lane, stored] : storedRecords(source, page.name)) {
        TrackLane& l = lanes[lane];
        l.lane = lane;
        l.storedRecord = std::move(stored);
    }
    for (auto& [lane, l] : lanes) {
        if (!l.history.isEmpty())
            l.fastestCleanLap = l.history.back();
        const std::optional<double> stored = storedTime(l.storedRecord);
        const std::optional<double> found =
            l.fastestCleanLap ? std::optional(l.fastestCleanLap->time) : std::nullopt;
        l.recordDiffers = stored != found;
        page.lanes.push_back(std::move(l));
    }
    return page;
}

} // namespace korax::stats
