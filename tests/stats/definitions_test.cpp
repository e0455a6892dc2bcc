/*
 * Pins down what the statistics mean, using small races whose figures can be worked out by hand.
 * writeClub() fills a RaceFixture database, and the Definitions fixture reads an Archive from it;
 * the tests then hand archive, source and kRules to the page functions and compare both the
 * structures and their JSON. Races, tracks and drivers are indices into the archive, which
 * driver() and raceName() translate from and to names. The Definitions tests run for database
 * versions 1 and 2, while the LapBox, LapRules and Archive tests stand apart.
 */
#include "base/db_error.h"
#include "db/data_source.h"
#include "session/parameters.h"
#include "stats/archive.h"
#include "stats/drivers.h"
#include "stats/lap_rules.h"
#include "stats/race_laps.h"
#include "stats/standings.h"
#include "stats/stats_json.h"
#include "stats/tracks.h"
#include "support/qstring_printer.h"
#include "support/race_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>
#include <tuple>

using namespace korax;
using korax::test::RaceFixture;

namespace {

// Clean laps lie from 2.0 to 8.0, both included.
const stats::LapRules kRules{2.0, 8.0};

// Two races on the Clubbahn and one on the Waldbahn. Anna Berg drives under two spellings,
// the newest stint spelling her "anna berg"; the result of the newest race spells her
// "ANNA BERG", which does not count against a stint. Race 2 holds the edge laps: exactly at
// the minimum and at the threshold (clean), just outside (not), a chaos lap, and laps that tie
// with earlier ones. Clara drives one lap, Dora none that is clean.
QString writeClub(RaceFixture& f) {
    // Races without a BahnName of their own lie on the Clubbahn, the fixture's default track.
    f.race(1, "Frühjahr", "01.03.2019", "14:00");
    f.race(2, "Sommer", "01.06.2019", "14:00");
    f.race(3, "Herbst", "01.09.2019", "10:00").set("BahnName", "Waldbahn");
    // The numbers are race, heat, run and lane, followed by the driver and the laps in the order
    // driven.
    f.stintWithLaps(1, 1, 1, 1, "Anna Berg", {5.0, 5.2, 5.4});
    f.stintWithLaps(1, 1, 1, 2, "Bernd", {6.0, 6.0, 6.0});
    f.stintWithLaps(1, 1, 2, 1, "Bernd", {5.5, 5.5});
    f.stintWithLaps(1, 1, 2, 2, "Anna Berg", {6.5, 6.1});
    f.result(1, "Anna Berg", 1, 5);
    f.result(1, "Bernd", 2, 5);
    // The trailing {5} marks lap 5 as chaos, so its 3.0 is not clean although it lies within the
    // limits. Clean here are 5.0 and 4.9 alone.
    f.stintWithLaps(2, 1, 1, 1, "anna berg", {5.0, 4.9, 9.0, 1.9, 3.0}, {5});
    f.stintWithLaps(2, 1, 1, 2, "Bernd", {2.0, 8.0, 8.001, 1.999});
    f.stintWithLaps(2, 1, 2, 2, "anna berg", {6.1, 6.1});
    f.result(2, "Bernd", 1, 4);
    f.result(2, "anna berg", 2, 7);
    f.stintWithLaps(3, 1, 1, 1, "Clara", {7.0});
    f.stintWithLaps(3, 1, 1, 3, "Dora", {9.5});
    f.result(3, "Clara", 1, 1);
    f.result(3, "Dora", 2, 1);
    // A result without a stint: the race counts for Anna and gives her a place, but it has no laps
    // to take figures from.
    f.result(3, "ANNA BERG", 3);
    f.trackRecord("Clubbahn", 1, 4.95, "01.01.2018", "Alt", "Porsche");
    f.trackRecord("Clubbahn", 3, 3.3, "02.01.2018", "Alt", "Porsche");
    return f.write();
}

// The population standard deviation, computed the plain way.
double deviation(const std::vector<double>& x) {
    // The mean is a division by the number of values, so x must not be empty; callers leave out
    // races without clean laps first.
    const double mean = std::accumulate(x.begin(), x.end(), 0.0) / double(x.size());
    double sum = 0;
    for (double v : x)
        sum += (v - mean) * (v - mean);
    return std::sqrt(sum / double(x.size()));
}

// Builds the club's database anew for each test, in the version that the parameter names. Fixture
// and archive get the same number, since the archive has to read what the fixture wrote.
class Definitions : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The source needs its database before the archive can be read from it.
        source.setDatabaseName(writeClub(fixture));
        archive = stats::Archive::read(source, GetParam());
    }
    int driver(const char* name) const {
        const int d = archive.driverIndex(QString::fromUtf8(name));
        // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that returns a
        // value.
        EXPECT_GE(d, 0) << name;
        return d;
    }
    // Takes an index into the archive's races, not the race's id in the database.
    QString raceName(int race) const { return archive.races()[race].name; }
    // Declared first and so destroyed last, after the source that uses its database.
    RaceFixture fixture{GetParam()};
    db::DataSource source;
    stats::Archive archive;
};

} // namespace

