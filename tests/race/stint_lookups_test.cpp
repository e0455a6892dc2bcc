/*
 * Checks the driver and anomalous-lap lookups against a written race file, once per schema
 * version, 1 and 2. One helper writes the stints and laps, and a table holds the results expected
 * from them, so the two have to change together. The parameterized tests bind two data sources to
 * the same file: one can walk the stints while the lookups run on the other and replace its
 * result. The last two tests fix a version each and pin down how keys of the other form compare.
 */
#include "db/data_source.h"
#include "race/schema.h"
#include "race/stint_lookups.h"
#include "support/qstring_printer.h"
#include "support/race_fixture.h"

#include <gtest/gtest.h>

using namespace korax::base;
using namespace korax::db;
using namespace korax::race;
using korax::test::RaceFixture;

namespace {

// Stints of race 17 told apart by each of the four keys, one of race 18, one without laps and
// one without driver; the laps around the threshold 8 belong to the first.
QString writeRaces(RaceFixture& f) {
    // Arguments run race, heat, run, lane. Bernd, Clara and Dieter each differ from Anna in one
    // key, Erik in the race, so a lookup that dropped a key from its condition would match more
    // than one stint.
    f.stint(17, 1, 2, 1, "Anna");
    f.stint(17, 2, 2, 1, "Bernd");
    f.stint(17, 1, 2, 2, "Clara");
    f.stint(17, 1, 1, 1, "Dieter");
    f.stint(18, 1, 2, 1, "Erik");
    f.stint(17, 3, 1, 1, "").setNull("Fahrer");
    int runde = 0;
    // Laps 1 to 5 of Anna's stint: 8.001, 12.5 and 13.0 lie above 8, giving 3, and the last two
    // above 12, giving 2.
    for (const double zeit : {8.000, 7.999, 8.001, 12.5, 13.0})
        f.lap(17, 1, 2, 1, ++runde, zeit);
    f.lap(17, 1, 2, 1, 6, 25.0, true);            // a chaos lap never counts
    f.lap(17, 1, 2, 1, 7, 30.0).setNull("Runde"); // nor a lap without number
    f.lap(17, 2, 2, 1, 1, 9.0);
    f.lap(17, 1, 2, 2, 1, 8.5);
    f.lap(17, 1, 2, 2, 2, 8.6);
    f.lap(18, 1, 2, 1, 1, 20.0);
    f.lap(17, 3, 1, 1, 1, 15.0);
    return f.write();
}

struct Expected {
    int race, heat, run, lane;
    const char* fahrer;
    qint64 over8, over12;
};
// Same order as the stints are written, because the row walk below uses its row count as the index
// here.
const Expected expected[] = {
    {17, 1, 2, 1, "Anna", 3, 2},   {17, 2, 2, 1, "Bernd", 1, 0}, {17, 1, 2, 2, "Clara", 2, 0},
    {17, 1, 1, 1, "Dieter", 0, 0}, {18, 1, 2, 1, "Erik", 1, 1},  {17, 3, 1, 1, "", 1, 1},
};

class StintLookups : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        const QString path = writeRaces(fixture);
        dataKorax.setDatabaseName(path);
        dataKorax1.setDatabaseName(path);
    }
    // Takes race, heat, run, lane but fills StintKey as race, run, lane, heat; the values share
    // one type, so the compiler would not notice a swap.
    StintKey key(int race, int heat, int run, int lane) const {
        const int v = GetParam();
        return {keyValue(v, race), keyValue(v, run), keyValue(v, lane), keyValue(v, heat)};
    }
    // Declared before the data sources, so it is destroyed after them.
    RaceFixture fixture{GetParam()};
    DataSource dataKorax, dataKorax1;
};

} // namespace

TEST_P(StintLookups, FindDriverAndAnomalousLapsOfEachStint) {
    for (const Expected& e : expected) {
        const StintKey k = key(e.race, e.heat, e.run, e.lane);
        const QString where =
            QStringLiteral("race %1 heat %2 run %3 lane %4").arg(e.race).arg(e.heat).arg(e.run).arg(e.lane);
        EXPECT_EQ(GetFahrer(dataKorax1, k), QString::fromUtf8(e.fahrer)) << where.toStdString();
        // The threshold text is read at each call: changing it changes the count.
        EXPECT_EQ(GetAnomalie(dataKorax1, k, u"8"), e.over8) << where.toStdString();
        EXPECT_EQ(GetAnomalie(dataKorax1, k, u"12"), e.over12) << where.toStdString();
    }
}

