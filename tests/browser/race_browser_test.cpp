/*
 * Runs the race list and the detail view against databases that RaceFixture writes. Browser opens
 * such a file and fills the list, which selects a race by itself; show then fills the view for the
 * selected race. The view lives as long as the Browser, so what one call leaves in it is still
 * there for the next. Tests that change the selection must call show again before they look at the
 * view.
 */
#include "browser/race_detail.h"
#include "browser/race_list.h"
#include "db/data_source.h"
#include "race/lane_count.h"
#include "race/race_file.h"
#include "race/schema.h"
#include "support/race_fixture.h"

#include <gtest/gtest.h>

using namespace korax;
using korax::test::RaceFixture;

namespace {

struct Browser {
    race::RaceFile file;
    browser::RaceList lbRennen;
    browser::RaceDetail view;

    explicit Browser(const QString& path) {
        file.setDatabaseName(path);
        file.detectKoraxVers();
        browser::RennenFuellen(lbRennen, file.dataKorax);
    }
    void show(const QString& spuren = QStringLiteral("4"), QChar sep = QLatin1Char('.')) {
        browser::DetailInputs in;
        // selected() is null for an empty list, so show may be called only when the file holds a
        // race.
        in.raceId = lbRennen.selected()->id;
        in.txtSpuren = spuren;
        in.decimalSeparator = sep;
        browser::lbRennen_FelderFuellen(view, in, file);
    }
};

} // namespace

TEST(RaceList, EntriesSortByDateThenTimeAndTheNewestIsSelected) {
    RaceFixture f(2);
    f.race(5, "Winterpokal", "24.12.2018", "14:30");
    f.race(9, "aachen Cup", "01.02.2019", "10:00");
    f.race(7, "Zeta", "01.02.2019", "09:30");
    f.race(3, "Frühjahr", "24.12.2018", "14:30");
    Browser b(f.write());
    QStringList texts;
    for (const auto& e : b.lbRennen.entries())
        texts << e.text + QLatin1Char('=') + QString::number(e.id);
    // The date is written year first, so sorting by text is also sorting by time. The two races of
    // 24.12.2018 at 14:30 are then ordered by name, Frühjahr before Winterpokal.
    EXPECT_EQ(texts, QStringList({"2018.12.24 - 14:30  - Frühjahr=3", "2018.12.24 - 14:30  - Winterpokal=5",
                                  "2019.02.01 - 09:30  - Zeta=7", "2019.02.01 - 10:00  - aachen Cup=9"}));
    EXPECT_EQ(b.lbRennen.selectedIndex(), 3);
    EXPECT_EQ(b.lbRennen.selected()->id, 9);
}

TEST(RaceList, SortedTextsIgnoreCaseAndKeepEqualTextsInArrivalOrder) {
    browser::RaceList list;
    list.add("b", 1);
    list.add("B", 2);
    list.add("ä", 3);
    list.add("a", 4);
    list.add("c", 5);
    QList<qint32> ids;
    for (const auto& e : list.entries())
        ids << e.id;
    // The ä sorts next to a and before b, not after c as its character code would have it. b and B
    // count as equal, so 1 stays before 2.
    EXPECT_EQ(ids, QList<qint32>({4, 3, 1, 2, 5}));
}

TEST(RaceList, EmptyTableGivesNoSelection) {
    RaceFixture f(2);
    Browser b(f.write());
    EXPECT_EQ(b.lbRennen.count(), 0);
    EXPECT_EQ(b.lbRennen.selected(), nullptr);
}

class RaceDetailBothVersions : public ::testing::TestWithParam<int> {};

