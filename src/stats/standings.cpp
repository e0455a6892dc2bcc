/*
 * Works out the standings of a season from results and lap figures. The races are chosen by year
 * and type, and the same choice decides which laps are read and which results score. Drivers with
 * a counting result get a row, then their best laps are added, their worst results dropped, and
 * points and places summed up. Ranking comes last, since it compares the finished rows.
 */
#include "stats/standings.h"

#include "base/collation.h"
#include "stats/clean_laps.h"
#include "stats/lap_figures.h"

#include <QSet>
#include <algorithm>
#include <map>

namespace korax::stats {

namespace {

// The type is compared by its equality key, not its raw text; a type that has no key never counts.
// typeKeys must come from countedTypeKeys, which makes its keys the same way.
bool counted(const Race& race, int year, const QSet<QString>& typeKeys) {
    if (race.season != year)
        return false;
    const auto key = base::equalityKey(base::Domain::Text, base::Value::text(race.type));
    return key && typeKeys.contains(std::get<QString>(*key));
}

QSet<QString> countedTypeKeys(const SeasonRules& season) {
    QSet<QString> keys;
    for (const QString& t : season.countedTypes)
        if (const auto key = base::equalityKey(base::Domain::Text, base::Value::text(t)))
            keys.insert(std::get<QString>(*key));
    return keys;
}

int pointsFor(const std::optional<int>& place, const QVector<int>& table) {
    if (!place || *place < 1 || *place > table.size())
        return 0;
    // With the default table, place 3 reads entry 2 and scores 6, while place 9 lies beyond its
    // eight entries and scores 0.
    return table[*place - 1];
}

// Drops the worst `drop` results: the fewest points first, the earlier of equal ones first.
void dropWorst(QVector<StandingsResult>& results, int drop) {
    // Indexes are sorted instead of the results, which stay in race order. For points of 5, 0, 8,
    // 0 the order is 1, 3, 0, 2, so a drop of 1 marks the first of the two zeros.
    QVector<int> order(results.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return results[a].points < results[b].points; });
    // The smaller of the two bounds the loop: a drop larger than the number of results marks them
    // all.
    for (int i = 0; i < std::min<qsizetype>(drop, order.size()); ++i)
        results[order[i]].dropped = true;
}

// True when a ranks before b.
bool ranksBefore(const StandingsRow& a, const StandingsRow& b, const QVector<Driver>& drivers) {
    if (a.points != b.points)
        return a.points > b.points;
    // Compares the number of first places, then second places and so on; the shorter list counts
    // as 0 beyond its end. Counts of 1, 1 rank before 1, 0, 2, because the second places decide.
    for (qsizetype p = 0; p < std::max(a.placeCounts.size(), b.placeCounts.size()); ++p) {
        const int ca = p < a.placeCounts.size() ? a.placeCounts[p] : 0;
        const int cb = p < b.placeCounts.size() ? b.placeCounts[p] : 0;
        if (ca != cb)
            return ca > cb;
    }
    // With equal places the faster best lap ranks first, and a driver with a best lap ranks before
    // one without.
    if (a.bestLap != b.bestLap) {
        if (!a.bestLap || !b.bestLap)
            return a.bestLap.has_value();
        return *a.bestLap < *b.bestLap;
    }
    return base::collate(drivers[a.driver].name, drivers[b.driver].name) < 0;
}

} // namespace

QVector<int> seasons(const Archive& archive) {
    QVector<int> years;
    // A season of 0 is left out of the list.
    for (const Race& r : archive.races())
        if (r.season != 0 && !years.contains(r.season))
            years.push_back(r.season);
    std::sort(years.begin(), years.end());
    return years;
}

Standings standings(const Archive& archive, db::DataSource& source, int year, const SeasonRules& season,
                    const LapRules& rules) {
    return standings(archive,
                     LapFigures::of(archive, CleanLaps::read(archive, source, rules,
                                                             racesOfSeason(archive, year, season))),
                     year, season);
}

std::vector<char> racesOfSeason(const Archive& archive, int year, const SeasonRules& season) {
    const QSet<QString> typeKeys = countedTypeKeys(season);
    std::vector<char> wanted(std::size_t(archive.races().size()), 0);
    for (qsizetype i = 0; i < archive.races().size(); ++i)
        wanted[std::size_t(i)] = counted(archive.races()[i], year, typeKeys);
    return wanted;
}

Standings standings(const Archive& archive, const LapFigures& laps, int year, const SeasonRules& season) {
    Standings out;
    out.year = year;
    const std::vector<char> wanted = racesOfSeason(archive, year, season);
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (wanted[i])
            out.races.push_back(int(i));

    std::map<int, StandingsRow> byDriver;
    for (const Result& r : archive.results()) {
        // The test of counts comes first, so that only a counting result has its race used as an
        // index.
        if (!r.counts || !wanted[std::size_t(r.race)])
            continue;
        StandingsRow& row = byDriver[r.driver];
        row.driver = r.driver;
        row.perRace.push_back({r.race, r.place, pointsFor(r.place, season.points), false});
    }
    // The races of the season are already listed at this point, even when no result makes a row.
    if (byDriver.empty())
        return out;

    // This looks at all counted races, so a best lap stands even if the driver's result in that
    // race is dropped later.
    for (int race : out.races)
        for (const DriverRaceLaps& f : laps.ofRace(race)) {
            // Only drivers with a result in the standings get a row.
            const auto it = byDriver.find(f.driver);
            if (it != byDriver.end() && (!it->second.bestLap || f.bestLap.time < *it->second.bestLap))
                it->second.bestLap = f.bestLap.time;
        }

    for (auto& [driver, row] : byDriver) {
        // Must come before dropWorst, which takes the position in the list as the order of the
        // races when points are equal.
        std::sort(row.perRace.begin(), row.perRace.end(),
                  [](const StandingsResult& a, const StandingsResult& b) { return a.race < b.race; });
        dropWorst(row.perRace, season.drop);
        row.races = int(row.perRace.size());
        for (const StandingsResult& r : row.perRace) {
            // A dropped result loses only its points: its place still counts below for the wins,
            // the best place and the place counts that break ties.
            if (!r.dropped)
                row.points += r.points;
            if (r.place && *r.place >= 1) {
                // The list grows to the worst place seen, with zeros in between: places 1, 3 and 3
                // give 1, 0, 2.
                if (row.placeCounts.size() < *r.place)
                    row.placeCounts.resize(*r.place);
                ++row.placeCounts[*r.place - 1];
                if (!row.bestPlace || *r.place < *row.bestPlace)
                    row.bestPlace = r.place;
            }
        }
        row.wins = row.placeCounts.isEmpty() ? 0 : row.placeCounts[0];
        out.rows.push_back(std::move(row));
    }
    const auto& drivers = archive.drivers();
    std::stable_sort(out.rows.begin(), out.rows.end(), [&](const StandingsRow& a, const StandingsRow& b) {
        return ranksBefore(a, b, drivers);
    });
    // Places simply count up, so rows that tie in every comparison still get different places.
    for (int i = 0; i < out.rows.size(); ++i)
        out.rows[i].place = i + 1;
    return out;
}

} // namespace korax::stats
