/*
 * Writes small race databases with RaceFixture and reads them back through mdbtools, and in part
 * through Database as well, to check that the schema, values and Nulls given to the fixture arrive
 * in the file. buildRace() supplies the common content: one race with two results, one stint of
 * three laps and one lane record. The tests shape tables and rows first, call write() once and
 * then read only from the path it returns. The check of blankPrefixed needs no file and runs even
 * where mdbtools are missing.
 */
#include "db/database.h"
#include "support/mdb_tools.h"
#include "support/qstring_printer.h"
#include "support/race_fixture.h"

#include <gtest/gtest.h>

using korax::base::Value;
using korax::jet::ColumnType;
using korax::test::blankPrefixed;
using korax::test::mdbExport;
using korax::test::mdbSchema;
using korax::test::mdbTables;
using korax::test::RaceFixture;

namespace {

class RaceFixtureTest : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so no test of this fixture gets as
    // far as calling the missing tools.
    void SetUp() override {
        if (!korax::test::mdbToolsAvailable())
            GTEST_SKIP() << "mdbtools are not installed";
    }
};

// The column's line in mdb-schema's CREATE TABLE, e.g. "Long Integer" or "Text (50)".
QString schemaType(const QString& file, const QString& table, const QString& column) {
    const QString schema = mdbSchema(file, table);
    // The brackets make the name match as a whole: "[ID]" is not found inside "[RennenID]". The
    // tabs are part of the layout mdb-schema prints, so head.size() leads straight to the type.
    const QString head = QStringLiteral("\t[%1]\t\t\t").arg(column);
    const qsizetype at = schema.indexOf(head);
    if (at < 0)
        return QStringLiteral("(none)");
    const qsizetype start = at + head.size();
    qsizetype end = schema.indexOf(u'\n', start);
    QString type = schema.mid(start, end - start).trimmed();
    // The line may end in the comma that separates columns, so "Text (50)," becomes "Text (50)".
    if (type.endsWith(u','))
        type.chop(1);
    return type;
}

// Column of a named header in an export.
std::optional<QString> cell(const korax::test::MdbExport& e, std::size_t row, const QString& column) {
    // A missing column or row returns nullopt, just as a Null cell does. The failure recorded here
    // keeps a check that expects nullopt from passing on a misspelt column name.
    const qsizetype c = e.header.indexOf(column);
    if (c < 0 || row >= e.rows.size()) {
        ADD_FAILURE() << "no " << column.toStdString() << " in row " << row;
        return std::nullopt;
    }
    return e.rows[row][std::size_t(c)];
}

// The tests address rows by number, in the order of these calls: Jörg Müller's result is row 0 and
// Anna Weiß's row 1. Adding or moving calls shifts those numbers.
void buildRace(RaceFixture& f) {
    f.race(17, "Winterpokal", "24.12.2018", "14:30").set("BahnName", "Holzbahn Süd");
    f.result(17, "Jörg Müller", 1, 120.5, 600).set("Auto", "Ferrari 312");
    f.result(17, "Anna Weiß").set("Auto", "Porsche 917");
    // Race 17, heat 1, run 2, lane 3; the trailing {3} marks the third lap as a chaos lap.
    f.stintWithLaps(17, 1, 2, 3, "Jörg Müller", {5.25, 4.75, 9.5}, {3}).set("Auto", "Ferrari 312");
    f.trackRecord("Holzbahn Süd", 3, 4.75, "24.12.2018", "Jörg Müller", "Ferrari 312");
}

