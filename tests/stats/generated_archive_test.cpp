/*
 * Checks archive figures against slow recomputations from the stored rows of seeded, generated
 * databases. The first test, run for schema versions 1 and 2, compares the driver pages with
 * plainFigures and then the totals, so that a missing figure fails as well as a wrong one. The
 * second holds the laps of LapWalk, and their order, against a row-by-row walk, for all races and
 * for a selection. Drivers and tracks are matched by their folded text, not by their stored
 * spelling.
 */
#include "base/number_text.h"
#include "base/value_compare.h"
#include "db/data_source.h"
#include "demo/race_generator.h"
#include "race/schema.h"
#include "race/stint_lookups.h"
#include "stats/archive.h"
#include "stats/drivers.h"
#include "stats/tracks.h"
#include "support/qstring_printer.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

using namespace korax;

namespace {

namespace laps = race::schema::zeittab;
namespace rennen = race::schema::rennen;

// The text as the equality key holds it. Both sides of a lookup must pass through the same
// folding, and the first test looks up archive track keys directly among texts folded here.
QString folded(const QString& s) {
    return std::get<QString>(*base::equalityKey(base::Domain::Text, base::Value::text(s)));
}

// Rounds rather than truncates, so a key that arrives as 2.9999 becomes 3 and not 2.
int number(const base::Value& v) {
    return int(std::lround(race::keyNumber(v)));
}

// The figures of each driver, found the slow and plain way: every lap's driver asked of the
// driver lookup, every race's track of its own query.
struct Plain {
    // The value is the fastest clean lap. Driver and track are folded texts.
    std::map<std::tuple<QString, QString, int>, double> bests;        // driver, track, lane
    // An entry appears with its first clean lap, so a missing key means no clean laps and a stored
    // vector is not empty.
    std::map<std::pair<QString, int>, std::vector<double>> cleanLaps; // driver, race id
};

// Uses two sources on one file: the driver lookup inside the lap loop gets its own, and the walk
// keeps its position.
Plain plainFigures(const QString& path, const stats::LapRules& rules) {
    db::DataSource walk, lookup;
    walk.setDatabaseName(path);
    lookup.setDatabaseName(path);
    std::map<int, QString> trackOfRace;
    walk.setRecordSource(db::Query::from(rennen::table));
    walk.refresh();
    // Must be complete before the walk is pointed at the lap table. A lap whose race has no row
    // here makes at() throw below.
    for (; !walk.eof(); walk.moveNext())
        trackOfRace[number(walk.field(rennen::id))] = folded(walk.field(rennen::bahnName).textValue());
    Plain p;
    walk.setRecordSource(db::Query::from(laps::table));
    walk.refresh();
    for (; !walk.eof(); walk.moveNext()) {
        const base::Value zeit = walk.field(laps::rundenZeit);
        const base::Value chaos = walk.field(laps::chaosrunde);
        // Both bounds are inclusive: with 3.0 and 8.0, laps of exactly 3.0 and 8.0 count and one
        // of 8.01 does not. A lap with a Null time or a Null chaos flag is skipped.
        if (zeit.isNull() || chaos.isNull() || chaos.toDouble() != 0 || zeit.toDouble() < rules.minZeit ||
            zeit.toDouble() > rules.anomalie)
            continue;
        const race::StintKey key{walk.field(laps::rennenId), walk.field(laps::laufNr),
                                 walk.field(laps::spurNr), walk.field(laps::durchgang)};
        const QString driver = folded(race::GetFahrer(lookup, key));
        const int race = number(key.rennenId);
        const auto best = std::make_tuple(driver, trackOfRace.at(race), number(key.spurNr));
        // The first lap of a key is inserted and later ones can only lower it: 5.2 followed by 4.9
        // leaves 4.9.
        const auto [it, added] = p.bests.try_emplace(best, zeit.toDouble());
        if (!added)
            it->second = std::min(it->second, zeit.toDouble());
        p.cleanLaps[{driver, race}].push_back(zeit.toDouble());
    }
    return p;
}

// A seeded archive in the folder.
QString generated(const QTemporaryDir& dir, std::uint64_t seed, int races, int runMinutes, int version) {
    // The file lies in the temporary folder, so the caller must keep dir alive as long as the path
    // is used.
    const QString path = dir.filePath(QStringLiteral("archiv.mdb"));
    demo::RaceGeneratorOptions options;
    options.seed = seed;
    options.raceCount = races;
    options.runMinutes = runMinutes;
    options.schemaVersion = version;
    demo::generateRaceDatabase(path, options);
    return path;
}

class GeneratedArchive : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(GeneratedArchive, DriverFiguresEqualThoseFoundLapByLap) {
    const QTemporaryDir dir;
    const QString path = generated(dir, 7, 4, 1, GetParam());
    const stats::LapRules rules{3.0, 8.0};
    const Plain plain = plainFigures(path, rules);
    // With no bests at all the loops below could pass without comparing anything.
    ASSERT_FALSE(plain.bests.empty());