TEST_P(Definitions, ListEveryDriverUnderTheSpellingOfTheNewestStint) {
    struct Row {
        const char* name;
        int races, wins, podiums;
        const char *first, *last;
    };
    // Anna's three races include the Herbst, where she has a result but no stint. Her places 1, 2
    // and 3 make one win and three podiums. Dora's second place counts as a podium though she has
    // no clean lap.
    const Row expected[] = {{"anna berg", 3, 1, 3, "Frühjahr", "Herbst"},
                            {"Bernd", 2, 1, 2, "Frühjahr", "Sommer"},
                            {"Clara", 1, 1, 1, "Herbst", "Herbst"},
                            {"Dora", 1, 0, 1, "Herbst", "Herbst"}};
    const QVector<stats::DriverSummary> list = stats::driverList(archive);
    // Fatal on a mismatch, because the loop below indexes expected by the list's positions.
    ASSERT_EQ(list.size(), std::size(expected));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Row& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(list[i].name, QString::fromUtf8(e.name));
        EXPECT_EQ(list[i].races, e.races);
        EXPECT_EQ(list[i].wins, e.wins);
        EXPECT_EQ(list[i].podiums, e.podiums);
        EXPECT_EQ(raceName(list[i].firstRace), QString::fromUtf8(e.first));
        EXPECT_EQ(raceName(list[i].lastRace), QString::fromUtf8(e.last));
    }
    // Names are found as the engine compares them.
    EXPECT_EQ(archive.driverIndex(u"ANNA BERG"), archive.driverIndex(u"Anna Berg"));
    // An unknown name gives -1, so callers have to test the index before they use it.
    EXPECT_EQ(archive.driverIndex(u"Niemand"), -1);
    EXPECT_EQ(archive.trackIndex(u"CLUBBAHN"), archive.trackIndex(u"Clubbahn"));
}

// The lanes are those its races' stints were driven on: the Clubbahn's stored record on lane 3
// makes no lane of it.
TEST_P(Definitions, ListEveryTrackWithItsRacesAndTheLanesDriven) {
    using Row = std::tuple<QString, int, int, QString, QString>; // name, races, lanes, first, last
    const QVector<stats::TrackSummary> list = stats::trackList(archive);
    QVector<Row> rows;
    for (const stats::TrackSummary& t : list)
        rows.push_back({t.name, t.races, t.lanes, raceName(t.firstRace), raceName(t.lastRace)});
    // Lanes are counted, not taken from the highest number: the Waldbahn was driven on lanes 1 and
    // 3, which makes 2.
    EXPECT_EQ(rows,
              (QVector<Row>{
                  {QStringLiteral("Clubbahn"), 2, 2, QStringLiteral("Frühjahr"), QStringLiteral("Sommer")},
                  {QStringLiteral("Waldbahn"), 1, 2, QStringLiteral("Herbst"), QStringLiteral("Herbst")}}));
    const QJsonArray json = QJsonDocument::fromJson(stats::trackListJson(archive, list)).array();
    // The JSON turns the stored 01.03.2019 into an ISO date.
    EXPECT_EQ(json.at(0).toObject()[u"first_race_date"].toString(), QStringLiteral("2019-03-01"));
    EXPECT_EQ(json.at(0).toObject()[u"last_race_date"].toString(), QStringLiteral("2019-06-01"));
}