TEST_F(RaceFixtureTest, SchemaVersionsTypeTheKeyColumns) {
    struct Case {
        int version;
        const char* keyType;
        const char* key17;
        const char* key3;
    };
    // Version 1 stores the key columns as text with a leading blank, version 2 as numbers, so race
    // 17 is expected as " 17" or "17".
    for (const Case& c : {Case{1, "Text (50)", " 17", " 3"}, Case{2, "Long Integer", "17", "3"}}) {
        SCOPED_TRACE(c.version);
        RaceFixture f(c.version);
        buildRace(f);
        const QString path = f.write();
        EXPECT_EQ(mdbTables(path),
                  (QStringList{"rennen", "ergebnis", "fahrerlaufergtab", "zeittab", "tblbahndaten"}));
        EXPECT_EQ(schemaType(path, "rennen", "ID"), "Long Integer");
        EXPECT_EQ(schemaType(path, "ergebnis", "RennenID"), c.keyType);
        for (const char* t : {"fahrerlaufergtab", "zeittab"})
            for (const char* k : {"RennenID", "Durchgang", "LaufNr", "SpurNr"})
                EXPECT_EQ(schemaType(path, t, k), c.keyType) << t << '.' << k;

        const auto rennen = mdbExport(path, "rennen");
        EXPECT_EQ(rennen.header, (QStringList{"ID", "Name", "Datum", "Uhrzeit", "BahnName", "RennTyp",
                                              "VorgabeDauer", "Vorgabe", "RennModus"}));
        ASSERT_EQ(rennen.rows.size(), 1u);
        EXPECT_EQ(cell(rennen, 0, "ID"), "17");
        EXPECT_EQ(cell(rennen, 0, "Datum"), "24.12.2018");
        EXPECT_EQ(cell(rennen, 0, "Uhrzeit"), "14:30");
        EXPECT_EQ(cell(rennen, 0, "BahnName"), "Holzbahn Süd");

        const auto ergebnis = mdbExport(path, "ergebnis");
        ASSERT_EQ(ergebnis.rows.size(), 2u);
        EXPECT_EQ(cell(ergebnis, 1, "id"), "2");
        EXPECT_EQ(cell(ergebnis, 1, "RennenID"), c.key17);
        EXPECT_EQ(cell(ergebnis, 1, "Fahrer"), "Anna Weiß");
        EXPECT_EQ(cell(ergebnis, 1, "endplazierung"), "2"); // next place by default
        EXPECT_EQ(cell(ergebnis, 0, "endrunden"), "120.5");
        EXPECT_EQ(cell(ergebnis, 0, "rückrndnächster"), "0");

        const auto stints = mdbExport(path, "fahrerlaufergtab");
        ASSERT_EQ(stints.rows.size(), 1u);
        EXPECT_EQ(cell(stints, 0, "SpurNr"), c.key3);
        // These totals follow from the three laps: 3 laps, 5.25 + 4.75 + 9.5 = 19.5 seconds, and
        // the best time of 4.75 in lap 2.
        EXPECT_EQ(cell(stints, 0, "laufergrnd"), "3");
        EXPECT_EQ(cell(stints, 0, "laufergzeit"), "19.5");
        EXPECT_EQ(cell(stints, 0, "bestzeit"), "4.75");
        EXPECT_EQ(cell(stints, 0, "bzinrnd"), "2");

        const auto laps = mdbExport(path, "zeittab");
        ASSERT_EQ(laps.rows.size(), 3u);
        // mid() drops the blank for version 2 only: " 1".mid(0) stays " 1", while " 1".mid(1)
        // gives "1".
        EXPECT_EQ(laps.rows[2], (std::vector<std::optional<QString>>{
                                    c.key17, blankPrefixed(1).mid(c.version - 1),
                                    blankPrefixed(2).mid(c.version - 1), c.key3, "3", "9.5", "1"}));

        korax::db::Database db(path);
        EXPECT_EQ(db.tableNames(),
                  (QStringList{"rennen", "ergebnis", "fahrerlaufergtab", "zeittab", "tblbahndaten"}));
        EXPECT_EQ(db.table(u"ergebnis")->column(u"RennenID")->type,
                  c.version == 1 ? ColumnType::Text : ColumnType::LongInteger);
        const auto results = db.snapshot(u"ergebnis");
        const Value race17 = c.version == 1 ? Value::text(" 17") : Value::int32(17);
        // value() takes row and column by position, so a change in the column order of the
        // fixture's tables breaks these checks; column 1 of ergebnis is RennenID.
        EXPECT_EQ(results->value(0, 1), race17);
        EXPECT_EQ(results->value(1, 3), Value::text("Porsche 917"));
        EXPECT_EQ(db.snapshot(u"zeittab")->value(2, 6), Value::boolean(true));
        EXPECT_EQ(db.snapshot(u"rennen")->value(0, 0), Value::int32(17));

        const auto bahn = mdbExport(path, "tblbahndaten");
        ASSERT_EQ(bahn.rows.size(), 1u);
        EXPECT_EQ(bahn.header.size(), 33);
        EXPECT_EQ(cell(bahn, 0, "BestZeitSpur3"), "4.75");
        EXPECT_EQ(cell(bahn, 0, "BestZeitFahrerSpur3"), "Jörg Müller");
        // buildRace records a time for lane 3 only, so the columns of the other lanes stay Null.
        EXPECT_EQ(cell(bahn, 0, "BestZeitSpur1"), std::nullopt);
    }
}