// The parameter is the schema version given to the fixture; both versions must lead to the same
// view.
TEST_P(RaceDetailBothVersions, FillsInfoLabelsResultsAndFastestLaps) {
    RaceFixture f(GetParam());
    // Vorgabe is null so that the info list has a column to leave out.
    f.race(17, "Club Cup", "24.12.2018", "14:30").setNull("Vorgabe").set("VorgabeDauer", 20);
    f.result(17, "Anna", 1, 25, 251.3)
        .set("rückrnderster", 0.5)
        .set("rückrndnächster", 0.25)
        .set("qualizeit", 12.3456);
    f.result(17, "Bernd", 2).setNull("Fahrer");
    f.stint(17, 1, 1, 2, "Blitz");
    f.lap(17, 1, 1, 2, 7, 5.1);
    f.lap(17, 1, 1, 2, 8, 0.0); // not greater than 0: never among the fastest
    f.stint(17, 1, 2, 1, "Carla");
    f.lap(17, 1, 2, 1, 3, 6.25);
    Browser b(f.write());
    b.show();
    const auto& v = b.view;

    EXPECT_EQ(v.rennName, "Club Cup");
    EXPECT_EQ(v.datumZeit, "24.12.2018 14:30");
    EXPECT_EQ(v.rStart, "2018.12.24 14:30");
    EXPECT_EQ(v.zeit, "20");
    EXPECT_EQ(v.strecke, "Clubbahn");
    EXPECT_EQ(v.rennID, base::Value::int32(17));
    EXPECT_FALSE(v.lbRennInfo[0].contains("Vorgabe"));
    // Names and values are parallel lists, so a column left out must be missing from both.
    ASSERT_EQ(v.lbRennInfo[0].size(), v.lbRennInfo[1].size());
    EXPECT_EQ(v.lbRennInfo[0].front(), "ID");
    EXPECT_EQ(v.lbRennInfo[1].front(), "- 17");

    ASSERT_EQ(v.lbErgebnis[1].size(), 2);
    EXPECT_EQ(v.lbErgebnis[0][0], "1");
    EXPECT_EQ(v.lbErgebnis[1][0], "- Anna");
    EXPECT_EQ(v.lbErgebnis[3][0], "- 25.");
    EXPECT_EQ(v.lbErgebnis[4][0], "- 251.3");
    // These numbers have no zero before the separator, and a whole number keeps the bare
    // separator, as in 25. above. The qualifying time instead has three fixed decimals: 12.3456
    // becomes 12.346.
    EXPECT_EQ(v.lbErgebnis[5][0], "- .5");
    EXPECT_EQ(v.lbErgebnis[6][0], "- .25");
    EXPECT_EQ(v.lbErgebnis[7][0], "12.346");
    // A null driver still gets a row, with nothing after the dash, so the columns stay aligned.
    EXPECT_EQ(v.lbErgebnis[1][1], "- ");

    // Four lanes give four headings, and lanes 3 and 4 have no laps beneath theirs. Carla comes
    // first because her lap was on lane 1, although it was in the later Lauf.
    EXPECT_EQ(v.list2, QStringList({"Lauf Spur Runde Zeit    Fahrer", "02   01   003   06.250  Carla",
                                    "Lauf Spur Runde Zeit    Fahrer", "01   02   007   05.100  Blitz",
                                    "Lauf Spur Runde Zeit    Fahrer", "Lauf Spur Runde Zeit    Fahrer"}));
}

INSTANTIATE_TEST_SUITE_P(Schema, RaceDetailBothVersions, ::testing::Values(1, 2));

TEST(RaceDetail, LaneCountTextRoundsHalvesToEven) {
    struct Case {
        // Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Text without a leading
        // number gives 0, and a negative count is passed on as it is.
        const char* text;
        int lanes;
    } cases[] = {{"4", 4},   {"0", 0},   {"", 0},    {"abc", 0}, {"2.5", 2},
                 {"3.5", 4}, {"4,5", 4}, {" 6x", 6}, {"-2", -2}, {"1e2", 100}};
    for (const auto& c : cases)
        EXPECT_EQ(race::laneCountRounded(QString::fromUtf8(c.text)), c.lanes) << c.text;
}

TEST(RaceDetail, LabelsKeepTheEarlierRaceWhereTheNewOneHasNoValue) {
    RaceFixture f(2);
    f.race(1, "Erstes", "01.01.2020", "10:00").set("RennModus", "Punkte");
    f.race(2, "Zweites", "02.01.2020", "10:00").setNull("RennModus");
    Browser b(f.write());
    // Nothing has been shown yet, so the label still has its initial text.
    EXPECT_EQ(b.view.modus, "Modus");
    b.lbRennen.select(0);
    b.show(QStringLiteral("0"));
    EXPECT_EQ(b.view.modus, "Punkte");
    b.lbRennen.select(1);
    b.show(QStringLiteral("0"));
    // The second race has a null RennModus, which leaves the label untouched, while the name below
    // is replaced.
    EXPECT_EQ(b.view.modus, "Punkte");
    EXPECT_EQ(b.view.rennName, "Zweites");
    EXPECT_TRUE(b.view.list2.isEmpty());
}

TEST(RaceDetail, RegionalSeparatorAndOldKeysWithoutTheBlank) {
    RaceFixture f(1);
    f.race(17, "Alt");
    f.result(17, "Anna", 1, 25.5, 100);
    // Written by hand without the leading blank: the old schema's filters do not find it.
    f.result(17, "Nobody", 2).set("RennenID", "17");
    Browser b(f.write());
    // The separator passed in reaches the result columns: 25.5 laps appear as 25,5. Zero lanes
    // keep the fastest laps out of this test.
    b.show(QStringLiteral("0"), QLatin1Char(','));
    EXPECT_EQ(b.view.lbErgebnis[1], QStringList({"- Anna"}));
    EXPECT_EQ(b.view.lbErgebnis[3], QStringList({"- 25,5"}));
}