TEST_P(Definitions, DriverRacesWithConsistencyAndLaneAdjustedPace) {
    struct Expected {
        const char* driver;
        const char* race;
        std::optional<int> place;
        std::vector<double> cleanLaps;
        // Per stint: its median clean lap and the field's on its lane.
        std::vector<std::pair<double, double>> stintAgainstField;
    };
    // In the Frühjahr Anna's median on lane 1 is 5.2. The field there drove 5.0, 5.2, 5.4, 5.5 and
    // 5.5, her own laps included, so its median is 5.4. On lane 2 it is 6.3 against 6.0. Her pace
    // is the mean of -3.70 and +5.00 percent, about +0.65, where below zero means faster than the
    // field.
    const Expected expected[] = {
        {"Anna Berg", "Frühjahr", 1, {5.0, 5.2, 5.4, 6.5, 6.1}, {{5.2, 5.4}, {6.3, 6.0}}},
        {"Anna Berg", "Sommer", 2, {5.0, 4.9, 6.1, 6.1}, {{4.95, 4.95}, {6.1, 6.1}}},
        {"Anna Berg", "Herbst", 3, {}, {}},
        {"Bernd", "Frühjahr", 2, {6.0, 6.0, 6.0, 5.5, 5.5}, {{6.0, 6.0}, {5.5, 5.4}}},
        {"Bernd", "Sommer", 1, {2.0, 8.0}, {{5.0, 6.1}}},
        {"Clara", "Herbst", 1, {7.0}, {{7.0, 7.0}}},
        {"Dora", "Herbst", 2, {}, {}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::string(e.driver) + " " + e.race);
        const stats::DriverPage page = stats::driverPage(archive, source, driver(e.driver), kRules);
        const auto it = std::find_if(page.races.begin(), page.races.end(), [&](const auto& r) {
            return raceName(r.race) == QString::fromUtf8(e.race);
        });
        ASSERT_NE(it, page.races.end());
        EXPECT_EQ(it->place, e.place);
        EXPECT_EQ(it->cleanLaps, int(e.cleanLaps.size()));
        // Without a clean lap the figures are absent, not zero. The race still has its entry with
        // the place, whether the driver has no stint, as Anna, or just a lap that is too slow, as
        // Dora.
        if (e.cleanLaps.empty()) {
            EXPECT_EQ(it->deviation, std::nullopt);
            EXPECT_EQ(it->laneAdjustedPace, std::nullopt);
            EXPECT_EQ(it->bestLap.has_value(), false);
            continue;
        }
        const double sd = deviation(e.cleanLaps);
        const double mean =
            std::accumulate(e.cleanLaps.begin(), e.cleanLaps.end(), 0.0) / double(e.cleanLaps.size());
        ASSERT_TRUE(it->deviation && it->deviationPercent && it->laneAdjustedPace);
        EXPECT_NEAR(*it->deviation, sd, 1e-12);
        EXPECT_NEAR(*it->deviationPercent, sd / mean * 100, 1e-10);
        double pace = 0;
        // Each stint weighs the same, however many laps it holds.
        for (const auto& [own, field] : e.stintAgainstField)
            pace += (own / field - 1) * 100;
        EXPECT_NEAR(*it->laneAdjustedPace, pace / double(e.stintAgainstField.size()), 1e-10);
        // Compared exactly, as the best lap is one of the stored times. The figures above are
        // computed along two paths and may differ in their last digits.
        EXPECT_EQ(it->bestLap->time, *std::min_element(e.cleanLaps.begin(), e.cleanLaps.end()));
    }
    // The races come in date order, with the result's laps and time as read.
    const stats::DriverPage anna = stats::driverPage(archive, source, driver("Anna Berg"), kRules);
    ASSERT_EQ(anna.races.size(), 3);
    // The page carries the newest spelling, whichever one the driver was looked up by.
    EXPECT_EQ(anna.name, QStringLiteral("anna berg"));
    EXPECT_EQ(raceName(anna.races[0].race), QStringLiteral("Frühjahr"));
    EXPECT_EQ(raceName(anna.races[2].race), QStringLiteral("Herbst"));
    EXPECT_EQ(anna.races[0].laps.toDouble(), 5);
}

