// A race driven into a database in place: stint totals and results patched by their keys in
// both schema versions, and a whole simulated race as mdbtools and our reader find it.

#include "base/db_error.h"
#include "db/database.h"
#include "demo/race_simulation.h"
#include "jetwrite/row_patcher.h"
#include "race/schema.h"
#include "support/corpus.h"
#include "support/mdb_compare.h"
#include "support/mdb_tools.h"
#include "support/qstring_printer.h"
#include "support/race_fixture.h"

#include <QFile>
#include <gtest/gtest.h>
#include <map>

using namespace korax;
using base::Value;
using test::RaceFixture;

namespace {

namespace st = race::schema::fahrerlaufergtab;

// A number as the row holds it, in a number column or as the text of a version-1 key.
template <typename Data> double number(const Data& data, qsizetype r, const QString& column) {
    const Value v = data->value(r, data->def().columnIndex(column));
    // Brings both schema versions to one form: the text " 17" and the number 17 each give 17.0, so
    // the tests can compare without asking for the version.
    return v.isText() ? v.textValue().trimmed().toDouble() : v.toDouble();
}

// Leaves two tracks that differ in how many lanes have a record: Clubbahn has the given number,
// Kleine Bahn just one. Race 3 is there with a result, a stint and laps, so a test that drives a
// new race must pick out its own rows by race ID.
QString raceFile(RaceFixture& f, int lanes) {
    f.race(3, "Winterpokal");
    f.result(3, "Jörg Müller", 1, 12.5, 60.0);
    f.stintWithLaps(3, 1, 1, 1, "Jörg Müller", {5.1, 5.0});
    for (int spur = 1; spur <= lanes; ++spur)
        f.trackRecord(QStringLiteral("Clubbahn"), spur, 4.9 + spur * 0.01, QStringLiteral("01.02.2019"),
                      QStringLiteral("Jörg Müller"), QStringLiteral("Lotus 72"));
    f.trackRecord(QStringLiteral("Kleine Bahn"), 1, 6.0, QStringLiteral("01.02.2019"),
                  QStringLiteral("Anna Vogt"), QStringLiteral("Alpine A110"));
    return f.write();
}

// The parameter is the schema version, which each test hands to RaceFixture.
class RaceSimulationTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!test::mdbToolsAvailable())
            GTEST_SKIP() << "mdbtools are not installed";
    }
};

TEST_P(RaceSimulationTest, StintTotalsArePatchedByTheirFourKeys) {
    RaceFixture f(GetParam());
    // Three lanes with two runs each give race 5 six stints, of which the patches below may change
    // two.
    for (int spur = 1; spur <= 3; ++spur)
        for (int lauf = 1; lauf <= 2; ++lauf)
            f.stint(5, 1, lauf, spur, QStringLiteral("Fahrer %1").arg(spur));
    f.stint(15, 1, 2, 2, QStringLiteral("Fahrer 2")); // another race, same run and lane
    const QString path = f.write();
    jetwrite::RowPatcher patcher(path);
    // Keys are given as plain numbers in both versions, although version 1 stores them as text.
    // The second request leaves out the heat, which is enough here because race 5 has only heat 1.
    const std::vector<jetwrite::RowPatchRequest> requests{
        {st::table,
         st::rennenId,
         5,
         {{st::laufergrnd, Value::real(7.25)}, {st::bzinrnd, Value::int16(4)}},
         {{st::durchgang, 1}, {st::laufNr, 2}, {st::spurNr, 2}}},
        {st::table, st::rennenId, 5, {{st::bestzeit, Value::real(4.5)}}, {{st::laufNr, 1}, {st::spurNr, 3}}},
    };
    // The counts stand in the order of the requests. If the race were ignored, the first request
    // would also hit the stint of race 15 and return 2.
    EXPECT_EQ(patcher.patch(requests), (std::vector<int>{1, 1}));

    db::Database db(path);
    const auto data = db.snapshot(st::table);
    int changed = 0;
    for (qsizetype r = 0; r < data->rowCount(); ++r) {
        const bool ours = number(data, r, st::rennenId) == 5;
        const bool first = ours && number(data, r, st::laufNr) == 2 && number(data, r, st::spurNr) == 2;
        const bool second = ours && number(data, r, st::laufNr) == 1 && number(data, r, st::spurNr) == 3;
        // Rows that were not meant are checked for 0.0 too, so a patch that lands in a wrong row
        // or column is noticed.
        EXPECT_EQ(number(data, r, st::laufergrnd), first ? 7.25 : 0.0) << "row " << r;
        EXPECT_EQ(number(data, r, st::bzinrnd), first ? 4.0 : 0.0) << "row " << r;
        EXPECT_EQ(number(data, r, st::bestzeit), second ? 4.5 : 0.0) << "row " << r;
        changed += first || second;
    }
    // If the keys matched no row at all, the loop would expect 0.0 everywhere; this makes sure
    // that both patched rows were found.
    EXPECT_EQ(changed, 2);
}

