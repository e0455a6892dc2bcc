/*
 * Writes small race files through the fixture, reads them back, and checks that the API, the live
 * board and the archive agree on a race's state, results and lanes. For the state tests, a table
 * pairs each set of stored rows with the answers expected from them, and the same rows can appear
 * with the race program holding the file and without it. The fixture has to be filled before it
 * writes the file, and the readers then work from the returned path. The colour test at the end
 * needs no file and computes contrast itself instead of relying on the code it checks.
 */
#include "browser/race_detail.h"
#include "db/data_source.h"
#include "live/live_board.h"
#include "race/lock_file.h"
#include "race/race_file.h"
#include "session/parameters.h"
#include "stats/archive.h"
#include "support/race_fixture.h"
#include "web/api_json.h"
#include "web/pages.h"
#include "web/site_data.h"
#include "web/table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string_view>

using namespace korax;
using korax::test::RaceFixture;

namespace {

// Race 2 is the newest; race 1 before it was driven to the end by Anna and Bernd.
struct Case {
    const char* name;
    bool programOpen; // the race program holds the file (its lock file shows a user)
    // Runs before the file is written; several cases share one function and differ only in
    // programOpen.
    void (*rows)(RaceFixture&);
    const char* state; // of race 2, in the API
    const char* phase; // of the live board
    bool winnerOnList; // the archive names a winner of race 2
};

// The result totals match the laps: Anna's three laps of 5.0 give 15.0, Bernd's two of 5.5 give
// 11.0. Keep both in step when changing either.
void drivenRace1(RaceFixture& f) {
    f.race(1, "Vorlauf", "01.03.2019", "18:00");
    f.result(1, "Anna", 1, 3, 15.0);
    f.result(1, "Bernd", 2, 2, 11.0);
    f.stintWithLaps(1, 1, 1, 1, "Anna", {5.0, 5.0, 5.0});
    f.stintWithLaps(1, 1, 1, 2, "Bernd", {5.5, 5.5});
}

// Race 2 with its results as the race program writes them at the start: places, no laps.
void race2(RaceFixture& f) {
    drivenRace1(f);
    f.race(2, "Hauptlauf", "02.03.2019", "18:00");
    f.result(2, "Anna", 1);
    f.result(2, "Bernd", 2);
}
// Stints without a single lap. The table expects "scheduled" while the program is open and
// "aborted" once it is closed.
void race2Stints(RaceFixture& f) {
    race2(f);
    f.stint(2, 1, 1, 1, "Anna");
    f.stint(2, 1, 1, 2, "Bernd");
}
// Only Anna has a lap, and the result rows still carry none, so a closed program leaves nothing to
// name a winner from.
void race2FirstLap(RaceFixture& f) {
    race2(f);
    f.stintWithLaps(2, 1, 1, 1, "Anna", {5.0});
    f.stint(2, 1, 1, 2, "Bernd");
}
// Run 1 driven and its results written; run 2 (each driver on the other lane) set up.
void race2AfterRun1(RaceFixture& f) {
    drivenRace1(f);
    f.race(2, "Hauptlauf", "02.03.2019", "18:00");
    f.result(2, "Anna", 1, 2, 10.0);
    f.result(2, "Bernd", 2, 1, 5.5);
    f.stintWithLaps(2, 1, 1, 1, "Anna", {5.0, 5.0});
    f.stintWithLaps(2, 1, 1, 2, "Bernd", {5.5});
    f.stint(2, 1, 2, 2, "Anna");
    f.stint(2, 1, 2, 1, "Bernd");
}
// The lead changes in run 2: Bernd's 1 + 3 laps beat Anna's 2 + 1, with 5.5 + 15.5 = 21.0 as his
// total time. Standings left over from run 1 would therefore show up as a wrong order.
void race2AllRuns(RaceFixture& f) {
    drivenRace1(f);
    f.race(2, "Hauptlauf", "02.03.2019", "18:00");
    f.result(2, "Bernd", 1, 4, 21.0);
    f.result(2, "Anna", 2, 3, 15.0);
    f.stintWithLaps(2, 1, 1, 1, "Anna", {5.0, 5.0});
    f.stintWithLaps(2, 1, 1, 2, "Bernd", {5.5});
    f.stintWithLaps(2, 1, 2, 2, "Anna", {5.0});
    f.stintWithLaps(2, 1, 2, 1, "Bernd", {5.0, 5.0, 5.5});
}
const Case kCases[] = {
    {"SetUpWithoutStints", true, race2, "scheduled", "line_up", false},
    {"SetUpWithItsFirstRun", true, race2Stints, "scheduled", "line_up", false},
    {"FirstLapDriven", true, race2FirstLap, "running", "run", false},
    {"BetweenRuns", true, race2AfterRun1, "running", "between_runs", false},
    {"EveryRunDriven", true, race2AllRuns, "finished", "finished", true},
    {"ProgramClosedAfterAllRuns", false, race2AllRuns, "finished", "finished", true},
    {"ProgramClosedAfterOneRun", false, race2AfterRun1, "finished", "finished", true},
    {"ProgramClosedBeforeTheFirstLap", false, race2Stints, "aborted", "aborted", false},
    // Laps, but the results still as set up: places without laps are no result.
    {"ProgramClosedWithoutResults", false, race2FirstLap, "aborted", "aborted", false},
};

// Input that isn't a JSON object yields an empty object, so a later comparison with a state or
// phase fails instead of crashing.
QJsonObject jsonOf(const QByteArray& bytes) {
    return QJsonDocument::fromJson(bytes).object();
}

// The parameter is the file version, given both to the fixture that writes and to the RaceFile
// that reads.
class RaceStates : public ::testing::TestWithParam<int> {};

} // namespace