TEST_P(Definitions, PersonalBestsPerTrackAndLaneGoToTheEarlierOfEqualLaps) {
    struct Best {
        const char* driver;
        const char* track;
        int lane;
        double time;
        const char* race;
        int heat, run, lap;
    };
    // One entry for each track and lane on which the driver has a clean lap. Bernd's 5.5 on lane 1
    // was driven twice in the same stint, and lap 1 gets it.
    const Best expected[] = {
        // 4.9 of the second race beats the first race's 5.0, which the second race only equals.
        {"Anna Berg", "Clubbahn", 1, 4.9, "Sommer", 1, 1, 2},
        // 6.1 three times: the first race's lap 2 is the earliest.
        {"Anna Berg", "Clubbahn", 2, 6.1, "Frühjahr", 1, 2, 2},
        {"Bernd", "Clubbahn", 1, 5.5, "Frühjahr", 1, 2, 1},
        // Exactly at the minimum lap time counts.
        {"Bernd", "Clubbahn", 2, 2.0, "Sommer", 1, 1, 1},
        {"Clara", "Waldbahn", 1, 7.0, "Herbst", 1, 1, 1},
    };
    QMap<QString, QVector<stats::PersonalBest>> bests;
    for (const char* d : {"Anna Berg", "Bernd", "Clara", "Dora"})
        bests[QString::fromUtf8(d)] = stats::driverPage(archive, source, driver(d), kRules).personalBests;
    EXPECT_TRUE(bests[QStringLiteral("Dora")].isEmpty());
    int count = 0;
    for (const Best& e : expected) {
        SCOPED_TRACE(std::string(e.driver) + " lane " + std::to_string(e.lane));
        const auto& mine = bests[QString::fromUtf8(e.driver)];
        const auto it = std::find_if(mine.begin(), mine.end(), [&](const stats::PersonalBest& b) {
            return archive.tracks()[b.track].name == QString::fromUtf8(e.track) && b.lane == e.lane;
        });
        ASSERT_NE(it, mine.end());
        EXPECT_EQ(it->lap.time, e.time);
        EXPECT_EQ(raceName(it->lap.at.race), QString::fromUtf8(e.race));
        EXPECT_EQ(it->lap.at.heat, e.heat);
        EXPECT_EQ(it->lap.at.run, e.run);
        EXPECT_EQ(it->lap.at.lap, e.lap);
        ++count;
    }
    // The loop above would not notice a personal best too many, so the totals are compared as
    // well.
    int total = 0;
    for (const auto& list : bests)
        total += int(list.size());
    EXPECT_EQ(total, count);
}

TEST_P(Definitions, TrackPageHoldsStoredRecordsBesideTheLapsLaneBiasAndHistory) {
    const stats::TrackPage page = stats::trackPage(archive, source, archive.trackIndex(u"clubbahn"), kRules);
    EXPECT_EQ(page.name, QStringLiteral("Clubbahn"));
    EXPECT_EQ(page.races, 2);
    // Ten clean laps of the Frühjahr and six of the Sommer. In order, the eighth is 5.5 and the
    // ninth 6.0, and the median lies halfway at 5.75.
    EXPECT_EQ(page.cleanLaps, 16);
    ASSERT_TRUE(page.median);
    EXPECT_DOUBLE_EQ(*page.median, (5.5 + 6.0) / 2);
    // Lane 3 is listed for its stored record alone, although no stint was driven on it.
    ASSERT_EQ(page.lanes.size(), 3);

    struct History {
        double time;
        const char* race;
        const char* driver;
    };
    struct Lane {
        int lane;
        std::optional<double> stored;
        std::optional<double> median;
        bool differs;
        std::vector<History> history;
    };
    // Lane 1 differs because 4.9 was driven against a stored 4.95. Lanes 2 and 3 differ because
    // one side is missing: lane 2 has no stored record and lane 3 no clean lap. The 5.0 of the
    // Sommer only equals the record, so the history goes on with 4.9.
    const Lane expected[] = {
        {1, 4.95, 5.2, true, {{5.0, "Frühjahr", "anna berg"}, {4.9, "Sommer", "anna berg"}}},
        {2, std::nullopt, 6.1, true, {{6.0, "Frühjahr", "Bernd"}, {2.0, "Sommer", "Bernd"}}},
        {3, 3.3, std::nullopt, true, {}},
    };
    for (int i = 0; i < 3; ++i) {
        const Lane& e = expected[i];
        const stats::TrackLane& l = page.lanes[i];
        SCOPED_TRACE(e.lane);
        EXPECT_EQ(l.lane, e.lane);
        EXPECT_EQ(l.storedRecord.has_value(), e.stored.has_value());
        if (e.stored) {
            EXPECT_EQ(l.storedRecord->time.toDouble(), *e.stored);
            EXPECT_EQ(l.storedRecord->driver, base::Value::text(QStringLiteral("Alt")));
        }
        // Exact comparison works here because lane 1 has seven clean laps and lane 2 nine, so each
        // median is a lap as it was driven.
        EXPECT_EQ(l.median, e.median);
        if (e.median) {
            // Lane 1 gives (5.2 / 5.75 - 1) * 100, about -9.6 percent, so it is faster than the
            // track as a whole. Lane 2 gives about +6.1.
            EXPECT_DOUBLE_EQ(*l.biasPercent, (*e.median / *page.median - 1) * 100);
        }
        EXPECT_EQ(l.recordDiffers, e.differs);
        ASSERT_EQ(l.history.size(), e.history.size());
        for (std::size_t h = 0; h < e.history.size(); ++h) {
            EXPECT_EQ(l.history[h].time, e.history[h].time);
            EXPECT_EQ(raceName(l.history[h].at.race), QString::fromUtf8(e.history[h].race));
            // A lap points to its stint, and the stint to its driver; both are indices into the
            // archive.
            const int d = archive.stints()[l.history[h].at.stint].driver;
            EXPECT_EQ(archive.drivers()[d].name, QString::fromUtf8(e.history[h].driver));
        }
        EXPECT_EQ(l.fastestCleanLap.has_value(), !e.history.empty());
    }
}

