/*
 * Tests season standings on small databases that RaceFixture writes and Archive reads back, for
 * schema versions 1 and 2. One loop runs the table of cases, turning each standings row into a
 * short text and comparing the whole list, so that tie-breaks show as row order. A second test
 * checks the counts beside the points, and the last checks the parsing of season rules, which
 * needs no database.
 */
#include "base/db_error.h"
#include "db/data_source.h"
#include "stats/archive.h"
#include "stats/standings.h"
#include "support/qstring_printer.h"
#include "support/race_fixture.h"

#include <gtest/gtest.h>

using namespace korax;
using korax::test::RaceFixture;

namespace {

// The date is day.month.year text. The type is stored as given, and an empty one is a case of its
// own.
struct RaceSpec {
    int id;
    const char* datum;
    const char* typ;
};
struct ResultSpec {
    int race;
    const char* fahrer;
    int place; // 0: Null
};
// One lap, which the test stores as a stint of its own.
struct LapSpec {
    int race;
    const char* fahrer;
    double zeit;
};

// Three races of 2019 unless a case brings its own.
const std::vector<RaceSpec> kThreeRaces{
    {1, "10.01.2019", "Rennen"}, {2, "10.02.2019", "Rennen"}, {3, "10.03.2019", "Rennen"}};

struct Case {
    const char* name;
    std::vector<RaceSpec> races;
    std::vector<ResultSpec> results;
    std::vector<LapSpec> laps;
    stats::SeasonRules rules;
    // Each row as "driver points = per-race points", a dropped result with "*".
    std::vector<const char*> expected;
};

// The points are listed from first place on, and a drop of 0 keeps every result.
stats::SeasonRules rules(QVector<int> points, int drop = 0, QStringList types = {QStringLiteral("Rennen")}) {
    return stats::SeasonRules{std::move(types), std::move(points), drop};
}
// The cases rely on these defaults giving 10, 8 and 6 points for the first three places and none
// for ninth. It must stay above kCases, which copies it during initialization.
const stats::SeasonRules kDefault;

// Ties are built by arithmetic: with points 3, 2, 1, Bernd's 3 + 1 and Anna's 2 + 2 both make 4,
// and Bernd's win decides. Dropped results stay in the row but leave the sum: with one drop,
// Anna's 10, 10 and 1 make 20, while Clara's only result, a 6, is dropped and leaves 0. With two
// drops, 10, 10 and 8 lose the 8 and then the earlier 10.
const Case kCases[] = {
    {"PointsDecide",
     kThreeRaces,
     {{1, "Anna", 2}, {1, "Bernd", 1}, {2, "Anna", 2}, {2, "Bernd", 1}},
     {},
     kDefault,
     {"Bernd 20 = 10 10", "Anna 16 = 8 8"}},
    {"MoreWinsBreakAPointsTie",
     kThreeRaces,
     {{1, "Anna", 2}, {2, "Anna", 2}, {1, "Bernd", 1}, {2, "Bernd", 3}},
     {},
     rules({3, 2, 1}),
     {"Bernd 4 = 3 1", "Anna 4 = 2 2"}},
    {"ThenMoreSecondPlaces",
     kThreeRaces,
     {{1, "Anna", 1}, {2, "Anna", 3}, {1, "Bernd", 2}, {2, "Bernd", 1}},
     {},
     rules({2, 1, 1}),
     {"Bernd 3 = 1 2", "Anna 3 = 2 1"}},
    {"ThenTheBetterBestLapOfTheSeason",
     kThreeRaces,
     {{1, "Anna", 1}, {1, "Bernd", 2}, {2, "Anna", 2}, {2, "Bernd", 1}, {1, "Clara", 3}},
     {{1, "Anna", 5.1}, {2, "Bernd", 5.0}, {2, "Anna", 5.3}, {3, "Clara", 4.0}},
     kDefault,
     {"Bernd 18 = 8 10", "Anna 18 = 10 8", "Clara 6 = 6"}},
    {"ThenTheName",
     kThreeRaces,
     {{1, "Clara", 1}, {2, "Bernd", 1}, {3, "anna", 1}, {1, "Dora", 2}},
     {{1, "Dora", 5.0}},
     kDefault,
     {"anna 10 = 10", "Bernd 10 = 10", "Clara 10 = 10", "Dora 8 = 8"}},
    {"ACleanLapBeforeNone",
     kThreeRaces,
     {{1, "Anna", 1}, {2, "Bernd", 1}},
     {{1, "Bernd", 12.0}, {2, "Bernd", 7.5}},
     kDefault,
     {"Bernd 10 = 10", "Anna 10 = 10"}},
    {"NullPlacesAndPlacesBeyondTheTableScoreNothing",
     kThreeRaces,
     {{1, "Anna", 0}, {1, "Bernd", 9}, {1, "Clara", 1}},
     {},
     kDefault,
     {"Clara 10 = 10", "Bernd 0 = 0", "Anna 0 = 0"}},
    {"WorstResultsDropped",
     kThreeRaces,
     {{1, "Anna", 1},
      {2, "Anna", 1},
      {3, "Anna", 8},
      {1, "Bernd", 2},
      {2, "Bernd", 2},
      {3, "Bernd", 2},
      {1, "Clara", 3}},
     {},
     rules({10, 8, 6, 5, 4, 3, 2, 1}, 1),
     {"Anna 20 = 10 10 1*", "Bernd 16 = 8* 8 8", "Clara 0 = 6*"}},
    {"TheEarlierOfEqualResultsDropped",
     kThreeRaces,
     {{1, "Anna", 1}, {2, "Anna", 1}, {3, "Anna", 2}},
     {},
     rules({10, 8}, 2),
     {"Anna 10 = 10* 10 8*"}},
    {"OnlyCountedTypesOfTheYear",
     {{1, "10.01.2019", "Rennen"},
      {2, "11.01.2019", "Training"},
      {3, "12.01.2019", "rennen"},
      {4, "01.01.2020", "Rennen"},
      {5, "13.01.2019", ""}},
     {{1, "Anna", 1}, {2, "Anna", 1}, {3, "Anna", 2}, {4, "Anna", 1}, {5, "Anna", 1}, {2, "Bernd", 2}},
     {},
     kDefault,
     {"Anna 18 = 10 8"}},
    {"TypesAreASetting",
     {{1, "10.01.2019", "Rennen"}, {2, "11.01.2019", "Training"}, {3, "12.01.2019", "Pokal"}},
     {{1, "Anna", 1}, {2, "Anna", 2}, {3, "Anna", 3}, {2, "Bernd", 1}},
     {},
     rules({10, 8, 6}, 0, {QStringLiteral("training"), QStringLiteral("Pokal")}),
     {"Anna 14 = 8 6", "Bernd 10 = 10"}},
    {"ADriverUnderTwoSpellingsIsOne",
     kThreeRaces,
     {{1, "Jörg Müller", 1}, {2, "JÖRG MÜLLER", 2}, {2, "Anna", 1}},
     {},
     kDefault,
     {"JÖRG MÜLLER 18 = 10 8", "Anna 10 = 10"}},
};

// The summary of a row as the cases write it.
QString summary(const stats::Archive& a, const stats::StandingsRow& row) {
    // Gives for instance "Anna 20 = 10 10 1*". The name is the archive's spelling, which for a
    // driver stored under two spellings is the one the case expects.
    QString s = a.drivers()[row.driver].name + QStringLiteral(" %1 =").arg(row.points);
    for (const stats::StandingsResult& r : row.perRace)
        s += QStringLiteral(" %1%2").arg(r.points).arg(r.dropped ? QStringLiteral("*") : QString());
    return s;
}

class Standings : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(Standings, ScoreAndOrderAsTheRulesSay) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case, since the cases reuse the race ids from 1 on.
        RaceFixture f(GetParam());
        for (const RaceSpec& r : c.races)
            f.race(r.id, QStringLiteral("Lauf %1").arg(r.id), QString::fromUtf8(r.datum))
                .set("RennTyp", r.typ);
        for (const ResultSpec& r : c.results) {
            // Place 0 stands for Null: the row is first made with 99 as a filler, then the place
            // is cleared.
            auto row = f.result(r.race, QString::fromUtf8(r.fahrer), r.place == 0 ? 99 : r.place);
            if (r.place == 0)
                row.setNull("endplazierung");
        }
        // Counts on across all laps of the case, so two laps in one race get different heats and
        // do not share a stint.
        int heat = 0;
        for (const LapSpec& l : c.laps)
            f.stintWithLaps(l.race, ++heat, 1, 1, QString::fromUtf8(l.fahrer), {l.zeit});
        db::DataSource source;
        // All rows have to be in the fixture before write(), whose result names the file to open.
        source.setDatabaseName(f.write());
        const stats::Archive a = stats::Archive::read(source, GetParam());
        // The limit of 8 matters to ACleanLapBeforeNone: Bernd's 12.0 is no clean lap, his 7.5 is.
        const stats::Standings s = stats::standings(a, source, 2019, c.rules, stats::LapRules{1, 8});
        std::vector<QString> got;
        for (const stats::StandingsRow& row : s.rows)
            got.push_back(summary(a, row));
        std::vector<QString> want;
        for (const char* e : c.expected)
            want.push_back(QString::fromUtf8(e));
        EXPECT_EQ(got, want);
        // Places run 1, 2, 3 without sharing, even where drivers have equal points and only the
        // name orders them.
        for (int i = 0; i < int(s.rows.size()); ++i)
            EXPECT_EQ(s.rows[i].place, i + 1);
    }
}