TEST_F(RaceFixtureTest, TestsMayRetypeReorderAndBreakColumns) {
    RaceFixture f(2);
    buildRace(f);
    f.result(17, "Ohne Zeit").setNull("endzeit");
    f.result(17, "Ohne Blank").set("RennenID", "17"); // a text into the number column
    // The rows are already filled when the types change, so it is write() that has to store the
    // values in the new type. The date given as the text "24.12.2018" is later expected as a real
    // date with a time of midnight.
    f.table("ergebnis").column("RennenID").type = ColumnType::Integer;
    f.table("zeittab").column("RundenZeit").type = ColumnType::Single;
    f.table("rennen").column("Datum").type = ColumnType::DateTime;
    // Naming some columns moves them to the front; the rest follow in their old order, which
    // leaves Datum third.
    f.table("rennen").reorder({"Name", "ID"});
    // Race 17 was added before this column existed and is expected to hold Null in it, while race
    // 18, added afterwards, sets a value.
    f.table("rennen").columns.push_back({"Wetter", ColumnType::Text, 50});
    f.race(18, "Sommerfest", "01.07.2019").set("Wetter", "sonnig");
    f.table("fahrerlaufergtab").removeColumn("bzinrnd");
    f.addTable("Notizen", {{"Text", ColumnType::Memo}});
    f.row("Notizen").set("Text", "frei");
    const QString path = f.write("trakondat.mdb");

    EXPECT_TRUE(path.endsWith("/trakondat.mdb"));
    EXPECT_EQ(schemaType(path, "ergebnis", "RennenID"), "Integer");
    EXPECT_EQ(schemaType(path, "zeittab", "RundenZeit"), "Single");
    EXPECT_EQ(schemaType(path, "fahrerlaufergtab", "bzinrnd"), "(none)");
    const auto ergebnis = mdbExport(path, "ergebnis");
    // Two results come from buildRace and two from this test, so the altered ones are rows 2 and
    // 3.
    ASSERT_EQ(ergebnis.rows.size(), 4u);
    EXPECT_EQ(cell(ergebnis, 2, "endzeit"), std::nullopt);
    EXPECT_EQ(cell(ergebnis, 3, "RennenID"), "17");
    const auto rennen = mdbExport(path, "rennen");
    EXPECT_EQ(rennen.header.mid(0, 3), (QStringList{"Name", "ID", "Datum"}));
    EXPECT_EQ(rennen.header.back(), "Wetter");
    ASSERT_EQ(rennen.rows.size(), 2u);
    EXPECT_EQ(cell(rennen, 0, "Datum"), "2018-12-24 00:00:00");
    EXPECT_EQ(cell(rennen, 0, "Wetter"), std::nullopt);
    EXPECT_EQ(cell(rennen, 1, "Wetter"), "sonnig");
    EXPECT_EQ(mdbExport(path, "Notizen").rows.at(0).at(0), "frei");
}

TEST(BlankPrefixed, WritesNumbersAsTheRaceProgramDoes) {
    // The blank stands where a minus sign would: 17 becomes " 17" and zero " 0", but -3 stays
    // "-3".
    EXPECT_EQ(blankPrefixed(17), " 17");
    EXPECT_EQ(blankPrefixed(0), " 0");
    EXPECT_EQ(blankPrefixed(-3), "-3");
    EXPECT_EQ(blankPrefixed(4.5), " 4.5");
    EXPECT_EQ(blankPrefixed(123456789), " 123456789");
}

} // namespace