// Each version walks the whole table. A failed ASSERT leaves the test body, so the cases after it
// don't run, while a failed EXPECT lets them go on.
TEST_P(RaceStates, TheApiArchiveAndBoardSayWhereTheNewestRaceStands) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RaceFixture f(GetParam());
        c.rows(f);
        const QString path = f.write();
        // Declared outside the if so that the entry lives until the end of this pass; the expected
        // states depend on it being there during all the reads below.
        std::optional<race::LockFileEntry> lock;
        if (c.programOpen)
            lock.emplace(path, QStringLiteral("Rennprogramm"));
        race::RaceFile file;
        file.setDatabaseName(path);
        file.koraxVers = GetParam();
        // A reference into file, so it is usable only as long as file exists.
        db::DataSource& ds = file.dataKorax;

        const auto race = web::collectRace(2, session::Parameters{}, file);
        ASSERT_TRUE(race);
        EXPECT_EQ(jsonOf(web::raceJson(*race)).value("state").toString(), c.state);
        const QJsonObject live = jsonOf(web::liveJson(live::liveBoard(file), {}));
        EXPECT_EQ(live.value("state").toString(), c.state);
        EXPECT_EQ(live.value("phase").toString(), c.phase);
        // Between runs and at the end the board's standings are the results, row for row.
        const QJsonArray results = jsonOf(web::raceJson(*race)).value("results").toArray();
        const QJsonArray standings = live.value("standings").toArray();
        // As a string_view, == compares the text; on the bare pointer it would compare addresses.
        const std::string_view phase(c.phase);
        if (phase == "run") { // the results of the runs before (none) and this run's laps
            EXPECT_FALSE(live.value("standings_are_results").toBool());
            EXPECT_EQ(standings[0].toObject().value("driver").toString(), QStringLiteral("Anna"));
            EXPECT_EQ(standings[0].toObject().value("laps").toDouble(), 1);
        }
        if (phase == "between_runs" || phase == "finished") {
            EXPECT_TRUE(live.value("standings_are_results").toBool());
            // Equal sizes first, because the loop indexes both arrays by the result count.
            ASSERT_EQ(standings.size(), results.size());
            for (qsizetype i = 0; i < results.size(); ++i) {
                EXPECT_EQ(standings[i].toObject().value("place"), results[i].toObject().value("place"));
                EXPECT_EQ(standings[i].toObject().value("driver"), results[i].toObject().value("driver"));
                EXPECT_EQ(standings[i].toObject().value("laps"), results[i].toObject().value("laps"));
            }
        }

        const stats::Archive stats = stats::Archive::read(ds, GetParam());
        const web::ArchiveData archive = web::collectArchive(ds);
        // Race 1 stays finished in every case, also while the program holds the file for race 2.
        EXPECT_EQ(archive.states.value(1), race::RaceState::Finished);
        const web::Table list = web::archiveTable(archive, {}, web::Links::server());
        ASSERT_EQ(list.rows.size(), 2);
        EXPECT_EQ(!list.rows[0][7].html.isEmpty(), c.winnerOnList); // newest first
        EXPECT_FALSE(list.rows[1][7].html.isEmpty());
        // The two orders are opposite: race 2 is row 0 of the list but index 1 of stats.races().
        EXPECT_EQ(list.rows[0][8].html, race::stateText(race::RaceState(stats.races()[1].state)));

        EXPECT_EQ(race::stateKey(stats.races()[1].state), c.state);
    }
}

// The suffix becomes part of the test name, where googletest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(BothVersions, RaceStates, ::testing::Values(1, 2),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

