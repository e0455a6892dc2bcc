#include "stats/stats_json.h"

#include "text/number_format.h"

#include <algorithm>

namespace korax::stats {

namespace {

template <class T> QJsonValue orNull(const std::optional<T>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// A value as read (laps, a time, a stored record): numbers as numbers, texts as texts.
QJsonValue asRead(const db::Value& v) {
    if (v.isNull())
        return QJsonValue::Null;
    if (v.isNumber() && v.kind() != db::Value::Kind::DateTime)
        return v.toDouble();
    return report::formatGeneral(v, QLatin1Char('.'));
}

QString dateOf(const Race& r) {
    const bool digits = std::all_of(r.day.begin(), r.day.end(), [](QChar c) { return c.isDigit(); }) &&
                        std::all_of(r.month.begin(), r.month.end(), [](QChar c) { return c.isDigit(); }) &&
                        std::all_of(r.year.begin(), r.year.end(), [](QChar c) { return c.isDigit(); });
    if (digits && r.day.size() == 2 && r.month.size() == 2 && r.year.size() == 4)
        return r.year + QLatin1Char('-') + r.month + QLatin1Char('-') + r.day;
    return r.year + QLatin1Char('.') + r.month + QLatin1Char('.') + r.day;
}

QJsonValue raceDate(const Archive& a, int race) {
    return race >= 0 ? QJsonValue(dateOf(a.races()[race])) : QJsonValue(QJsonValue::Null);
}

QString trackName(const Archive& a, int track) {
    return track >= 0 ? a.tracks()[track].name : QString();
}

QJsonValue driverOfLap(const Archive& a, const LapPlace& at) {
    const int d = at.stint >= 0 ? a.stints()[at.stint].driver : -1;
    return d >= 0 ? QJsonValue(a.drivers()[d].name) : QJsonValue(QJsonValue::Null);
}

// Where a lap was driven: its race, date, heat, run and lap number.
void addPlace(QJsonObject& o, const Archive& a, const LapPlace& at) {
    o.insert(QStringLiteral("race_id"), a.races()[at.race].id);
    o.insert(QStringLiteral("date"), raceDate(a, at.race));
    o.insert(QStringLiteral("heat"), at.heat);
    o.insert(QStringLiteral("run"), at.run);
    o.insert(QStringLiteral("lap"), at.lap);
}

} // namespace

QJsonArray driverListJson(const Archive& archive, const QVector<DriverSummary>& list) {
    QJsonArray out;
    for (const DriverSummary& d : list)
        out.append(QJsonObject{{QStringLiteral("name"), d.name},
                               {QStringLiteral("races"), d.races},
                               {QStringLiteral("wins"), d.wins},
                               {QStringLiteral("podiums"), d.podiums},
                               {QStringLiteral("first_race_date"), raceDate(archive, d.firstRace)},
                               {QStringLiteral("last_race_date"), raceDate(archive, d.lastRace)}});
    return out;
}

QJsonObject driverPageJson(const Archive& archive, const DriverPage& page) {
    QJsonArray races;
    for (const DriverRace& r : page.races) {
        const Race& race = archive.races()[r.race];
        races.append(QJsonObject{{QStringLiteral("race_id"), race.id},
                                 {QStringLiteral("race"), race.name},
                                 {QStringLiteral("date"), dateOf(race)},
                                 {QStringLiteral("start"), race.start()},
                                 {QStringLiteral("track"), trackName(archive, race.track)},
                                 {QStringLiteral("place"), orNull(r.place)},
                                 {QStringLiteral("laps"), asRead(r.laps)},
                                 {QStringLiteral("time"), asRead(r.time)},
                                 {QStringLiteral("clean_laps"), r.cleanLaps},
                                 {QStringLiteral("best_lap"),
                                  r.bestLap ? QJsonValue(r.bestLap->time) : QJsonValue(QJsonValue::Null)},
                                 {QStringLiteral("consistency"), orNull(r.deviation)},
                                 {QStringLiteral("consistency_percent"), orNull(r.deviationPercent)},
                                 {QStringLiteral("lane_adjusted_pace"), orNull(r.laneAdjustedPace)}});
    }
    QJsonArray bests;
    for (const PersonalBest& b : page.personalBests) {
        QJsonObject o{{QStringLiteral("track"), trackName(archive, b.track)},
                      {QStringLiteral("lane"), b.lane},
                      {QStringLiteral("time"), b.lap.time}};
        addPlace(o, archive, b.lap.at);
        bests.append(o);
    }
    return QJsonObject{{QStringLiteral("name"), page.name},
                       {QStringLiteral("races"), races},
                       {QStringLiteral("personal_bests"), bests}};
}

QJsonObject standingsJson(const Archive& archive, const Standings& standings) {
    QJsonArray races;
    for (const int r : standings.races)
        races.append(archive.races()[r].id);
    QJsonArray rows;
    for (const StandingsRow& row : standings.rows) {
        QJsonArray perRace;
        for (const StandingsResult& r : row.perRace)
            perRace.append(QJsonObject{{QStringLiteral("race_id"), archive.races()[r.race].id},
                                       {QStringLiteral("place"), orNull(r.place)},
                                       {QStringLiteral("points"), r.points},
                                       {QStringLiteral("dropped"), r.dropped}});
        rows.append(QJsonObject{{QStringLiteral("place"), row.place},
                                {QStringLiteral("driver"), archive.drivers()[row.driver].name},
                                {QStringLiteral("points"), row.points},
                                {QStringLiteral("races"), row.races},
                                {QStringLiteral("wins"), row.wins},
                                {QStringLiteral("best_place"), orNull(row.bestPlace)},
                                {QStringLiteral("best_lap"), orNull(row.bestLap)},
                                {QStringLiteral("per_race"), perRace}});
    }
    return QJsonObject{{QStringLiteral("year"), standings.year},
                       {QStringLiteral("races"), races},
                       {QStringLiteral("standings"), rows}};
}

QJsonObject trackPageJson(const Archive& archive, const TrackPage& page) {
    QJsonArray lanes;
    for (const TrackLane& l : page.lanes) {
        QJsonValue stored = QJsonValue::Null;
        if (l.storedRecord)
            stored = QJsonObject{{QStringLiteral("time"), asRead(l.storedRecord->time)},
                                 {QStringLiteral("date"), asRead(l.storedRecord->date)},
                                 {QStringLiteral("driver"), asRead(l.storedRecord->driver)},
                                 {QStringLiteral("car"), asRead(l.storedRecord->car)}};
        QJsonValue fastest = QJsonValue::Null;
        if (l.fastestCleanLap) {
            QJsonObject o{{QStringLiteral("time"), l.fastestCleanLap->time},
                          {QStringLiteral("driver"), driverOfLap(archive, l.fastestCleanLap->at)}};
            addPlace(o, archive, l.fastestCleanLap->at);
            fastest = o;
        }
        QJsonArray history;
        for (const TimedLap& h : l.history)
            history.append(QJsonObject{{QStringLiteral("time"), h.time},
                                       {QStringLiteral("race_id"), archive.races()[h.at.race].id},
                                       {QStringLiteral("driver"), driverOfLap(archive, h.at)},
                                       {QStringLiteral("date"), raceDate(archive, h.at.race)}});
        lanes.append(QJsonObject{{QStringLiteral("lane"), l.lane},
                                 {QStringLiteral("stored_record"), stored},
                                 {QStringLiteral("fastest_clean_lap"), fastest},
                                 {QStringLiteral("record_differs"), l.recordDiffers},
                                 {QStringLiteral("clean_laps"), l.cleanLaps},
                                 {QStringLiteral("median"), orNull(l.median)},
                                 {QStringLiteral("bias_percent"), orNull(l.biasPercent)},
                                 {QStringLiteral("history"), history}});
    }
    return QJsonObject{{QStringLiteral("name"), page.name},
                       {QStringLiteral("races"), page.races},
                       {QStringLiteral("clean_laps"), page.cleanLaps},
                       {QStringLiteral("median"), orNull(page.median)},
                       {QStringLiteral("lanes"), lanes}};
}

} // namespace korax::stats
