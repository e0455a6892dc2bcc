/*
 * Checks how a DataSource opens a database, runs a query on refresh and walks the rows, and how
 * the schema version is told from a column's type. Most tests follow one order: set the database,
 * set the record source, refresh, then read the current row by name or position until eof. Sources
 * on the same file share one Database but each has its own position. Rows held stay as read until
 * the next refresh, which takes in changes to the file unless a ReadScope is open. Failures are
 * compared by their German text.
 */
#include "base/db_error.h"
#include "db/data_source.h"
#include "db/database.h"
#include "race/schema.h"
#include "support/qstring_printer.h"
#include "support/race_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace korax::base;
using namespace korax::jet;
using namespace korax::db;
using namespace korax::race;
using korax::test::RaceFixture;

namespace {

// The race program writes its pages into the open file; it does not replace the file.
void overwriteInPlace(const QString& from, const QString& path) {
    // ReadWrite opens the target without emptying it, so its identity stays and whoever has it
    // open sees the new bytes. The assertions need a void function and end only this helper, not
    // the calling test.
    QFile source(from), target(path);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    ASSERT_TRUE(target.open(QIODevice::ReadWrite));
    const QByteArray bytes = source.readAll();
    ASSERT_EQ(target.write(bytes), bytes.size());
    // Cuts off the old tail where the new content is shorter than what was there.
    ASSERT_TRUE(target.resize(bytes.size()));
}

// Catches DbError alone; any other exception passes through and fails the test.
QString messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const DbError& e) {
        return e.message();
    }
    // Returned when nothing was thrown, so a missing error shows up as a plain text mismatch.
    return QStringLiteral("(kein Fehler)");
}

class DataSources : public ::testing::Test {
protected:
    // Lap 1 takes 9.5 and lap 2 takes 8.25, so order by lap and order by time are opposite.
    // Several tests rely on this.
    void SetUp() override {
        fixture.result(17, "Anna");
        fixture.stintWithLaps(17, 1, 1, 1, "Anna", {9.5, 8.25});
        // The race program's files differ in the case of their names.
        path = fixture.write(QStringLiteral("TrakonDatV1.mdb"));
        // Only a spelling: nothing is written under it, so on a case-sensitive file system the
        // program has to find the real name itself.
        lowerCase = fixture.folder() + QStringLiteral("/trakondatv1.mdb");
    }
    RaceFixture fixture;
    QString path, lowerCase;
};

} // namespace

TEST_F(DataSources, ReadRowsByNamePositionAndAll) {
    DataSource ds;
    // The race program's files differ in the case of their names.
    ds.setDatabaseName(lowerCase);
    // Table and column are spelled unlike the file's own names, so the lookup must ignore case.
    // Sorting by time puts 8.25 first.
    ds.setRecordSource(Query::from(QStringLiteral("ZEITTAB")).orderedBy({QStringLiteral("rundenzeit")}));
    ds.refresh();
    ASSERT_FALSE(ds.eof());
    // Lap 2 is the faster one and therefore the first row.
    EXPECT_EQ(ds.field(u"RUNDE").integer(), 2);
    EXPECT_EQ(ds.fieldAt(0).integer(), 17);
    const auto all = ds.fields();
    QStringList names;
    for (const auto& [name, value] : all)
        names << name;
    // fields() gives the names as the table spells them and in column order, so an index into it
    // matches fieldAt().
    EXPECT_EQ(names, (QStringList{"RennenID", "Durchgang", "LaufNr", "SpurNr", "Runde", "RundenZeit",
                                  "chaosrunde"}));
    EXPECT_EQ(all[5].second.real(), 8.25);
    ds.moveNext();
    EXPECT_EQ(ds.field(u"rundenzeit").real(), 9.5);
    ds.moveNext();
    EXPECT_TRUE(ds.eof());
    // Moving on past the end is allowed and leaves the source at its end.
    ds.moveNext();
    EXPECT_TRUE(ds.eof());
}