TEST_P(Standings, CountRacesWinsAndTheBestPlace) {
    RaceFixture f(GetParam());
    // No type is set here, unlike in the cases, and the races must still count under the default
    // rules.
    for (const RaceSpec& r : kThreeRaces)
        f.race(r.id, QStringLiteral("Lauf %1").arg(r.id), QString::fromUtf8(r.datum));
    f.result(1, "Anna", 3);
    f.result(2, "Anna", 1);
    f.result(3, "Anna", 1);
    // Bernd's only result has no place: it counts as a race, but gives no win and no best place.
    f.result(3, "Bernd", 2).setNull("endplazierung");
    db::DataSource source;
    source.setDatabaseName(f.write());
    const stats::Archive a = stats::Archive::read(source, GetParam());
    const stats::Standings s = stats::standings(a, source, 2019, kDefault, stats::LapRules{1, 8});
    // These are positions in the archive, not ids: races 1, 2 and 3 stand at 0, 1 and 2.
    EXPECT_EQ(s.races, (QVector<int>{0, 1, 2}));
    ASSERT_EQ(s.rows.size(), 2);
    EXPECT_EQ(s.rows[0].races, 3);
    EXPECT_EQ(s.rows[0].wins, 2);
    EXPECT_EQ(s.rows[0].bestPlace, 1);
    EXPECT_EQ(s.rows[1].races, 1);
    EXPECT_EQ(s.rows[1].wins, 0);
    EXPECT_EQ(s.rows[1].bestPlace, std::nullopt);
    // A year without races has empty standings.
    EXPECT_TRUE(stats::standings(a, source, 2018, kDefault, stats::LapRules{1, 8}).rows.isEmpty());
    // The year appears once, though three races fall in it.
    EXPECT_EQ(stats::seasons(a), (QVector<int>{2019}));
}

