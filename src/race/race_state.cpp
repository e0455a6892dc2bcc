#include "race/race_state.h"

#include "base/number_text.h"
#include "base/value_compare.h"
#include "db/data_source.h"
#include "db/database.h"
#include "db/query.h"
#include "race/lock_file.h"
#include "race/schema.h"

#include <QSet>
#include <cmath>
#include <map>
#include <optional>

namespace korax::race {

using base::Value;
using db::Query;

namespace {

// A key, place or count as a number: schema version 1 keeps keys as texts (" 17").
double numberOf(const Value& v) {
    if (v.isNull())
        return 0;
    const double d = v.isText() ? base::leadingNumber(v.textValue()) : v.toDouble();
    return std::isfinite(d) ? d : 0;
}

qint32 raceOf(const Value& v) {
    const double d = numberOf(v);
    return d > -2e9 && d < 2e9 ? qint32(std::llround(d)) : 0;
}

// A driver's name as the engine's equality compares it.
QString driverKey(const Value& v) {
    if (!v.isText())
        return {};
    const auto key = base::equalityKey(base::Domain::Text, v);
    return key ? std::get<QString>(*key) : QString();
}

struct DriverRows {
    double resultLaps = 0, stintLaps = 0;
    QSet<int> lanesDriven;
};

struct RaceRows {
    RaceFacts facts;
    std::map<QString, DriverRows> drivers;
    QSet<int> lanes; // of every stint
};

// The results' laps are kept to the hundredth, the stints' as driven.
constexpr double kLapTolerance = 0.01;

} // namespace

RaceState raceState(const RaceFacts& f) {
    if (!f.laps)
        return f.live ? RaceState::Scheduled : RaceState::Aborted;
    if (!f.placedResult)
        return f.live ? RaceState::Running : RaceState::Aborted;
    if (!f.live)
        return RaceState::Finished;
    return f.resultsHoldStints && f.everyLaneDriven ? RaceState::Finished : RaceState::Running;
}

bool raceProgramHasFile(DataSource& source) {
    return lockFileUsers(source.database().path()) > 0;
}

QString stateText(RaceState state) {
    switch (state) {
    case RaceState::Scheduled:
        return QStringLiteral("angesetzt");
    case RaceState::Running:
        return QStringLiteral("läuft");
    case RaceState::Finished:
        return QStringLiteral("beendet");
    case RaceState::Aborted:
        break;
    }
    return QStringLiteral("abgebrochen (ohne Wertung)");
}

QString stateKey(RaceState state) {
    switch (state) {
    case RaceState::Scheduled:
        return QStringLiteral("scheduled");
    case RaceState::Running:
        return QStringLiteral("running");
    case RaceState::Finished:
        return QStringLiteral("finished");
    case RaceState::Aborted:
        break;
    }
    return QStringLiteral("aborted");
}

namespace {

// The rows of every race, or of one race (`only`: a query by its key).
std::map<qint32, RaceRows> gather(DataSource& source, int koraxVers, const std::optional<qint32>& only) {
    namespace er = schema::ergebnis;
    namespace st = schema::fahrerlaufergtab;
    std::map<qint32, RaceRows> races;
    const auto query = [&](const QString& table, const QString& key) {
        Query q = Query::from(table);
        if (only)
            q.where(key, keyValue(koraxVers, *only));
        source.setRecordSource(std::move(q));
        source.refresh();
    };
    query(st::table, st::rennenId);
    for (; !source.eof(); source.moveNext()) {
        RaceRows& r = races[raceOf(source.field(st::rennenId))];
        const int lane = int(std::llround(numberOf(source.field(st::spurNr))));
        const double laps = numberOf(source.field(st::laufergrnd));
        DriverRows& d = r.drivers[driverKey(source.field(st::fahrer))];
        r.lanes.insert(lane);
        d.stintLaps += laps;
        if (laps > 0) {
            d.lanesDriven.insert(lane);
            r.facts.laps = true;
        }
    }
    query(er::table, er::rennenId);
    for (; !source.eof(); source.moveNext()) {
        RaceRows& r = races[raceOf(source.field(er::rennenId))];
        const double place = numberOf(source.field(er::endplazierung));
        const double laps = numberOf(source.field(er::endrunden));
        r.drivers[driverKey(source.field(er::fahrer))].resultLaps += laps;
        // Results with laps stand for laps driven also where the lap rows were cleared away.
        if (laps > 0)
            r.facts.laps = true;
        // The race program writes the places from the start, the laps once a run has ended.
        if (place >= 1 && laps > 0)
            r.facts.placedResult = true;
    }
    return races;
}

RaceFacts factsOf(DataSource& source, int koraxVers, qint32 id, RaceRows& r, bool live) {
    r.facts.live = live;
    // The stint totals follow each lap a moment later: the newest race's first lap counts at once.
    if (live && !r.facts.laps) {
        namespace zt = schema::zeittab;
        source.setRecordSource(Query::from(zt::table).where(zt::rennenId, keyValue(koraxVers, id)).first(1));
        source.refresh();
        r.facts.laps = !source.eof();
    }
    // A race without stints has nothing but its results: they are all there is to come.
    bool hold = true, everyLane = true;
    const bool stints = !r.lanes.isEmpty();
    for (const auto& [name, d] : r.drivers) {
        hold = hold && (!stints || std::abs(d.resultLaps - d.stintLaps) <= kLapTolerance);
        // A driver without a lap (one who did not start) has no lanes to drive.
        if (!d.lanesDriven.isEmpty())
            everyLane = everyLane && d.lanesDriven == r.lanes;
    }
    r.facts.resultsHoldStints = hold;
    r.facts.everyLaneDriven = everyLane;
    return r.facts;
}

} // namespace

QHash<qint32, RaceState> raceStates(DataSource& source, int koraxVers, const QVector<qint32>& ids) {
    QHash<qint32, RaceState> out;
    if (ids.isEmpty())
        return out;
    const bool live = raceProgramHasFile(source);
    std::map<qint32, RaceRows> races = gather(source, koraxVers, std::nullopt);
    for (const qint32 id : ids)
        out.insert(id, raceState(factsOf(source, koraxVers, id, races[id], live && id == ids.back())));
    return out;
}

RaceFacts raceFactsOf(DataSource& source, int koraxVers, qint32 id, bool newest) {
    std::map<qint32, RaceRows> races = gather(source, koraxVers, id);
    return factsOf(source, koraxVers, id, races[id], newest && raceProgramHasFile(source));
}

} // namespace korax::race
