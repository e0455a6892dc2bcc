/*
 * Checks the exact lines that the report's sections write for small races, each made to hit one
 * rule: repeated headers, row breaks, limits, rounding, escaping or the decimal separator. The
 * table kCases holds the cases, and the one test at the end runs them: it creates race 1, lets the
 * case add its rows, stores the database, lets the case change the default inputs, renders, and
 * hands the lines without the frame to the case's check. The cases share no state, since each run
 * builds its own database and folder.
 */
#include "report_harness.h"
#include "support/race_fixture.h"

#include <functional>
#include <gtest/gtest.h>

using namespace korax;
using namespace korax::report;
using namespace korax::report::test;
using korax::test::RaceFixture;

namespace {

// Compared as a whole line, so it must match the writer's text character by character. The stint,
// lane and driver overviews (switches 2, 7 and 8) share it.
const QString kHeader = QStringLiteral(
    "<tr><th><b>Fahrer</b></th><th><b>Auto</b></th><th><b>DG</b></th><th><b>Lauf</b></th><th><b>Spur</b></th>"
    "<th><b>Runden</b></th><th><b>Zeit</b></th><th><b>Schnitt</b></th><th><b>Anomalie</b></th>"
    "<th><b>Schnellste</b></th><th><b>Zeit</b></th></tr>");

// Where the excerpt stands as consecutive lines; -1 when nowhere.
qsizetype find(const QStringList& lines, const QStringList& excerpt, qsizetype from = 0) {
    // An excerpt longer than the lines never enters the loop and gives -1.
    for (qsizetype i = from; i + excerpt.size() <= lines.size(); ++i)
        if (lines.mid(i, excerpt.size()) == excerpt)
            return i;
    return -1;
}

::testing::AssertionResult has(const QStringList& lines, const QStringList& excerpt) {
    if (find(lines, excerpt) >= 0)
        return ::testing::AssertionSuccess();
    // The message carries both the excerpt and all the lines, where a plain bool would only report
    // false.
    return ::testing::AssertionFailure() << "missing:\n  " << excerpt.join("\n  ").toStdString()
                                         << "\nin:\n  " << lines.join("\n  ").toStdString();
}

// The lines before which the overview's header line stands (the first driver cell after it).
QStringList driversAfterHeaders(const QStringList& lines) {
    QStringList out;
    // After a header come "<tr>" and then the driver cell, hence i + 2. If a second header follows
    // directly, the first is noted as "(header)" and the loop then meets the second on its own.
    for (qsizetype i = 0; i + 2 < lines.size(); ++i)
        if (lines[i] == kHeader)
            out.push_back(lines[i + 1] == kHeader ? QStringLiteral("(header)") : lines[i + 2]);
    return out;
}

struct Case {
    // Becomes part of the test name, so it must be unique and consist of letters and digits.
    const char* name;
    // Schema version of the database; under version 1 the key cells carry a leading blank, such as
    // " 2".
    int version;
    std::function<void(RaceFixture&)> build; // race 1 exists already
    // Receives baseInputs() for race 1, with every switch off, and sets only what the case needs.
    std::function<void(ReportInputs&)> inputs;
    std::function<void(const QStringList& sections)> check;
};

// GoogleTest finds this function by the argument's type and prints the name instead of the bytes
// of the structure.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

void withStint(ReportInputs& in) {
    in.chkAusgabe[2] = 1;
}
void withDetails(ReportInputs& in) {
    in.chkAusgabe[5] = 1;
}
// Box 4 has two uses: 1 gives the top 20, 2 the track records.
void withRecords(ReportInputs& in) {
    in.chkAusgabe[4] = 2;
}

const Case kCases[] = {
    // Overviews: where the header line is repeated.
    {"RunsRepeatTheHeader", 2,
     [](RaceFixture& f) {
         for (int lauf = 1; lauf <= 3; ++lauf)
             for (int spur = 1; spur <= 2; ++spur)
                 f.stint(1, 1, lauf, spur, QStringLiteral("F%1%2").arg(lauf).arg(spur));
     },
     withStint,
     [](const QStringList& s) {
         // Lane 2 of each run (F12, F22, F32) follows without a header; only a new run brings one.
         EXPECT_EQ(driversAfterHeaders(s), QStringList({"<td>F11</td>", "<td>F21</td>", "<td>F31</td>"}));
         // Two opening lines and the first header make 3, the repeats for runs 2 and 3 make 2, and
         // each of the 6 stints takes 13: "<tr>", eleven cells, "</tr>". Together 83.
         EXPECT_EQ(s.size(), 3 + 2 + 6 * 13);
     }},
    {"ASecondHeatRepeatsNoHeader", 2,
     [](RaceFixture& f) {
         for (int dg = 1; dg <= 2; ++dg)
             for (int lauf = 1; lauf <= 2; ++lauf)
                 f.stint(1, dg, lauf, 1, QStringLiteral("D%1L%2").arg(dg).arg(lauf));
     },
     withStint,
     [](const QStringList& s) {
         // Run 2 of the first heat is the highest run so far and brings a header; the second heat
         // starts again at run 1 and never exceeds 2, so D2L1 and D2L2 get none.
         EXPECT_EQ(driversAfterHeaders(s), QStringList({"<td>D1L1</td>", "<td>D1L2</td>"}));
     }},
    {"FirstRowOfRunTwoGetsTheHeaderTwice", 2, [](RaceFixture& f) { f.stint(1, 1, 2, 1, "Anna"); }, withStint,
     [](const QStringList& s) {
         // Must be fatal, as the indexes up to 4 below need these lines. A first row of run 2
         // already counts as a step beyond run 1, so a repeat follows the opening header at once.
         ASSERT_GE(s.size(), 5);
         EXPECT_EQ(s[2], kHeader);
         EXPECT_EQ(s[3], kHeader);
         EXPECT_EQ(s[4], "<tr>");
     }},
    {"LanesRepeatTheHeaderInTheSpurOverview", 1,
     [](RaceFixture& f) {
         // Entered from lane 4 down to 1, while the check expects 1 to 4: the order comes from the
         // report, not from the order of entry.
         for (int spur = 4; spur >= 1; --spur)
             f.stint(1, 1, 1, spur, QStringLiteral("S%1").arg(spur));
     },
     [](ReportInputs& in) { in.chkAusgabe[7] = 1; },
     [](const QStringList& s) {
         EXPECT_EQ(driversAfterHeaders(s),
                   QStringList({"<td>S1</td>", "<td>S2</td>", "<td>S3</td>", "<td>S4</td>"}));
     }},
    {"DriversRepeatTheHeaderByCharacterCode", 2,
     [](RaceFixture& f) {
         // Not in alphabetical order on purpose; sorted, each name is greater than the one before
         // and so gets its header.
         f.stint(1, 1, 1, 1, "Carla");
         f.stint(1, 1, 1, 2, "Anna");
         f.stint(1, 1, 1, 3, "Bernd");
     },
     [](ReportInputs& in) { in.chkAusgabe[8] = 1; },
     [](const QStringList& s) {
         EXPECT_EQ(driversAfterHeaders(s),
                   QStringList({"<td>Anna</td>", "<td>Bernd</td>", "<td>Carla</td>"}));
     }},
    {"LowerCaseFirstDriverSuppressesEveryRepeat", 2,
     [](RaceFixture& f) {
         f.stint(1, 1, 1, 1, "Carla");
         // The code of "a" is 97, those of "B" and "C" are 66 and 67. The sort ignores case, the
         // comparison for the header does not.
         f.stint(1, 1, 1, 2, "anna");
         f.stint(1, 1, 1, 3, "Bernd");
     },
     [](ReportInputs& in) { in.chkAusgabe[8] = 1; },
     [](const QStringList& s) {
         // The engine sorts anna, Bernd, Carla; both later names are smaller than "anna".
         EXPECT_EQ(driversAfterHeaders(s), QStringList({"<td>anna</td>"}));
     }},

    // Stint details: ten laps to a row by the last digit of the lap number.
    {"TwentyThreeLaps", 2,
     [](RaceFixture& f) {
         f.stint(1, 1, 1, 1, "Anna");
         // A lap number ending in 1 opens a row and one ending in 0 closes it, so 23 laps give the
         // rows 1 to 10, 11 to 20 and 21 to 23.
         for (int r = 1; r <= 23; ++r)
             f.lap(1, 1, 1, 1, r, 4.5);
     },
     withDetails,
     [](const QStringList& s) {
         EXPECT_TRUE(has(s, {"<td><b>Zeit</b></td>", "</tr>", "<tr>", "<td>1</td>", "<td>4.500</td>"}));
         EXPECT_TRUE(has(s, {"<td>10</td>", "<td>4.500</td>", "</tr>", "<tr>", "<td>11</td>"}));
         EXPECT_TRUE(has(s, {"<td>20</td>", "<td>4.500</td>", "</tr>", "<tr>", "<td>21</td>"}));
         EXPECT_TRUE(has(s, {"<td>23</td>", "<td>4.500</td>", "</tr></table>"}));
         // count() compares whole lines: two rows stand above the laps, and three hold them.
         EXPECT_EQ(s.count("<tr>"), 2 + 3);
     }},
    {"TwentyLapsCloseTheRowTwice", 2,
     [](RaceFixture& f) {
         f.stint(1, 1, 1, 1, "Anna");
         for (int r = 1; r <= 20; ++r)
             f.lap(1, 1, 1, 1, r, 5.0);
     },
     withDetails,
     [](const QStringList& s) {
         // Lap 20 closes its row by its last digit, and the end of the table writes its own
         // "</tr>" regardless.
         EXPECT_TRUE(has(s, {"<td>20</td>", "<td>5.000</td>", "</tr>", "</tr></table>"}));
     }},
    {"LapZeroAndAMissingLapTen", 1,
     [](RaceFixture& f) {
         f.stint(1, 1, 1, 1, "Anna");
         // Entered first but expected after lap 9, so the laps come sorted by number. The time is
         // cut to three decimals, 60.123.
         f.lap(1, 1, 1, 1, 11, 60.1234);
         for (int r = 0; r <= 9; ++r)
             f.lap(1, 1, 1, 1, r, 5.0);
     },
     withDetails,
     [](const QStringList& s) {
         // Lap 0 follows the header row's closing without an opening, and closes a row itself.
         EXPECT_TRUE(has(s, {"<td><b>Zeit</b></td>", "</tr>", "<td>0</td>", "<td>5.000</td>", "</tr>", "<tr>",
                             "<td>1</td>"}));
         // Without lap 10 the row of laps 1 to 9 stays open.
         EXPECT_TRUE(has(
             s, {"<td>9</td>", "<td>5.000</td>", "<tr>", "<td>11</td>", "<td>60.123</td>", "</tr></table>"}));
     }},
    {"StintDetailsOfOldSchemaFindTheirLaps", 1,
     [](RaceFixture& f) {
         // Heat, run and lane all differ, so a mix-up of the key columns would show in the cells
         // below.
         f.stint(1, 2, 3, 4, "Anna");
         f.lap(1, 2, 3, 4, 1, 4.5);
         f.lap(1, 2, 3, 3, 2, 9.0); // another lane
     },
     withDetails,
     [](const QStringList& s) {
         EXPECT_TRUE(has(s, {"<td>Anna</td>", "<td> 2</td>", "<td> 3</td>", "<td> 4</td>", "</tr>"}));
         EXPECT_TRUE(has(s, {"<tr>", "<td>1</td>", "<td>4.500</td>", "</tr></table>"}));
         // The lap of lane 3 shares heat and run with the stint; only the lane keeps it out.
         EXPECT_FALSE(has(s, {"<td>9.000</td>"}));
     }},

    // Lap columns of the track records: grid rows by the last digit, every row returned.
    {"RecordGridFollowsTheLastDigit", 2,
     [](RaceFixture& f) {
         // The times rise while the lap numbers jump, so the order by time can be told from an
         // order by number.
         f.lap(1, 1, 1, 1, 11, 4.1);
         f.lap(1, 1, 1, 1, 3, 4.2);
         f.lap(1, 1, 1, 1, 16, 4.3);
         f.lap(1, 1, 1, 1, 20, 4.4);
     },
     withRecords,
     [](const QStringList& s) {
         // Fastest first: 11 and 16 open a row by their last digits 1 and 6, 3 opens none, and 20
         // closes one by its 0.
         EXPECT_TRUE(has(s, {"<td><b>Zeit</b></td>", "</tr>", "<tr>", "<tr>", "<td>11</td>", "<td>4.100</td>",
                             "<td>3</td>", "<td>4.200</td>", "<tr>", "<td>16</td>", "<td>4.300</td>",
                             "<td>20</td>", "<td>4.400</td>", "</tr>", "</tr></table><br>"}));
     }},
    {"RecordGridWritesTiesWithTheTwentieth", 2,
     [](RaceFixture& f) {
         // All laps tie with the twentieth, so all 23 are expected here; the top 20 below cuts the
         // same ties at 20.
         for (int r = 1; r <= 23; ++r)
             f.lap(1, 1, 1, 1, r, 5.0);
     },
     withRecords, [](const QStringList& s) { EXPECT_EQ(s.count("<td>5.000</td>"), 23); }},
    {"RecordLanesUseTheCountAsStrictBound", 2,
     [](RaceFixture& f) {
         for (int spur = 1; spur <= 8; ++spur)
             f.trackRecord("Clubbahn", spur, 4 + spur / 10.0, "01.01.2020", "Anna", "");
     },
     [](ReportInputs& in) {
         in.chkAusgabe[4] = 2;
         in.strecke = "Clubbahn";
         in.txtSpuren = "4.5";
     },
     [](const QStringList& s) {
         // A row is written while the number of rows before it is below 4.5: 0, 1, 2, 3 and 4
         // pass, which gives five rows out of eight records.
         EXPECT_EQ(s.count("<tr>    "), 5);
         // This 4.5 is the record of lane 5, 4 + 5 / 10, and not the lane count from the inputs.
         EXPECT_TRUE(has(s, {"<td>5</td>", "<td>4.5</td>", "<td>01.01.2020-</td>"}));
     }},

    // Top 20: minimum time, ties, lanes.
    {"MinimumTimeIsExclusive", 2,
     [](RaceFixture& f) {
         f.stint(1, 1, 1, 1, "Anna");
         f.lap(1, 1, 1, 1, 1, 5.0);
         f.lap(1, 1, 1, 1, 2, 5.001);
         f.lap(1, 1, 1, 1, 3, 4.9);
     },
     [](ReportInputs& in) {
         in.chkAusgabe[4] = 1;
         // A lap must take longer than this: 4.9 and 5.0 itself drop out, and 5.001 stays.
         in.txtMinZeit = "5";
         // Without lanes, the table over all lanes stands alone and the closing lines follow its
         // single row.
         in.txtSpuren = "0";
     },
     [](const QStringList& s) {
         EXPECT_TRUE(has(
             s,
             {"   "
              "<tr><td><b>Fahrer</b></td><td><b>Zeit</b></td><td><b>Runde</b></td><td><b>Spur</b></td></tr>",
              "   <tr><td>Anna</td><td>5.001</td><td>2</td><td>1</td></tr>", "</table></td>",
              "</tr></table>"}));
     }},
    {"TiesWithTheTwentiethAreCut", 2,
     [](RaceFixture& f) {
         f.stint(1, 1, 1, 1, "Anna");
         for (int r = 1; r <= 23; ++r)
             f.lap(1, 1, 1, 1, r, 5.0);
     },
     [](ReportInputs& in) {
         in.chkAusgabe[4] = 1;
         in.txtSpuren = "1";
     },
     [](const QStringList& s) {
         // Twenty rows in the table over all lanes and twenty in that of lane 1; laps 21 to 23
         // appear in neither.
         EXPECT_EQ(s.filter("<td>Anna</td><td>5.000</td>").size(), 40);
         // The fourth cell, the lane, occurs only in the table over all lanes. Its last row is lap
         // 20, so equal times are ordered by lap number.
         EXPECT_TRUE(
             has(s, {"   <tr><td>Anna</td><td>5.000</td><td>20</td><td>1</td></tr>", "</table></td>"}));
     }},
    {"LanesAboveEightAreWhite", 2, [](RaceFixture& f) { f.lap(1, 1, 1, 9, 1, 0.98); },
     [](ReportInputs& in) {
         in.chkAusgabe[4] = 1;
         // baseInputs() has eight colours: lane 8 takes the last of them, lanes 9 and 10 fall back
         // to white.
         in.txtSpuren = "10";
     },
     [](const QStringList& s) {
         EXPECT_TRUE(
             has(s, {"<tr><th colspan=4><div Style=background-color:#F0FF00;>Spur 8</div></th></tr>"}));
         // The lap has no stint and therefore no driver name. The top 20 writes 0.98 without the
         // leading zero, unlike the lap lists.
         EXPECT_TRUE(has(s, {"<tr><th colspan=4><div Style=background-color:#FFFFFF;>Spur 9</div></th></tr>",
                             "<tr><td><b>Fahrer</b></td><td><b>Zeit</b></td><td><b>Runde</b></td></tr>",
                             "<tr><td></td><td>.980</td><td>1</td></tr>", "</table></td>"}));
         // A lane without laps still gets its heading and an empty table.
         EXPECT_TRUE(has(s, {"<tr><th colspan=4><div Style=background-color:#FFFFFF;>Spur 10</div></th></tr>",
                             "<tr><td><b>Fahrer</b></td><td><b>Zeit</b></td><td><b>Runde</b></td></tr>",
                             "</table></td>", "</tr></table>"}));
     }},
    {"NoLanesForACountOfZeroOrText", 1, [](RaceFixture&) {},
     [](ReportInputs& in) {
         in.chkAusgabe[4] = 1;
         // Text that is no number counts as zero lanes and raises no error, whereas an unreadable
         // minimum time stops the report.
         in.txtSpuren = "vier";
     },
     [](const QStringList& s) {
         EXPECT_EQ(s.size(), 8);
         EXPECT_TRUE(has(s, {"</table></td>", "</tr></table>"}));
     }},
    {"FractionalLaneCountListsWholeLanes", 2, [](RaceFixture&) {},
     [](ReportInputs& in) {
         in.chkAusgabe[4] = 1;
         in.txtSpuren = "4.5";
     },
     [](const QStringList& s) {
         // The lanes run while their number is at most 4.5, so 1 to 4 are listed; the track
         // records give five rows for the same text.
         EXPECT_EQ(s.filter(";>Spur ").size(), 4);
         EXPECT_TRUE(
             has(s, {"<tr><th colspan=4><div Style=background-color:#FF0000;>Spur 4</div></th></tr>"}));
     }},

    // The anomaly cell.
    {"AnomalyThresholdIsExclusiveAndSkipsChaosLaps", 2,
     [](RaceFixture& f) {
         f.stintWithLaps(1, 1, 1, 1, "Anna", {8.0, 7.999, 8.001, 25.0}, {4});
     },
     withStint,
     [](const QStringList& s) {
         // Only 8.001 counts: 8.0 is not above the threshold, and lap 4 is the chaos lap. One of
         // four laps is 25%. The sum of 49 and the average of 49 / 4 = 12.25 still include the
         // chaos lap.
         EXPECT_TRUE(has(s, {"<td>49.000</td>", "<td>12.250</td>", "<td> 1/ 25%</td>"}));
     }},
    {"AnomalyShareOfFractionalLaps", 2,
     [](RaceFixture& f) {
         f.stint(1, 1, 1, 1, "Anna").set("laufergrnd", 45.25).set("laufergzeit", 300.0);
         f.lap(1, 1, 1, 1, 1, 9.0);
         f.lap(1, 1, 1, 1, 2, 12.0);
         f.lap(1, 1, 1, 1, 3, 5.0);
     },
     withStint,
     [](const QStringList& s) {
         // The share is taken of the stored 45.25 laps, not of the three lap rows: 2 / 45.25 is
         // 4.4%, shown as 4. The average is 300 / 45.25 = 6.630.
         EXPECT_TRUE(has(s, {"<td>45.25</td>", "<td>300.000</td>", "<td>6.630</td>", "<td> 2/ 4%</td>"}));
     }},
    {"AnomalyHalvesGoToEven", 2,
     [](RaceFixture& f) {
         f.stint(1, 1, 1, 1, "Acht").set("laufergrnd", 8.0);
         f.lap(1, 1, 1, 1, 1, 9.0);
         f.stint(1, 1, 2, 1, "Zweihundert").set("laufergrnd", 200.0);
         for (int r = 1; r <= 27; ++r)
             f.lap(1, 1, 2, 1, r, 9.0);
     },
     withStint,
     [](const QStringList& s) {
         // 1 of 8 is 12.5%, which goes down to the even 12.
         EXPECT_TRUE(has(s, {"<td> 1/ 12%</td>"}));
         // 27 of 200 is 13.5%, which goes up to the even 14.
         EXPECT_TRUE(has(s, {"<td> 27/ 14%</td>"}));
     }},
    {"ManyAnomaliesDoNotOverflow", 2,
     [](RaceFixture& f) {
         f.stint(1, 1, 1, 1, "Anna").set("laufergrnd", 800.0);
         // 400 * 100 is 40000, more than a signed 16-bit number holds; the share must still come
         // out as 400 of 800.
         for (int r = 1; r <= 400; ++r)
             f.lap(1, 1, 1, 1, r, 30.0);
     },
     withStint, [](const QStringList& s) { EXPECT_TRUE(has(s, {"<td> 400/ 50%</td>"})); }},
    {"AnomalyWithoutLapsHasNoShare", 1,
     [](RaceFixture& f) {
         f.stint(1, 1, 1, 1, "Anna").setNull("laufergrnd").set("laufergzeit", 50.0);
         f.lap(1, 1, 1, 1, 1, 400.0);
     },
     withStint,
     [](const QStringList& s) {
         // With a null lap total there is nothing to divide by, so the average and the number
         // before the percent sign stay empty, while the count of 1 is still shown.
         EXPECT_TRUE(has(s, {"<td></td>", "<td>50.000</td>", "<td></td>", "<td> 1/%</td>"}));
     }},

    // Values from the database are text, never markup.
    {"ValuesAreEscaped", 2,
     [](RaceFixture& f) {
         // The same name goes into the result and the stint, because the sections switched on
         // below take it from different tables.
         f.result(1, "<script>alert(1)</script>").set("Auto", "A&B \"GT\"");
         f.stintWithLaps(1, 1, 1, 1, "<script>alert(1)</script>", {5.0}).set("Auto", "A&B \"GT\"");
     },
     [](ReportInputs& in) {
         in.chkAusgabe[0] = 1;
         in.chkAusgabe[4] = 1;
         in.chkAusgabe[2] = 1;
         in.txtSpuren = "1";
     },
     [](const QStringList& s) {
         EXPECT_TRUE(has(s, {"    <td>&lt;script&gt;alert(1)&lt;/script&gt;</td>",
                             "    <td>A&amp;B &quot;GT&quot;-</td>"}));
         EXPECT_TRUE(has(
             s,
             {"   "
              "<tr><td>&lt;script&gt;alert(1)&lt;/script&gt;</td><td>5.000</td><td>1</td><td>1</td></tr>"}));
         EXPECT_TRUE(
             has(s, {"<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>", "<td>A&amp;B &quot;GT&quot;-</td>"}));
         // Searches every line for the raw tag, so a place that the excerpts above do not cover
         // would be found too.
         EXPECT_TRUE(s.filter("<script>").isEmpty());
     }},
    {"CharactersOutsideTheCodePageBecomeReferences", 2,
     [](RaceFixture& f) { f.result(1, QStringLiteral("Łukasz 🏁")).set("Auto", QStringLiteral("Citroën €")); },
     [](ReportInputs& in) { in.chkAusgabe[0] = 1; },
     [](const QStringList& s) {
         // The code points are U+0141 = 321 and U+1F3C1 = 127937; the flag is a surrogate pair in
         // a QString but must become a single reference. "ë" and "€" exist in Windows-1252 and
         // stay as they are.
         EXPECT_TRUE(
             has(s, {"    <td>&#321;ukasz &#127937;</td>", QStringLiteral("    <td>Citroën €-</td>")}));
     }},

    // The user's decimal separator in every pattern and in plain values.
    {"GermanDecimalSeparator", 1,
     [](RaceFixture& f) {
         f.result(1, "Anna", 1, 123, 251.3).set("qualizeit", 25.5).set("rückrnderster", 0.5);
         f.stintWithLaps(1, 1, 1, 1, "Anna", {0.98, 5.1});
         f.trackRecord("Clubbahn", 1, 4.95, "01.01.2020", "Anna", "Kadett");
     },
     [](ReportInputs& in) {
         in.chkAusgabe[1] = 1;
         in.chkAusgabe[0] = 1;
         in.chkAusgabe[2] = 1;
         in.strecke = "Clubbahn";
         in.txtSpuren = "1";
         in.decimalSeparator = u',';
     },
     [](const QStringList& s) {
         // A plain value only has its separator exchanged and gets no extra decimals.
         EXPECT_TRUE(has(s, {"    <td>25,5</td>"}));
         EXPECT_TRUE(has(s, {"    <td>123,00</td>", "    <td>251,30</td>", "    <td>0,50</td>"}));
         // Worked from the two laps: 0.98 + 5.1 = 6.08, and half of that is 3.04, each filled up
         // to three decimals.
         EXPECT_TRUE(has(s, {"<td>2,00</td>", "<td>6,080</td>", "<td>3,040</td>"}));
     }},
    {"GermanDecimalSeparatorInLapsAndRecords", 2,
     [](RaceFixture& f) {
         f.stintWithLaps(1, 1, 1, 1, "Anna", {0.98, 5.1});
         f.trackRecord("Clubbahn", 1, 4.95, "01.01.2020", "Anna", "Kadett");
     },
     [](ReportInputs& in) {
         in.chkAusgabe[4] = 2;
         in.strecke = "Clubbahn";
         in.txtSpuren = "1";
         in.decimalSeparator = u',';
     },
     [](const QStringList& s) {
         EXPECT_TRUE(has(s, {"<td>4,95</td>", "<td>01.01.2020-</td>"}));
         // The lap list keeps the zero before the comma, unlike the ".980" of the top 20.
         EXPECT_TRUE(has(s, {"<td>1</td>", "<td>0,980</td>", "<td>2</td>", "<td>5,100</td>"}));
     }},
};

class ReportStructure : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(ReportStructure, Lines) {
    const Case& c = GetParam();
    RaceFixture f(c.version);
    // Comes before build(), which attaches stints, laps and results to race 1.
    f.race(1, "Testrennen");
    c.build(f);
    const QString db = f.write();
    // The folder is deleted together with this object, so it must outlive render(), which reads
    // the report back.
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    ReportInputs in = baseInputs(1, out.path());
    // Runs after the defaults are set, so a case overrides them and not the other way round.
    c.inputs(in);
    // sectionLines() drops the 30 lines before the sections and the 4 after them, so sizes and
    // indexes in the checks count from the first section line.
    c.check(sectionLines(render(db, in)));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportStructure, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