INSTANTIATE_TEST_SUITE_P(BothVersions, Standings, ::testing::Values(1, 2),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

TEST(SeasonRules, ReadPointsTypesAndDropsOrSayWhatIsWrong) {
    EXPECT_EQ(stats::SeasonRules::parsePoints(u"25,18, 15 ,12"), (QVector<int>{25, 18, 15, 12}));
    // Blanks are trimmed and the empty entry after the last comma is dropped. Points are stricter:
    // an empty entry, as in "10,,8", throws.
    EXPECT_EQ(stats::SeasonRules::parseTypes(u" Rennen , Pokal,"),
              (QStringList{QStringLiteral("Rennen"), QStringLiteral("Pokal")}));
    EXPECT_EQ(stats::SeasonRules::parseDrop(u"2"), 2);
    for (const char16_t* bad : {u"", u"10,,8", u"10;8", u"-1", u"1.5", u"ten"})
        EXPECT_THROW(stats::SeasonRules::parsePoints(bad), base::DbError)
            << QString::fromUtf16(bad).toStdString();
    // Only blank entries would leave no type to count, so this is an error and not an empty list.
    EXPECT_THROW(stats::SeasonRules::parseTypes(u" , "), base::DbError);
    EXPECT_THROW(stats::SeasonRules::parseDrop(u"-1"), base::DbError);
    EXPECT_THROW(stats::SeasonRules::parseDrop(u""), base::DbError);
}