// Uses a database of its own, with one race on one lane, beside the club's that SetUp has made.
TEST_P(Definitions, StoredRecordEqualToTheFastestLapIsNoDifference) {
    RaceFixture f(GetParam());
    f.race(1, "Lauf");
    f.stintWithLaps(1, 1, 1, 1, "Anna", {5.0, 4.5});
    f.trackRecord("Clubbahn", 1, 4.5, "01.01.2018", "Anna", "Porsche");
    db::DataSource s;
    s.setDatabaseName(f.write());
    const stats::Archive a = stats::Archive::read(s, GetParam());
    // Index 0 is the one track this database has.
    const stats::TrackPage page = stats::trackPage(a, s, 0, kRules);
    ASSERT_EQ(page.lanes.size(), 1);
    EXPECT_FALSE(page.lanes[0].recordDiffers);
    // With a single lane its median is the track's as well, 4.75, so the quotient is exactly 1.
    EXPECT_EQ(page.lanes[0].biasPercent, 0.0);
}

TEST_P(Definitions, RecordHistoryHoldsOneEntryForEachRaceInWhichTheRecordFell) {
    RaceFixture f(GetParam());
    f.race(1, "Lauf");
    // The race enters the history once, with the best it reached: 4.8 on lap 3. The 5.0 and 4.9 on
    // the way leave no entries, and 4.85 lowers nothing.
    f.stintWithLaps(1, 1, 1, 1, "Anna", {5.0, 4.9, 4.8, 4.85}); // three laps lowered it in one race
    db::DataSource s;
    s.setDatabaseName(f.write());
    const stats::Archive a = stats::Archive::read(s, GetParam());
    const stats::TrackPage page = stats::trackPage(a, s, 0, kRules);
    ASSERT_EQ(page.lanes.size(), 1);
    ASSERT_EQ(page.lanes[0].history.size(), 1);
    EXPECT_EQ(page.lanes[0].history[0].time, 4.8);
    EXPECT_EQ(page.lanes[0].history[0].at.lap, 3);
}