    db::DataSource source;
    source.setDatabaseName(path);
    const stats::Archive archive = stats::Archive::read(source, GetParam());
    std::size_t bests = 0, races = 0;
    for (int d = 0; d < archive.drivers().size(); ++d) {
        const stats::DriverPage page = stats::driverPage(archive, source, d, rules);
        const QString driver = folded(page.name);
        SCOPED_TRACE(page.name.toStdString());
        for (const stats::PersonalBest& b : page.personalBests) {
            const auto it = plain.bests.find({driver, archive.tracks()[b.track].key, b.lane});
            ASSERT_NE(it, plain.bests.end());
            // Exact equality is right here, because the minimum is one of the stored times and no
            // arithmetic has touched it.
            EXPECT_EQ(b.lap.time, it->second);
            ++bests;
        }
        for (const stats::DriverRace& r : page.races) {
            const auto it = plain.cleanLaps.find({driver, archive.races()[r.race].id});
            // A race the driver entered without a clean lap must show zero. It is not counted,
            // since the plain side has no entry for it.
            if (it == plain.cleanLaps.end()) {
                EXPECT_EQ(r.cleanLaps, 0);
                continue;
            }
            ++races;
            ASSERT_EQ(r.cleanLaps, int(it->second.size()));
            double mean = 0;
            for (double t : it->second)
                mean += t / double(it->second.size());
            // The deviation divides by the number of laps, not by one less: laps of 4, 5 and 6
            // have mean 5, squares 2 and deviation sqrt(2/3), about 0.816.
            double squares = 0;
            for (double t : it->second)
                squares += (t - mean) * (t - mean);
            EXPECT_NEAR(*r.deviation, std::sqrt(squares / double(it->second.size())), 1e-9);
        }
    }
    // The loops only look from the pages into the plain figures. Equal counts cover the other
    // direction, a best or a race that no page lists.
    EXPECT_EQ(bests, plain.bests.size());
    EXPECT_EQ(races, plain.cleanLaps.size());

    // Every track's clean laps are the drivers' clean laps on it.
    std::size_t trackLaps = 0;
    for (int t = 0; t < archive.tracks().size(); ++t)
        trackLaps += std::size_t(stats::trackPage(archive, source, t, rules).cleanLaps);
    std::size_t driverLaps = 0;
    for (const auto& entry : plain.cleanLaps)
        driverLaps += entry.second.size();
    EXPECT_EQ(trackLaps, driverLaps);
}

INSTANTIATE_TEST_SUITE_P(BothVersions, GeneratedArchive, ::testing::Values(1, 2),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

TEST(GeneratedArchiveLaps, WalkedInBlocksAsAPlainWalkPairsThemWithTheirStints) {
    // Enough laps for several blocks on several threads.
    const QTemporaryDir dir;
    const QString path = generated(dir, 3, 40, 0, 2);
    db::DataSource source;
    source.setDatabaseName(path);
    const stats::Archive archive = stats::Archive::read(source, 2);

    // The plain way: the first stored stint row of each key, then every lap row in stored order.
    namespace stints = race::schema::fahrerlaufergtab;
    std::map<std::tuple<int, int, int, int>, int> stintOf;
    source.setRecordSource(db::Query::from(stints::table));
    source.refresh();
    // The value is the row's position, and i advances on repeated keys too. If rows 4 and 9 share
    // a key, 4 stays.
    for (int i = 0; !source.eof(); source.moveNext(), ++i)
        stintOf.try_emplace({number(source.field(stints::rennenId)), number(source.field(stints::durchgang)),
                             number(source.field(stints::laufNr)), number(source.field(stints::spurNr))},
                            i);
    // Flags are indexed by the archive's race index, not by race id, hence the raceIndex call
    // below. Races 0, 2, 4 and so on are selected.
    std::vector<char> everyOther(std::size_t(archive.races().size()), 0);
    for (std::size_t i = 0; i < everyOther.size(); i += 2)
        everyOther[i] = 1;
    std::vector<std::tuple<int, int, double, bool>> plain, plainOfSome;
    source.setRecordSource(db::Query::from(laps::table));
    source.refresh();
    for (; !source.eof(); source.moveNext()) {
        const int race = number(source.field(laps::rennenId));
        const auto it =
            stintOf.find({race, number(source.field(laps::durchgang)), number(source.field(laps::laufNr)),
                          number(source.field(laps::spurNr))});
        // A lap without a stint row is not expected from the walk either.
        if (it == stintOf.end())
            continue;
        const auto lap = std::make_tuple(it->second, number(source.field(laps::runde)),
                                         source.field(laps::rundenZeit).toDouble(),
                                         source.field(laps::chaosrunde).toDouble() == 0);
        plain.push_back(lap);
        if (everyOther[std::size_t(archive.raceIndex(race))])
            plainOfSome.push_back(lap);
    }
    // The bound is 262,144 laps.
    ASSERT_GT(plain.size(), 2u << 17); // two threads, then a second block

    const auto walked = [&](stats::Archive::LapWalk walk) {
        std::vector<std::tuple<int, int, double, bool>> out;
        stats::Lap lap;
        while (walk.next(lap))
            out.emplace_back(lap.stint, lap.runde, lap.zeit, lap.chaosNo);
        return out;
    };
    // Vector equality also demands the same order, so blocks joined out of turn would fail.
    EXPECT_TRUE(walked(stats::Archive::LapWalk(archive, source)) == plain);
    EXPECT_TRUE(walked(stats::Archive::LapWalk(archive, source, everyOther)) == plainOfSome);
}
