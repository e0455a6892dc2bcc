/*
 * Turns the computed statistics into JSON texts, one function for each page or list. A page
 * function opens its object or array on a local writer, walks the rows in the order given and lets
 * small helpers write the parts that recur: optional figures, values as read, dates, drivers and
 * the place of a lap. The helpers write into whatever object is open at that moment, so they must
 * be called between its beginning and its end. Rows hold indexes into the archive's lists, which
 * are looked up here, so the archive must be the one the statistics were computed from.
 */
#include "stats/stats_json.h"

#include "text/json_writer.h"
#include "text/number_format.h"

#include <algorithm>

namespace korax::stats {

namespace {

using text::JsonWriter;

// Writes the key even without a value, so that each object of a list has the same keys. The branch
// between integer and number is taken at compile time by T: a place goes out as an integer, a
// median as a real.
template <class T> void orNull(JsonWriter& j, std::string_view key, const std::optional<T>& v) {
    j.key(key);
    if (!v)
        j.null();
    else if constexpr (std::is_integral_v<T>)
        j.integer(*v);
    else
        j.number(*v);
}

// A value as read (laps, a time, a stored record): numbers as numbers, texts as texts.
void asRead(JsonWriter& j, std::string_view key, const base::Value& v) {
    // The type in the JSON follows the value that was read, so the same key can hold a number in
    // one row and a string in another. A date/time is kept out of the number branch, since its
    // number would be a bare day count; it goes out as formatted text, with "." as the decimal
    // point whatever the locale.
    j.key(key);
    if (v.isNull())
        j.null();
    else if (v.isNumber() && v.kind() != base::Value::Kind::DateTime)
        j.number(v.toDouble());
    else
        j.string(text::formatGeneral(v, QLatin1Char('.')));
}

// True for an empty text too, so callers must check the length as well.
bool allDigits(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
}

// A negative index means that there is no race and gives null.
void dateOf(JsonWriter& j, const Archive& a, int race) {
    j.key("date");
    if (race >= 0)
        j.string(raceDate(a.races()[race]));
    else
        j.null();
}

// The dates of the oldest and the newest race of a list's row.
void firstAndLast(JsonWriter& j, const Archive& a, int first, int last) {
    // Both keys are written in any case. A row without races has -1 in both indexes and gets two
    // nulls; a row with a single race gets the same date twice.
    j.key("first_race_date");
    first >= 0 ? j.string(raceDate(a.races()[first])) : j.null();
    j.key("last_race_date");
    last >= 0 ? j.string(raceDate(a.races()[last])) : j.null();
}

// An unknown track (-1) gives an empty name, which the JSON shows as an empty string and not as
// null.
QString trackName(const Archive& a, int track) {
    return track >= 0 ? a.tracks()[track].name : QString();
}

// A lap knows its stint, and the stint knows the driver. Either link can be absent (-1), and both
// cases end in null.
void driverOfLap(JsonWriter& j, const Archive& a, const LapPlace& at) {
    const int d = at.stint >= 0 ? a.stints()[at.stint].driver : -1;
    j.key("driver");
    if (d >= 0)
        j.string(a.drivers()[d].name);
    else
        j.null();
}

// Where a lap was driven: its race, date, heat, run and lap number.
void place(JsonWriter& j, const Archive& a, const LapPlace& at) {
    // The race index is used unchecked for the id, so the lap must belong to a race of the
    // archive. The fields go into the object that the caller has open, beside the lap's time.
    j.field("race_id", a.races()[at.race].id);
    dateOf(j, a, at.race);
    j.field("heat", at.heat).field("run", at.run).field("lap", at.lap);
}

} // namespace

// The lengths are checked along with the digits so that the ISO form always has its fixed width:
// "11", "01", "2014" give "2014-01-11". With a month of "1" the parts are joined unchanged as
// "2014.1.11", which a reader can tell from an ISO date by its dots.
QString raceDate(const Race& r) {
    if (allDigits(r.day) && allDigits(r.month) && allDigits(r.year) && r.day.size() == 2 &&
        r.month.size() == 2 && r.year.size() == 4)
        return r.year + QLatin1Char('-') + r.month + QLatin1Char('-') + r.day;
    return r.year + QLatin1Char('.') + r.month + QLatin1Char('.') + r.day;
}

// An empty list gives an empty array. The order of the list is kept; nothing is sorted here.
QByteArray driverListJson(const Archive& archive, const QVector<DriverSummary>& list) {
    JsonWriter j;
    j.beginArray();
    for (const DriverSummary& d : list) {
        j.beginObject()
            .field("name", d.name)
            .field("races", d.races)
            .field("wins", d.wins)
            .field("podiums", d.podiums);
        firstAndLast(j, archive, d.firstRace, d.lastRace);
        j.endObject();
    }
    j.endArray();
    return j.take();
}

// Built like the driver list: counts straight from the summary, dates by way of the race indexes.
QByteArray trackListJson(const Archive& archive, const QVector<TrackSummary>& list) {
    JsonWriter j;
    j.beginArray();
    for (const TrackSummary& t : list) {
        j.beginObject().field("name", t.name).field("races", t.races).field("lanes", t.lanes);
        firstAndLast(j, archive, t.firstRace, t.lastRace);
        j.endObject();
    }
    j.endArray();
    return j.take();
}

// Each race row joins the archive's race (id, name, start, track) with the driver's own figures
// for it. The personal bests follow as a second array, so the first one must be closed before
// their key is written.
QByteArray driverPageJson(const Archive& archive, const DriverPage& page) {
    JsonWriter j;
    j.beginObject().field("name", page.name).key("races").beginArray();
    for (const DriverRace& r : page.races) {
        const Race& race = archive.races()[r.race];
        j.beginObject()
            .field("race_id", race.id)
            .field("race", race.name)
            .field("date", raceDate(race))
            .field("start", race.start())
            .field("track", trackName(archive, race.track));
        orNull(j, "place", r.place);
        asRead(j, "laps", r.laps);
        asRead(j, "time", r.time);
        j.field("clean_laps", r.cleanLaps);
        // Only the time of the best lap is given here, so the optional lap is first reduced to an
        // optional number for orNull.
        orNull(j, "best_lap", r.bestLap ? std::optional<double>(r.bestLap->time) : std::nullopt);
        // The deviation figures go out under the "consistency" keys, where a smaller number means
        // a steadier driver.
        orNull(j, "consistency", r.deviation);
        orNull(j, "consistency_percent", r.deviationPercent);
        orNull(j, "lane_adjusted_pace", r.laneAdjustedPace);
        j.endObject();
    }
    j.endArray().key("personal_bests").beginArray();
    for (const PersonalBest& b : page.personalBests) {
        j.beginObject()
            .field("track", trackName(archive, b.track))
            .field("lane", b.lane)
            .field("time", b.lap.time);
        place(j, archive, b.lap.at);
        j.endObject();
    }
    j.endArray().endObject();
    return j.take();
}

// The ranking is written as computed: drivers with a shared place keep their equal numbers and
// their order.
QByteArray standingsJson(const Archive& archive, const Standings& standings) {
    JsonWriter j;
    j.beginObject().field("year", standings.year).key("races").beginArray();
    // Race ids, not indexes: an index means nothing outside this archive, while the same id stands
    // in "per_race" below and lets a reader match the two.
    for (const int r : standings.races)
        j.integer(archive.races()[r].id);
    j.endArray().key("standings").beginArray();
    for (const StandingsRow& row : standings.rows) {
        j.beginObject()
            .field("place", row.place)
            .field("driver", archive.drivers()[row.driver].name)
            .field("points", row.points)
            .field("races", row.races)
            .field("wins", row.wins);
        orNull(j, "best_place", row.bestPlace);
        orNull(j, "best_lap", row.bestLap);
        j.key("per_race").beginArray();
        // Dropped results are listed too, with their points and the flag, so the points of a row
        // can add up to more than its total.
        for (const StandingsResult& r : row.perRace) {
            j.beginObject().field("race_id", archive.races()[r.race].id);
            orNull(j, "place", r.place);
            j.field("points", r.points).field("dropped", r.dropped).endObject();
        }
        j.endArray().endObject();
    }
    j.endArray().endObject();
    return j.take();
}

// One object for each lane, with the stored record beside the fastest lap found. Either can be
// absent, since a lane is listed for having just one of them.
QByteArray trackPageJson(const Archive& archive, const TrackPage& page) {
    JsonWriter j;
    j.beginObject().field("name", page.name).field("races", page.races).field("clean_laps", page.cleanLaps);
    orNull(j, "median", page.median);
    j.key("lanes").beginArray();
    for (const TrackLane& l : page.lanes) {
        j.beginObject().field("lane", l.lane).key("stored_record");
        // Null means that no record is stored for the lane. A record with gaps is still an object,
        // with null for each value that is not there.
        if (l.storedRecord) {
            j.beginObject();
            asRead(j, "time", l.storedRecord->time);
            asRead(j, "date", l.storedRecord->date);
            asRead(j, "driver", l.storedRecord->driver);
            asRead(j, "car", l.storedRecord->car);
            j.endObject();
        } else {
            j.null();
        }
        j.key("fastest_clean_lap");
        if (l.fastestCleanLap) {
            j.beginObject().field("time", l.fastestCleanLap->time);
            driverOfLap(j, archive, l.fastestCleanLap->at);
            place(j, archive, l.fastestCleanLap->at);
            j.endObject();
        } else {
            j.null();
        }
        j.field("record_differs", l.recordDiffers).field("clean_laps", l.cleanLaps);
        orNull(j, "median", l.median);
        orNull(j, "bias_percent", l.biasPercent);
        j.key("history").beginArray();
        // The history keeps its order, so the last entry has the lane's lowest time. Heat, run and
        // lap number are left out here; they are given for the fastest lap only.
        for (const TimedLap& h : l.history) {
            j.beginObject().field("time", h.time).field("race_id", archive.races()[h.at.race].id);
            driverOfLap(j, archive, h.at);
            dateOf(j, archive, h.at.race);
            j.endObject();
        }
        j.endArray().endObject();
    }
    j.endArray().endObject();
    return j.take();
}

} // namespace korax::stats