// The pages and the API list the lanes the race used; the window keeps the stored count.
TEST(RaceLanes, ASixLaneRaceListsSixLanesWhateverTheStoredCount) {
    RaceFixture f(2);
    f.race(1, "Sechs Spuren");
    for (int lane = 1; lane <= 6; ++lane) {
        const QString driver = QStringLiteral("Fahrer %1").arg(lane);
        // Laps fall as places rise: lane 1 gets 9 laps and place 1, lane 6 gets 4 laps and place
        // 6.
        f.result(1, driver, lane, 10 - lane);
        f.stintWithLaps(1, 1, 1, lane, driver, {5.0 + lane / 10.0});
    }
    const QString path = f.write();
    race::RaceFile file;
    file.setDatabaseName(path);
    session::Parameters stored;
    // Fewer than the six lanes driven, so the stored count and the used lanes give different
    // answers.
    stored.spuren = QStringLiteral("4");
    const auto race = web::collectRace(1, stored, file);
    ASSERT_TRUE(race);
    ASSERT_EQ(race->fastestLaps.size(), 6);
    EXPECT_EQ(race->fastestLaps[5].lane, 6);
    // One lap was stored per lane, whatever lap total the result row states.
    EXPECT_EQ(race->fastestLaps[5].laps.size(), 1);
    EXPECT_EQ(jsonOf(web::raceJson(*race)).value("fastest_laps").toArray().size(), 6);
    browser::DetailInputs window;
    window.raceId = 1;
    window.txtSpuren = stored.spuren;
    // Same file, but here the stored 4 decides.
    EXPECT_EQ(browser::fastestLaps(window, file).size(), 4);
}

namespace {

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. Expects "#RRGGBB": the
// pairs start at positions 1, 3 and 5.
double luminance(const QString& rgb) {
    double l = 0;
    const double weight[] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
        const double c = rgb.mid(1 + 2 * i, 2).toInt(nullptr, 16) / 255.0;
        l += weight[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return l;
}

// The lighter colour goes on top, so argument order doesn't matter; the result runs from 1 for
// equal colours to 21 for black on white.
double contrast(const QString& a, const QString& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// The board's lane badges: the defaults apart from each other, every text readable on its lane.
TEST(LaneColours, DefaultsStayApartAndEveryTextReachesWcagContrast) {
    const session::Parameters defaults;
    QStringList shown;
    for (int lane = 1; lane <= 8; ++lane)
        shown.push_back(web::laneColour(defaults.farbe, lane));
    // A set drops duplicates, so 8 means all differ. The loop below then adds the red and blue
    // differences to the contrast; identical colours score 1, and the two yellows named there only
    // about 1.15, below the 1.3 limit.
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), 8);
    // No two defaults as close as the report's yellows of lanes 1 and 6 (#FFFF00, #F0FF0F).
    for (int a = 0; a < 8; ++a)
        for (int b = a + 1; b < 8; ++b)
            EXPECT_GT(
                contrast(shown[a], shown[b]) +
                    std::abs(shown[a].mid(1, 2).toInt(nullptr, 16) - shown[b].mid(1, 2).toInt(nullptr, 16)) /
                        255.0 +
                    std::abs(shown[a].mid(5, 2).toInt(nullptr, 16) - shown[b].mid(5, 2).toInt(nullptr, 16)) /
                        255.0,
                1.3)
                << shown[a].toStdString() << " " << shown[b].toStdString();
    // A colour the club chose stays as it is.
    std::array<QString, 8> stored = defaults.farbe;
    // Index 0 is lane 1. The array is a copy, so the defaults used further down stay unchanged.
    stored[0] = QStringLiteral("#123456");
    EXPECT_EQ(web::laneColour(stored, 1), QStringLiteral("#123456"));

    QStringList backgrounds = shown;
    // The greys sit around the switch: white reaches about 4.54 on #767676 but only 4.48 on
    // #777777, where black is needed.
    backgrounds << QStringLiteral("#123456") << QStringLiteral("#00AFFF") << QStringLiteral("#767676")
                << QStringLiteral("#777777") << QStringLiteral("#808080") << QStringLiteral("#0000FF")
                << QStringLiteral("#FFFF00") << QStringLiteral("#F0FF0F") << QStringLiteral("#000000");
    for (const QString& bg : backgrounds)
        EXPECT_GE(contrast(bg, web::textColourOn(bg)), 4.5) << bg.toStdString();
    // Black reaches about 8.6 on this blue, white only about 2.4.
    EXPECT_EQ(web::textColourOn(QStringLiteral("#00AFFF")), QStringLiteral("#000000")); // not white
    EXPECT_TRUE(web::laneColoursCss(defaults.farbe).contains(".spur2{background:#00AFFF;color:#000000}"));
}
