/*
 * Turns database rows and the live board into the JSON texts of the API. The public functions open
 * a writer and its outer value, let the helpers fill it, close what they opened and hand the bytes
 * over with take(). The helpers write to the caller's writer and expect an object to be open:
 * raceFields and lapFields add plain fields to it, while results, fastestLaps and stints add a key
 * with an array. laneColour checks a lane's colour for liveJson and for the style sheet of
 * laneColoursCss.
 */
#include "web/api_json.h"

#include "browser/lane_colours.h"
#include "text/json_writer.h"

namespace korax::web {

using text::JsonWriter;

namespace {

// Shared by racesJson, raceJson and liveJson, so a race has the same fields in all three. The
// caller opens and closes the object.
void raceFields(JsonWriter& j, const browser::RaceRow& r) {
    j.field("id", r.id)
        .field("name", r.name)
        .field("date", r.datum)
        .field("time", r.uhrzeit)
        .field("track", r.bahnName)
        .field("type", r.rennTyp)
        .field("mode", r.rennModus)
        .field("duration", r.vorgabeDauer)
        .field("preset", r.vorgabe);
}

// heat, run, lane, lap and time of a lap row, as stored.
JsonWriter& lapFields(JsonWriter& j, const race::LapRow& l) {
    // Hands the writer back so that the caller can add to the same object before closing it:
    // lapsJson adds "chaos", liveJson the driver.
    return j.field("heat", l.durchgang)
        .field("run", l.laufNr)
        .field("lane", l.spurNr)
        .field("lap", l.runde)
        .field("time", l.rundenZeit);
}

void results(JsonWriter& j, const QVector<browser::ResultRow>& rows) {
    j.key("results").beginArray();
    for (const browser::ResultRow& r : rows)
        j.beginObject()
            .field("id", r.id)
            .field("place", r.endplazierung)
            .field("driver", r.fahrer)
            .field("car", r.autoName)
            .field("laps", r.endrunden)
            .field("time", r.endzeit)
            .field("behind_leader", r.rueckRndErster)
            .field("behind_next", r.rueckRndNaechster)
            .field("quali_time", r.qualizeit)
            .field("quali_laps", r.qualirunden)
            .field("quali_place", r.qualiplazierung)
            .endObject();
    j.endArray();
}

void fastestLaps(JsonWriter& j, const QVector<browser::LaneFastLaps>& lanes) {
    j.key("fastest_laps").beginArray();
    for (const browser::LaneFastLaps& lane : lanes) {
        // A lane without laps still gets its object, with an empty "laps" array.
        j.beginObject().field("lane", lane.lane).key("laps").beginArray();
        for (const browser::FastLap& l : lane.laps)
            j.beginObject()
                .field("heat", l.durchgang)
                .field("run", l.laufNr)
                .field("lap", l.runde)
                .field("time", l.rundenZeit)
                .field("driver", l.fahrer)
                .endObject();
        j.endArray().endObject();
    }
    j.endArray();
}

// Heat, run and lane come from the stint's key, the other fields from the row itself.
void stints(JsonWriter& j, const QVector<race::StintRow>& rows) {
    j.key("stints").beginArray();
    for (const race::StintRow& s : rows)
        j.beginObject()
            .field("heat", s.key.durchgang)
            .field("run", s.key.laufNr)
            .field("lane", s.key.spurNr)
            .field("driver", s.fahrer)
            .field("car", s.autoName)
            .field("laps", s.laufergrnd)
            .field("time", s.laufergzeit)
            .field("best_lap_no", s.bzinrnd)
            .field("best_lap", s.bestzeit)
            .field("anomalies", s.anomalien)
            .endObject();
    j.endArray();
}

} // namespace

QString laneColour(const std::array<QString, 8>& farben, int lane) {
    // Lanes count from 1 and the array from 0, so lane 8 reads farben[7]; the range is tested
    // before the index is formed.
    if (lane < 1 || lane > 8)
        return {};
    const QString& c = farben[std::size_t(lane - 1)];
    // "#ff8800" has seven characters and leaves as "#FF8800"; "#f80" has four and gives an empty
    // text, whatever colourValueFromText would make of it.
    if (c.size() != 7 || !browser::colourValueFromText(c))
        return {};
    return c.toUpper();
}

QByteArray racesJson(const QVector<browser::RaceRow>& listOrder) {
    JsonWriter j;
    j.beginArray();
    for (auto it = listOrder.crbegin(); it != listOrder.crend(); ++it) {
        j.beginObject();
        raceFields(j, *it);
        j.endObject();
    }
    j.endArray();
    return j.take();
}

QByteArray raceJson(const RaceData& race) {
    JsonWriter j;
    j.beginObject();
    raceFields(j, race.race);
    results(j, race.results);
    fastestLaps(j, race.fastestLaps);
    stints(j, race.stints);
    j.endObject();
    return j.take();
}

// The total counts all stored laps, not those sent, so a client can send it back as the next
// `after`. With 5 laps and after = 3, the laps at index 3 and 4 follow; with after = 5 the array
// is empty.
QByteArray lapsJson(const QVector<race::LapRow>& stored, qsizetype after) {
    JsonWriter j;
    j.beginObject().field("total", stored.size()).key("laps").beginArray();
    // A negative `after` starts at 0, as stored[i] must not see a negative index.
    for (qsizetype i = std::max<qsizetype>(after, 0); i < stored.size(); ++i) {
        j.beginObject();
        lapFields(j, stored[i]).field("chaos", stored[i].chaosrunde).endObject();
    }
    j.endArray().endObject();
    return j.take();
}

QByteArray liveJson(const live::LiveBoard& board, const LiveMeta& meta) {
    JsonWriter j;
    j.beginObject();
    // Without a race on the board, "race_id" and "race" are written as null, so the keys are there
    // in either case.
    if (board.race)
        j.field("race_id", board.race->id);
    else
        j.key("race_id").null();
    j.field("version", meta.version).field("changed_at", meta.changedAt);
    j.key("race");
    if (board.race) {
        j.beginObject();
        raceFields(j, *board.race);
        j.endObject();
    } else {
        j.null();
    }
    j.field("heat", board.heat).field("run", board.run);
    j.key("lanes").beginArray();
    for (const live::LaneState& l : board.lanes) {
        j.beginObject().field("lane", l.lane);
        const QString colour = laneColour(meta.farben, l.lane);
        if (colour.isEmpty())
            j.key("colour").null();
        else
            j.field("colour", colour);
        j.field("driver", l.fahrer)
            .field("laps", l.laps)
            .field("last_lap", l.lastLap)
            .field("best_lap", l.bestLap)
            .field("gap", l.gap)
            .endObject();
    }
    j.endArray();
    j.key("best_lap");
    if (board.raceBest) {
        j.beginObject();
        lapFields(j, board.raceBest->lap).field("driver", board.raceBest->fahrer).endObject();
    } else {
        j.null();
    }
    j.key("standings").beginArray();
    for (const live::Standing& s : board.standings)
        j.beginObject().field("driver", s.fahrer).field("laps", s.laps).field("time", s.time).endObject();
    j.endArray();
    j.endObject();
    return j.take();
}

QByteArray errorJson(QStringView message) {
    JsonWriter j;
    j.beginObject().field("error", message).endObject();
    return j.take();
}

} // namespace korax::web