TEST_F(DataSources, ReadNumbersOfAnyRowWithoutMakingValues) {
    DataSource ds;
    ds.setDatabaseName(path);
    double d = -1;
    // Before the first refresh there is nothing to read: the call reports false instead of
    // throwing.
    EXPECT_FALSE(ds.numberAt(0, d)); // no result yet
    EXPECT_EQ(ds.rowCount(), 0);
    // Adds a third lap without a time and writes it under a new name, so the source has to change
    // to another database.
    fixture.lap(17, 1, 1, 1, 3, 7.0).setNull("RundenZeit");
    ds.setDatabaseName(fixture.write(QStringLiteral("mit_null.mdb")));
    ds.setRecordSource(Query::from(QStringLiteral("zeittab")).orderedBy({QStringLiteral("Runde")}));
    ds.refresh();
    ASSERT_EQ(ds.rowCount(), 3);
    // Position 5 is RundenZeit, 6 chaosrunde (No reads 0), 0 RennenID.
    const double times[] = {9.5, 8.25};
    for (int row = 0; row < 2; ++row) {
        ASSERT_TRUE(ds.numberOfRow(row, 5, d));
        EXPECT_EQ(d, times[row]);
        ASSERT_TRUE(ds.numberOfRow(row, 6, d));
        EXPECT_EQ(d, 0.0);
    }
    EXPECT_TRUE(ds.numberAt(5, d));
    EXPECT_EQ(d, 9.5); // the current row is the first
    // Row 2 is lap 3. The next two checks step just outside the result, which has rows 0 to 2 and
    // columns 0 to 6.
    EXPECT_FALSE(ds.numberOfRow(2, 5, d)) << "a Null reads no number";
    EXPECT_FALSE(ds.numberOfRow(3, 5, d)) << "beyond the rows";
    EXPECT_FALSE(ds.numberOfRow(0, 7, d)) << "beyond the columns";
    ds.setRecordSource(Query::from(QStringLiteral("fahrerlaufergtab")));
    ds.refresh();
    // Column 4 of this table holds text; false keeps it apart from a number that happens to be 0.
    EXPECT_FALSE(ds.numberOfRow(0, 4, d)) << "a text is no number";
    EXPECT_TRUE(ds.numberOfRow(0, 0, d));
    EXPECT_EQ(d, 17.0);
}

TEST_F(DataSources, NameWhatIsMissing) {
    DataSource ds;
    // Both calls stand inside the lambda, so the test does not depend on which of them throws.
    EXPECT_EQ(messageOf([&] {
                  ds.setRecordSource(QStringLiteral("zeittab"));
                  ds.refresh();
              }),
              QStringLiteral("Keine Datenbank geöffnet"));
    ds.setDatabaseName(path);
    EXPECT_EQ(messageOf([&] {
                  ds.setRecordSource(QStringLiteral("Rundenzeiten"));
                  ds.refresh();
              }),
              QStringLiteral("Tabelle „Rundenzeiten“ nicht gefunden"));
    // A failed refresh leaves no rows to walk.
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(messageOf([&] {
                  // The table has SpurNr but no Spur: a condition on an unknown column is an error
                  // and not an empty result.
                  ds.setRecordSource(
                      Query::from(QStringLiteral("zeittab")).where(QStringLiteral("Spur"), Value::int32(1)));
                  ds.refresh();
              }),
              QStringLiteral("Spalte „Spur“ in Tabelle „zeittab“ nicht gefunden"));
    ds.setRecordSource(QStringLiteral("zeittab"));
    ds.refresh();
    EXPECT_EQ(messageOf([&] { ds.field(u"Fahrer"); }),
              QStringLiteral("Spalte „Fahrer“ in Tabelle „zeittab“ nicht gefunden"));
    // Seven columns, so 7 is the first position that does not exist.
    EXPECT_FALSE(messageOf([&] { ds.fieldAt(7); }).isEmpty());

    DataSource elsewhere;
    // Naming a missing file must not throw yet, as this call is unguarded; the error is expected
    // from refresh and has to name the file.
    elsewhere.setDatabaseName(fixture.folder() + QStringLiteral("/fehlt.mdb"));
    elsewhere.setRecordSource(QStringLiteral("zeittab"));
    EXPECT_TRUE(messageOf([&] { elsewhere.refresh(); }).contains(QStringLiteral("fehlt.mdb")));
}

TEST_F(DataSources, ShareOneDatabaseAndWalkAtOnce) {
    DataSource dataKorax, dataKorax1;
    dataKorax.setDatabaseName(path);
    dataKorax1.setDatabaseName(lowerCase);
    // Two spellings of one path lead to the same object, so the file is open once.
    EXPECT_EQ(&dataKorax.database(), &dataKorax1.database());

    dataKorax.setRecordSource(QStringLiteral("zeittab"));
    dataKorax.refresh();
    dataKorax1.setRecordSource(
        Query::from(QStringLiteral("zeittab")).orderedBy({QStringLiteral("RundenZeit")}));
    dataKorax1.refresh();
    // Unsorted, the first source starts at lap 1; sorted by time, the second starts at lap 2.
    EXPECT_EQ(dataKorax.field(u"Runde").integer(), 1);
    EXPECT_EQ(dataKorax1.field(u"Runde").integer(), 2);
    dataKorax.moveNext();
    EXPECT_EQ(dataKorax.field(u"Runde").integer(), 2);
    // The first source has moved on, the second has not, though both read the same table.
    EXPECT_EQ(dataKorax1.field(u"Runde").integer(), 2);

    // Closing one leaves the other open; reopening finds the same database.
    Database* shared = &dataKorax1.database();
    dataKorax.close();
    EXPECT_FALSE(dataKorax.isOpen());
    EXPECT_TRUE(dataKorax.eof());
    // database() opens again after close. The other source has kept the object alive, so the same
    // address comes back.
    EXPECT_EQ(&dataKorax.database(), shared);
}