TEST_P(Definitions, RunsOfARaceWithTheirGaps) {
    // raceIndex() turns the database's id 2 into the archive's index, which raceLaps() expects.
    const stats::RaceLaps race = stats::raceLaps(archive, source, archive.raceIndex(2), kRules);
    // The laps of 1.9 and 1.999 are faster but lie below the minimum, so 2.0 is the best.
    EXPECT_EQ(race.bestCleanLap, 2.0);
    ASSERT_EQ(race.runs.size(), 2);
    const stats::Run& run = race.runs[0];
    EXPECT_EQ(run.heat, 1);
    EXPECT_EQ(run.run, 1);
    ASSERT_EQ(run.lanes.size(), 2);
    EXPECT_EQ(run.lanes[0].driver, QStringLiteral("anna berg"));
    ASSERT_EQ(run.lanes[0].laps.size(), 5);
    // The two flags are separate: laps 3 and 4, 9.0 and 1.9, are not clean for their times without
    // being chaos, while lap 5 is not clean because it is chaos.
    const bool chaos[] = {false, false, false, false, true};
    const bool clean[] = {true, true, false, false, false};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(run.lanes[0].laps[k].lap, k + 1);
        EXPECT_EQ(run.lanes[0].laps[k].chaos, chaos[k]) << k;
        EXPECT_EQ(run.lanes[0].laps[k].clean, clean[k]) << k;
    }
    // Lane 1: 5.0, 9.9, 18.9, 20.8, 23.8; lane 2: 2.0, 10.0, 18.001, 20.0.
    const QVector<QVector<double>> gaps = stats::runGaps(run);
    // A gap is the time behind whoever finished the same lap number first, and laps that are not
    // clean count in full. On lap 1 lane 1 is 5.0 - 2.0 = 3.0 behind; on lap 2 lane 2 is 10.0 -
    // 9.9 = 0.1 behind. Lap 5 was driven on lane 1 alone, so its gap is 0.
    const std::vector<std::vector<double>> expected{{3.0, 0.0, 0.899, 0.8, 0.0}, {0.0, 0.1, 0.0, 0.0}};
    ASSERT_EQ(gaps.size(), 2);
    for (int lane = 0; lane < 2; ++lane) {
        ASSERT_EQ(gaps[lane].size(), qsizetype(expected[lane].size()));
        for (std::size_t k = 0; k < expected[lane].size(); ++k)
            EXPECT_NEAR(gaps[lane][k], expected[lane][k], 1e-9) << lane << " " << k;
    }
    // Boxes of the drivers' clean laps, by name.
    ASSERT_EQ(race.boxes.size(), 2);
    EXPECT_EQ(race.boxes[0].driver, QStringLiteral("anna berg"));
    // A box covers the whole race: Anna's 5.0 and 4.9 from run 1 and her two 6.1 from run 2. Bernd
    // has just 2.0 and 8.0.
    EXPECT_EQ(race.boxes[0].count, 4);
    EXPECT_EQ(race.boxes[1].count, 2);
}

