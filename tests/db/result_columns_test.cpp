/*
 * Checks that reading a result's columns through ResultColumns, by their place in a list of names,
 * gives the same values, and the same error for an absent column, as looking each one up by name
 * on the data source. Each test fills a RaceFixture, may reorder or drop columns, and then calls
 * open(), which writes the file and points the shared laps source at race 17. Changes to the
 * fixture must therefore come before open().
 */
#include "base/db_error.h"
#include "db/data_source.h"
#include "db/result_columns.h"
#include "support/qstring_printer.h"
#include "support/race_fixture.h"

#include <gtest/gtest.h>
#include <optional>

namespace korax::db {
namespace {

using test::RaceFixture;

// The laps of one stint, on a lap table whose columns stand in another order than usual.
class ResultColumnsTest : public testing::Test {
protected:
    void open(RaceFixture& f) {
        const QString path = f.write();
        laps.setDatabaseName(path);
        laps.setRecordSource(db::Query::from(QStringLiteral("Zeittab"))
                                 .where(QStringLiteral("RennenID"), base::Value::int32(17)));
        laps.refresh();
    }
    db::DataSource laps;
};

TEST_F(ResultColumnsTest, ReadsWhatTheNameReadsOnEveryRow) {
    RaceFixture f;
    f.stintWithLaps(17, 1, 1, 2, QStringLiteral("Carla"), {5.6, 0.15, 5.55});
    f.table(QStringLiteral("Zeittab")).reorder({QStringLiteral("SpurNr"), QStringLiteral("RundenZeit")});
    open(f);
    // Spelt as the table does, and in another case, which a name lookup also takes.
    const ResultColumns columns(laps, {u"RundenZeit", u"runde", u"SPURNR"});
    // The columns are bound once, before the loop, so value() has to follow laps from row to row.
    int rows = 0;
    for (; !laps.eof(); laps.moveNext(), ++rows) {
        EXPECT_EQ(columns.value(0), laps.field(u"RundenZeit"));
        EXPECT_EQ(columns.value(1), laps.field(u"Runde"));
        EXPECT_EQ(columns.value(2), laps.field(u"SpurNr"));
    }
    // Without this count, a source at its end from the start would pass with nothing compared.
    EXPECT_EQ(rows, 3);
}

TEST_F(ResultColumnsTest, AMissingColumnIsReportedAsByName) {
    RaceFixture f;
    f.stintWithLaps(17, 1, 1, 1, QStringLiteral("Carla"), {5.6});
    f.table(QStringLiteral("Zeittab")).removeColumn(QStringLiteral("RundenZeit"));
    open(f);
    const auto messageOf = [](auto read) -> std::optional<QString> {
        try {
            read();
        } catch (const base::DbError& e) {
            return e.message();
        }
        return std::nullopt;
    };
    // Built outside messageOf, so an exception here would fail the test: the absent column may be
    // reported only when value(1) reads it.
    const ResultColumns columns(laps, {u"Runde", u"RundenZeit"});
    EXPECT_EQ(columns.value(0), laps.field(u"Runde"));
    const auto byName = messageOf([&] { laps.field(u"RundenZeit"); });
    ASSERT_TRUE(byName.has_value());
    EXPECT_EQ(messageOf([&] { columns.value(1); }), byName);
}

TEST_F(ResultColumnsTest, AResultWithoutRowsNeedsNoColumns) {
    RaceFixture f;
    f.stint(17, 1, 1, 1, QStringLiteral("Carla"));
    open(f);
    // The stint was added without laps, so no lap row matches race 17.
    ASSERT_TRUE(laps.eof());
    EXPECT_NO_THROW(ResultColumns(laps, {u"RundenZeit", u"Keine"}));
}

} // namespace
} // namespace korax::db