TEST_F(DataSources, SeeTheFileAsItIsAfterRefresh) {
    DataSource ds;
    ds.setDatabaseName(path);
    // A count gives one row with one column, read at position 0.
    ds.setRecordSource(Query::from(QStringLiteral("zeittab")).countOf(QStringLiteral("Runde")));
    ds.refresh();
    EXPECT_EQ(ds.fieldAt(0).integer(), 2);

    // A second fixture with the same race and one lap more supplies the later state of the file.
    RaceFixture later;
    later.result(17, "Anna");
    later.stintWithLaps(17, 1, 1, 1, "Anna", {9.5, 8.25, 8.5});
    overwriteInPlace(later.write(), path);
    EXPECT_EQ(ds.fieldAt(0).integer(), 2); // the result held stays as it was read
    // The same source, neither closed nor given its name again, must notice the new content.
    ds.refresh();
    EXPECT_EQ(ds.fieldAt(0).integer(), 3);
}

TEST_F(DataSources, ReadScopeShowsOneStateOfTheFileUntilItEnds) {
    DataSource ds;
    ds.setDatabaseName(path);
    ds.setRecordSource(Query::from(QStringLiteral("zeittab")).countOf(QStringLiteral("Runde")));
    RaceFixture later;
    later.result(17, "Anna");
    later.stintWithLaps(17, 1, 1, 1, "Anna", {9.5, 8.25, 8.5});
    const QString laterPath = later.write();
    {
        // While the scope lives, refreshes go on showing the state from its beginning, so several
        // queries fit together.
        ReadScope scope(ds.database());
        ds.refresh();
        EXPECT_EQ(ds.fieldAt(0).integer(), 2);
        // The file now holds three laps, yet the refreshes inside the scope must still count two.
        overwriteInPlace(laterPath, path);
        {
            // Scopes nest: the end of the inner one must not release the state that the outer one
            // holds.
            ReadScope inner(ds.database());
            ds.refresh();
            EXPECT_EQ(ds.fieldAt(0).integer(), 2);
        }
        ds.refresh();
        EXPECT_EQ(ds.fieldAt(0).integer(), 2);
    }
    // With the outer scope gone, the refresh reads the file again and counts 3.
    ds.refresh();
    EXPECT_EQ(ds.fieldAt(0).integer(), 3);
}

// Version 2 depends on the column type alone: a version 2 fixture whose RennenID is made Integer
// or Double counts as version 1.
TEST(SchemaVersion, IsTwoOnlyForALongIntegerRennenIdOfErgebnis) {
    const struct {
        int fixtureVersion;
        ColumnType type;
        int version;
    } cases[] = {{2, ColumnType::LongInteger, 2},
                 {2, ColumnType::Integer, 1},
                 {2, ColumnType::Double, 1},
                 {1, ColumnType::Text, 1}};
    for (const auto& c : cases) {
        RaceFixture f(c.fixtureVersion);
        f.result(17, "Anna");
        // Changed before write(), so the type is already in the file that gets examined.
        f.table(QStringLiteral("ergebnis")).column(QStringLiteral("RennenID")).type = c.type;
        DataSource ds;
        ds.setDatabaseName(f.write());
        EXPECT_EQ(detectKoraxVers(ds.database()), c.version) << int(c.type);
        // Table and column names are matched without regard to case here too.
        EXPECT_EQ(columnType(ds.database(), QStringLiteral("ERGEBNIS"), QStringLiteral("rennenid")), c.type);
    }
}

TEST(SchemaVersion, NamesAMissingTableOrColumn) {
    RaceFixture f;
    f.table(QStringLiteral("ergebnis")).removeColumn(QStringLiteral("RennenID"));
    DataSource ds;
    ds.setDatabaseName(f.write());
    // A missing column is an error and must not pass for version 1.
    EXPECT_EQ(messageOf([&] { detectKoraxVers(ds.database()); }),
              QStringLiteral("Spalte „RennenID“ in Tabelle „ergebnis“ nicht gefunden"));
    EXPECT_EQ(messageOf([&] { columnType(ds.database(), QStringLiteral("Rennen2"), QStringLiteral("ID")); }),
              QStringLiteral("Tabelle „Rennen2“ nicht gefunden"));
}