TEST_P(Definitions, JsonCarriesTheFiguresUnderTheApisKeys) {
    const stats::DriverPage anna = stats::driverPage(archive, source, driver("Anna Berg"), kRules);
    const QJsonObject page = QJsonDocument::fromJson(stats::driverPageJson(archive, anna)).object();
    EXPECT_EQ(page[u"name"].toString(), QStringLiteral("anna berg"));
    const QJsonObject first = page[u"races"].toArray().at(0).toObject();
    // The JSON names races by their database id, so the first race is 1 although its index in the
    // archive is 0.
    EXPECT_EQ(first[u"race_id"].toInt(), 1);
    EXPECT_EQ(first[u"date"].toString(), QStringLiteral("2019-03-01"));
    EXPECT_EQ(first[u"start"].toString(), QStringLiteral("2019.03.01 14:00"));
    EXPECT_EQ(first[u"track"].toString(), QStringLiteral("Clubbahn"));
    EXPECT_EQ(first[u"place"].toInt(), 1);
    // Equal to the last bit, so the JSON has to carry enough digits for the same double to come
    // back.
    EXPECT_EQ(first[u"consistency"].toDouble(), *anna.races[0].deviation);
    EXPECT_EQ(first[u"lane_adjusted_pace"].toDouble(), *anna.races[0].laneAdjustedPace);
    const QJsonObject last = page[u"races"].toArray().at(2).toObject();
    // isNull() is false for a missing key, so the key has to be there with a null value.
    EXPECT_TRUE(last[u"consistency"].isNull()); // no clean lap
    const QJsonObject best = page[u"personal_bests"].toArray().at(0).toObject();
    // Comparing the whole object also catches a key too many or too few.
    EXPECT_EQ(best, (QJsonObject{{u"track"_qs, u"Clubbahn"_qs},
                                 {u"lane"_qs, 1},
                                 {u"time"_qs, 4.9},
                                 {u"race_id"_qs, 2},
                                 {u"date"_qs, u"2019-06-01"_qs},
                                 {u"heat"_qs, 1},
                                 {u"run"_qs, 1},
                                 {u"lap"_qs, 2}}));

    const QJsonObject table =
        QJsonDocument::fromJson(stats::standingsJson(archive, stats::standings(archive, source, 2019,
                                                                               stats::SeasonRules{}, kRules)))
            .object();
    EXPECT_EQ(table[u"year"].toInt(), 2019);
    EXPECT_EQ(table[u"races"].toArray(), (QJsonArray{1, 2, 3}));
    const QJsonObject leader = table[u"standings"].toArray().at(0).toObject();
    EXPECT_EQ(leader[u"driver"].toString(), QStringLiteral("anna berg"));
    // Places 1, 2 and 3 bring 10, 8 and 6 points under the default season rules, 24 together, and
    // none of the first race's points are dropped.
    EXPECT_EQ(leader[u"points"].toInt(), 10 + 8 + 6);
    EXPECT_EQ(leader[u"per_race"].toArray().size(), 3);
    EXPECT_FALSE(leader[u"per_race"].toArray().at(0).toObject()[u"dropped"].toBool());

    const QJsonObject track =
        QJsonDocument::fromJson(
            stats::trackPageJson(archive,
                                 stats::trackPage(archive, source, archive.trackIndex(u"Clubbahn"), kRules)))
            .object();
    // Lanes stand in the array from lane 1 on, so position 0 is lane 1 and position 2 the undriven
    // lane 3.
    const QJsonObject lane1 = track[u"lanes"].toArray().at(0).toObject();
    EXPECT_EQ(lane1[u"stored_record"].toObject()[u"time"].toDouble(), 4.95);
    EXPECT_EQ(lane1[u"stored_record"].toObject()[u"driver"].toString(), QStringLiteral("Alt"));
    EXPECT_EQ(lane1[u"fastest_clean_lap"].toObject()[u"driver"].toString(), QStringLiteral("anna berg"));
    // The 4.9 comes from race 2, whose stored spelling is the one shown.
    EXPECT_EQ(lane1[u"fastest_clean_lap"].toObject()[u"race_id"].toInt(), 2);
    EXPECT_TRUE(lane1[u"record_differs"].toBool());
    EXPECT_EQ(lane1[u"history"].toArray().size(), 2);
    EXPECT_TRUE(track[u"lanes"].toArray().at(2).toObject()[u"median"].isNull());

    const QJsonArray list =
        QJsonDocument::fromJson(stats::driverListJson(archive, stats::driverList(archive))).array();
    EXPECT_EQ(list.at(0).toObject()[u"first_race_date"].toString(), QStringLiteral("2019-03-01"));
    EXPECT_EQ(list.at(0).toObject()[u"last_race_date"].toString(), QStringLiteral("2019-09-01"));
}