// Uses Anna's five countable laps, 7.999 to 13.0. The threshold 7.9 takes in all five, while the
// chaos lap and the lap without number stay out.
TEST_P(StintLookups, ReadTheThresholdWithAPoint) {
    const StintKey anna = key(17, 1, 2, 1);
    EXPECT_EQ(GetAnomalie(dataKorax1, anna, u"8.0005"), 3);
    EXPECT_EQ(GetAnomalie(dataKorax1, anna, u"8.001"), 2); // strictly greater
    // Read as 12.9, the text would leave only the 13.0 lap and give 1.
    EXPECT_EQ(GetAnomalie(dataKorax1, anna, u"12,9"), 2);  // a comma ends the number: 12
    EXPECT_EQ(GetAnomalie(dataKorax1, anna, u"7.9"), 5);
}

TEST_P(StintLookups, TakeTheKeysFromTheRowsAtHand) {
    // Walk the stints on one data source while the lookups run on the other, binding each
    // key value in the type the row gave it.
    dataKorax.setRecordSource(QStringLiteral("fahrerlaufergtab"));
    dataKorax.refresh();
    int stints = 0;
    for (; !dataKorax.eof(); dataKorax.moveNext(), ++stints) {
        const StintKey k{dataKorax.field(u"rennenid"), dataKorax.field(u"laufnr"), dataKorax.field(u"spurnr"),
                         dataKorax.field(u"durchgang")};
        const Value fahrer = dataKorax.field(u"Fahrer");
        // The stint whose driver is null has to come back as an empty text.
        EXPECT_EQ(GetFahrer(dataKorax1, k), fahrer.isNull() ? QString() : fahrer.textValue());
        const Expected& e = expected[stints];
        EXPECT_EQ(GetAnomalie(dataKorax1, k, u"8"), e.over8) << e.fahrer;
    }
    // Without this count, a walk over no rows would pass unnoticed.
    EXPECT_EQ(stints, 6);
}

TEST_P(StintLookups, LeaveTheSecondDataSourceOnTheirOwnResult) {
    dataKorax1.setRecordSource(QStringLiteral("Ergebnis"));
    dataKorax1.refresh();
    // The count is dropped here: what matters is the one-row result left on the data source in
    // place of the Ergebnis rows.
    GetAnomalie(dataKorax1, key(17, 1, 2, 1), u"8");
    ASSERT_FALSE(dataKorax1.eof());
    EXPECT_EQ(dataKorax1.fieldAt(0).integer(), 3);
    dataKorax1.moveNext();
    EXPECT_TRUE(dataKorax1.eof());

    EXPECT_EQ(GetFahrer(dataKorax1, key(17, 2, 2, 1)), QStringLiteral("Bernd"));
    EXPECT_EQ(dataKorax1.fields().size(), 1);
    EXPECT_EQ(dataKorax1.fields().front().first, QStringLiteral("Fahrer"));
}

INSTANTIATE_TEST_SUITE_P(BothVersions, StintLookups, ::testing::Values(1, 2),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

// All three keys carry the numbers of Anna's stint. The last one, with blanks, finds her, which
// shows that the form of the keys and not their numbers makes the others miss.
TEST(StintLookupsVersion1, KeysWithoutTheLeadingBlankMatchNothing) {
    RaceFixture f(1);
    DataSource dataKorax1;
    dataKorax1.setDatabaseName(writeRaces(f));
    const auto text = [](const char* s) { return Value::text(QString::fromLatin1(s)); };
    const StintKey bare{text("17"), text("2"), text("1"), text("1")};
    EXPECT_EQ(GetFahrer(dataKorax1, bare), QString());
    EXPECT_EQ(GetAnomalie(dataKorax1, bare, u"8"), 0);
    // Numbers against the text keys compare as their plain digits, so they match nothing either.
    const StintKey numbers{Value::int32(17), Value::int32(2), Value::int32(1), Value::int32(1)};
    EXPECT_EQ(GetFahrer(dataKorax1, numbers), QString());
    const StintKey blank{text(" 17"), text(" 2"), text(" 1"), text(" 1")};
    EXPECT_EQ(GetFahrer(dataKorax1, blank), QStringLiteral("Anna"));
}

// The reverse case: texts such as " 17" still find the stint in a version 2 file.
TEST(StintLookupsVersion2, KeysGivenAsTextAreReadAsNumbers) {
    RaceFixture f(2);
    DataSource dataKorax1;
    dataKorax1.setDatabaseName(writeRaces(f));
    const StintKey blank{keyValue(1, 17), keyValue(1, 2), keyValue(1, 1), keyValue(1, 1)};
    EXPECT_EQ(GetFahrer(dataKorax1, blank), QStringLiteral("Anna"));
}