// A whole race: the file reads as mdbtools reads it, each stint's totals follow from its laps
// and the places from the totals.
TEST_P(RaceSimulationTest, ASimulatedRaceReadsAsItWasDriven) {
    RaceFixture f(GetParam());
    const QString path = raceFile(f, 3);
    demo::SimulationOptions options;
    options.lanes = 3;
    options.minutes = 2;
    options.speed = 20000;
    options.seed = 7;
    demo::RaceSimulation race(path, options);
    EXPECT_EQ(race.raceId(), 4);
    EXPECT_EQ(race.track(), QStringLiteral("Clubbahn")); // the smaller track has one lane only
    int runs = 0;
    int laps = 0;
    // An empty result ends the loop once no run is left.
    while (const auto run = race.driveNextRun()) {
        EXPECT_TRUE(run->complete);
        laps += run->laps;
        ++runs;
    }
    EXPECT_EQ(runs, 3);
    // Nine stints of 120 seconds with more than 135 laps in all means an average lap of under 8
    // seconds.
    EXPECT_GT(laps, 3 * 3 * 15);

    db::Database db(path);
    test::MdbCompareStats stats;
    for (const QString& t : db.tableNames())
        // The race's row bears the clock time of its start.
        if (t != QLatin1String("rennen") || test::mdbToolsReadThisRun())
            test::compareWithMdbExport(db, t, stats);

    struct Laps {
        int count = 0;
        double best = 0;
        int bestLap = 0;
        double sum = 0;
    };
    std::map<std::pair<int, int>, Laps> byStint; // run, lane
    const auto zeittab = db.snapshot(u"zeittab");
    for (qsizetype r = 0; r < zeittab->rowCount(); ++r) {
        // The file also holds the laps of race 3, which would otherwise mix with the same run and
        // lane.
        if (number(zeittab, r, QStringLiteral("RennenID")) != 4)
            continue;
        Laps& l = byStint[{int(number(zeittab, r, QStringLiteral("LaufNr"))),
                           int(number(zeittab, r, QStringLiteral("SpurNr")))}];
        const double t = number(zeittab, r, QStringLiteral("RundenZeit"));
        ++l.count;
        EXPECT_EQ(number(zeittab, r, QStringLiteral("Runde")), l.count) << "laps of a stint in their order";
        l.sum += t;
        // A bestLap of 0 means no lap so far. The strict comparison keeps the earlier of two equal
        // times, which is the lap bzinrnd is expected to name.
        if (l.bestLap == 0 || t < l.best) {
            l.best = t;
            l.bestLap = l.count;
        }
    }
    // Three runs on three lanes give nine stints, each with at least one lap.
    EXPECT_EQ(byStint.size(), 9u);
    const auto stints = db.snapshot(st::table);
    int ours = 0;
    for (qsizetype r = 0; r < stints->rowCount(); ++r) {
        if (number(stints, r, st::rennenId) != 4)
            continue;
        ++ours;
        // at() throws for a stint without laps, where operator[] would quietly add an empty entry.
        const Laps& l = byStint.at({int(number(stints, r, st::laufNr)), int(number(stints, r, st::spurNr))});
        // The cast cuts off the part of an unfinished lap, so a total of 23.4 goes with 23 lap
        // rows.
        EXPECT_EQ(int(number(stints, r, st::laufergrnd)), l.count);
        EXPECT_LT(number(stints, r, st::laufergrnd), l.count + 1);
        // The driving time is the full run of 2 minutes, whatever the finished laps add up to.
        EXPECT_EQ(number(stints, r, st::laufergzeit), 120.0);
        EXPECT_EQ(number(stints, r, st::bestzeit), l.best);
        EXPECT_EQ(number(stints, r, st::bzinrnd), l.bestLap);
    }
    EXPECT_EQ(ours, 9);

    namespace er = race::schema::ergebnis;
    const auto results = db.snapshot(er::table);
    std::map<int, double> lapsByPlace;
    for (qsizetype r = 0; r < results->rowCount(); ++r)
        if (number(results, r, er::rennenId) == 4) {
            // Keyed by place, so two drivers sharing a place would overwrite each other and leave
            // fewer than the three entries asserted below.
            lapsByPlace[int(number(results, r, er::endplazierung))] = number(results, r, er::endrunden);
            // Each driver takes part in all three runs: 3 * 120 = 360 seconds.
            EXPECT_EQ(number(results, r, er::endzeit), 360.0);
        }
    ASSERT_EQ(lapsByPlace.size(), 3u);
    EXPECT_GE(lapsByPlace[1], lapsByPlace[2]);
    EXPECT_GE(lapsByPlace[2], lapsByPlace[3]);
}

TEST_P(RaceSimulationTest, NoTrackWithTheLanesIsRefusedBeforeAnythingIsWritten) {
    RaceFixture f(GetParam());
    const QString path = raceFile(f, 3);
    // Read before the simulation is constructed, since the constructor is where the refusal must
    // come. Clubbahn has three lanes and Kleine Bahn one, so neither offers the six asked for.
    const QByteArray before = test::readFileBytes(path);
    demo::SimulationOptions options;
    options.lanes = 6;
    try {
        demo::RaceSimulation race(path, options);
        ADD_FAILURE() << "not refused";
    } catch (const base::DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("tblbahndaten"))) << e.message().toStdString();
    }
    // Compares the whole file, so even a change outside the race tables would show.
    EXPECT_EQ(test::readFileBytes(path), before);
}

// Runs each TEST_P twice, once with text keys (1) and once with number keys (2).
INSTANTIATE_TEST_SUITE_P(BothSchemaVersions, RaceSimulationTest, ::testing::Values(1, 2));

} // namespace