// The generator names the instances Version1 and Version2, so a failure shows which database
// version it belongs to.
INSTANTIATE_TEST_SUITE_P(BothVersions, Definitions, ::testing::Values(1, 2),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

TEST(LapBox, FiguresOfSmallSamples) {
    struct Case {
        std::vector<double> laps;
        double min, q1, median, q3, max, low, high;
        std::vector<double> outliers;
    };
    // Quartiles are interpolated between neighbours: for 5 and 6 the first lies a quarter of the
    // way, at 5.25. In the third case 100 lies far above the box from 2 to 4, so the whisker stops
    // at 4. In the last the box has no height, and both 2 and 9 are outliers.
    const Case cases[] = {
        {{5.0}, 5, 5, 5, 5, 5, 5, 5, {}},
        {{6.0, 5.0}, 5, 5.25, 5.5, 5.75, 6, 5, 6, {}},
        {{3, 1, 4, 2, 100}, 1, 2, 3, 4, 100, 1, 4, {100}},
        {{5, 5, 5, 5, 2, 9}, 2, 5, 5, 5, 9, 5, 5, {2, 9}},
    };
    for (const Case& c : cases) {
        // The laps come unsorted in several cases, so lapBox() has to order them itself.
        const stats::LapBox b = stats::lapBox(QStringLiteral("x"), c.laps);
        EXPECT_EQ(b.count, int(c.laps.size()));
        EXPECT_DOUBLE_EQ(b.min, c.min);
        EXPECT_DOUBLE_EQ(b.q1, c.q1);
        EXPECT_DOUBLE_EQ(b.median, c.median);
        EXPECT_DOUBLE_EQ(b.q3, c.q3);
        EXPECT_DOUBLE_EQ(b.max, c.max);
        EXPECT_DOUBLE_EQ(b.lowWhisker, c.low);
        EXPECT_DOUBLE_EQ(b.highWhisker, c.high);
        EXPECT_EQ(std::vector<double>(b.outliers.begin(), b.outliers.end()), c.outliers);
    }
}

TEST(LapRules, ReadTheSettingsAsTheReportDoes) {
    const stats::LapRules r = stats::LapRules::fromTexts(u"0.2", u"8");
    EXPECT_EQ(r.minZeit, 0.2);
    EXPECT_EQ(r.anomalie, 8.0);
    // The two texts are read differently. The minimum may have blanks around it but must be a
    // number, while the threshold is read as far as it makes one: "12,5 Sekunden" stops at the
    // comma and gives 12, "abc" gives 0.
    EXPECT_EQ(stats::LapRules::fromTexts(u" 1.5 ", u"12,5 Sekunden").anomalie, 12.0);
    EXPECT_EQ(stats::LapRules::fromTexts(u"1", u"abc").anomalie, 0.0);
    // A decimal comma or an empty text in the minimum is an error, not a zero.
    EXPECT_THROW(stats::LapRules::fromTexts(u"0,5", u"8"), base::DbError);
    EXPECT_THROW(stats::LapRules::fromTexts(u"", u"8"), base::DbError);
    // The stored defaults: "0.2" and "8".
    const stats::LapRules defaults = stats::LapRules::of(session::Parameters{});
    EXPECT_EQ(defaults.minZeit, 0.2);
    EXPECT_EQ(defaults.anomalie, 8.0);
    // Both ends belong to the clean laps; chaos laps never do.
    const stats::LapRules rules{2.0, 8.0};
    EXPECT_TRUE(rules.isClean(2.0, true));
    EXPECT_TRUE(rules.isClean(8.0, true));
    EXPECT_FALSE(rules.isClean(1.999, true));
    EXPECT_FALSE(rules.isClean(8.001, true));
    // The second argument is false for a chaos lap; by its time alone 5.0 would be clean.
    EXPECT_FALSE(rules.isClean(5.0, false));
}

TEST(Archive, RacesInTheRaceListsDateOrderWhateverTheirIds) {
    RaceFixture f(2);
    // The ids run against the dates on purpose: race 5 is older than race 2, and race 4 started an
    // hour before race 2 on the same day.
    f.race(5, "Winterpokal", "24.12.2018", "14:30");
    f.race(2, "Neujahr", "01.02.2019", "09:00");
    f.race(3, "Kurz", "1.2.19", "");
    f.race(4, "Früh", "01.02.2019", "08:00");
    f.stintWithLaps(5, 1, 1, 1, "ANNA", {5.0});
    f.stintWithLaps(2, 1, 1, 1, "Anna", {5.0});
    f.stintWithLaps(3, 1, 1, 1, "anna", {5.0}); // the short date sorts first
    db::DataSource source;
    source.setDatabaseName(f.write());
    const stats::Archive a = stats::Archive::read(source, 2);
    QStringList order;
    for (const stats::Race& r : a.races())
        order << r.name;
    EXPECT_EQ(order, (QStringList{u"Kurz"_qs, u"Winterpokal"_qs, u"Früh"_qs, u"Neujahr"_qs}));
    // The short date 1.2.19 yields no year, so the race has season 0.
    EXPECT_EQ(a.races()[0].season, 0);
    EXPECT_EQ(a.races()[1].start(), QStringLiteral("2018.12.24 14:30"));
    EXPECT_EQ(a.races()[3].season, 2019);
    ASSERT_EQ(a.drivers().size(), 1);
    // Three spellings make one driver. The Neujahr race holds the newest stint, so its "Anna" is
    // the name kept, although "anna" has the higher race id.
    EXPECT_EQ(a.drivers()[0].name, QStringLiteral("Anna"));
}
