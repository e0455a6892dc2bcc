// Reading as asked: a table asked for by an equality filter holds the rows that the filter
// matches, in stored order, and a query answers on them as on the whole table. Checked on
// every column of the Access-written files (moved rows, memo values, deleted rows and
// columns) and on a race database; and the read scope's rules for which snapshot it hands out.

#include "base/db_error.h"
#include "db/database.h"
#include "db/query_engine.h"
#include "demo/race_generator.h"
#include "jet/jet_file.h"
#include "platform/file.h"
#include "race/schema.h"
#include "support/corpus.h"
#include "support/race_fixture.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <numeric>

using namespace korax;
using namespace korax::base;
using namespace korax::jet;
using namespace korax::db;
using namespace korax::race;
using namespace korax::demo;

namespace korax::base {
// Values in failure messages as their kind and text, not as bytes.
void PrintTo(const Value& v, std::ostream* os);
} // namespace korax::base

namespace {

using Rows = std::vector<std::vector<Value>>;

QString describe(const Value& v) {
    if (v.isNull())
        return QStringLiteral("Null");
    return v.isText()     ? v.textValue()
           : v.isNumber() ? QString::number(v.toDouble())
                          : QStringLiteral("(bytes)");
}

Rows rowsOf(const TableData& data, const std::vector<qsizetype>& rows) {
    Rows out;
    for (const qsizetype r : rows) {
        std::vector<Value> values;
        for (int c = 0; c < data.def().columns.size(); ++c)
            values.push_back(data.value(r, c));
        out.push_back(std::move(values));
    }
    return out;
}

Rows allRows(const TableData& data) {
    std::vector<qsizetype> rows(std::size_t(data.rowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    return rowsOf(data, rows);
}

// The rows the filter matches on the whole table, against the table read as asked by it.
void expectSameRows(Database& db, const QString& table, const Filter& filter) {
    QueryEngine engine;
    const auto whole = db.snapshot(table);
    const Query q = Query::from(table).where(filter.column, filter.value);
    const auto want = engine.run(q, whole);
    for (const auto reading : {ReadScope::Reading::AsAsked, ReadScope::Reading::Following}) {
        SCOPED_TRACE(reading == ReadScope::Reading::AsAsked ? "as asked" : "following");
        std::shared_ptr<const TableData> narrowed;
        {
            const ReadScope scope(db, reading);
            narrowed = db.snapshot(table, &filter);
        }
        ASSERT_NE(narrowed, whole);
        EXPECT_EQ(allRows(*narrowed), rowsOf(*whole, want->rows));
        const auto got = engine.run(q, narrowed);
        EXPECT_EQ(rowsOf(*narrowed, got->rows), rowsOf(*whole, want->rows));
        if (reading == ReadScope::Reading::Following && narrowed->rowCount() > 0) {
            // The file did not change: the next scope finds the same snapshot, where the file
            // system's times vouch for that (elsewhere it reads the same rows again).
            const ReadScope scope(db, reading);
            if (platform::timesOf(db.path()).exactTimes)
                EXPECT_EQ(db.snapshot(table, &filter), narrowed);
            else
                EXPECT_EQ(allRows(*db.snapshot(table, &filter)), allRows(*narrowed));
        }
    }
}

} // namespace

void korax::base::PrintTo(const Value& v, std::ostream* os) {
    *os << describe(v).toStdString();
}

TEST(ReadingAsAsked, KeepsExactlyTheRowsOfEveryValueInTheCorpus) {
    int compared = 0;
    for (const QString& path : test::corpusFiles()) {
        Database db(path);
        for (const QString& table : db.tableNames()) {
            std::shared_ptr<const TableData> whole;
            try {
                whole = db.snapshot(table);
            } catch (const DbError&) {
                continue; // damaged on purpose in some files; the reader tests cover those
            }
            for (int c = 0; c < whole->def().columns.size(); ++c) {
                const ColumnDef& column = whole->def().columns[c];
                // A few of its values: the first, a later one, a case variant of a text.
                std::vector<Value> bounds;
                for (qsizetype r = 0; r < whole->rowCount() && bounds.size() < 3;
                     r += 1 + whole->rowCount() / 3)
                    bounds.push_back(whole->value(r, c));
                if (!bounds.empty() && bounds.front().isText())
                    bounds.push_back(Value::text(bounds.front().textValue().toUpper()));
                for (const Value& bound : bounds) {
                    SCOPED_TRACE(QStringLiteral("%1 %2.%3 = %4")
                                     .arg(path, table, column.name, describe(bound))
                                     .toStdString());
                    expectSameRows(db, table, {column.name, Filter::Op::Equal, bound});
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 300);
}

// Laps of one race out of several, under both schemas: a key of the race, a key of no race,
// a text that is no number for a number column, Null, a yes/no and a real column.
TEST(ReadingAsAsked, KeepsTheLapsOfOneRace) {
    for (const int version : {1, 2}) {
        SCOPED_TRACE(version);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("season.mdb"));
        RaceGeneratorOptions options;
        options.seed = 7;
        options.raceCount = 5;
        options.schemaVersion = version;
        generateRaceDatabase(path, options);
        Database db(path);
        const auto laps = db.snapshot(u"zeittab");
        const Value someRace = laps->value(laps->rowCount() / 2, laps->def().columnIndex(u"RennenID"));
        const Filter filters[] = {
            {QStringLiteral("RennenID"), Filter::Op::Equal, someRace},
            {QStringLiteral("rennenid"), Filter::Op::Equal, keyValue(version, 4711)},
            {QStringLiteral("RennenID"), Filter::Op::Equal, Value::text(QStringLiteral("x"))},
            {QStringLiteral("RennenID"), Filter::Op::Equal, Value()},
            {QStringLiteral("SpurNr"), Filter::Op::Equal, keyValue(version, 3)},
            {QStringLiteral("chaosrunde"), Filter::Op::Equal, Value::boolean(true)},
            {QStringLiteral("RundenZeit"), Filter::Op::Equal,
             laps->value(7, laps->def().columnIndex(u"RundenZeit"))},
        };
        for (const Filter& f : filters) {
            SCOPED_TRACE(QStringLiteral("%1 = %2").arg(f.column, describe(f.value)).toStdString());
            expectSameRows(db, QStringLiteral("zeittab"), f);
        }
    }
}

// A reader that stays open follows the file as the race program writes it: each scope's laps of
// a race are those a fresh open reads, and an unchanged file gives the same snapshot again.
TEST(ReadingAsAsked, AReaderThatFollowsTheFileSeesEachSave) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("trakondatv1.mdb"));
    const auto save = [&](int laps, int lapsOfOther) {
        test::RaceFixture f;
        f.race(17, "A");
        f.race(18, "B");
        for (int s = 0; s < 4; ++s) {
            f.stint(17, 1, 1 + s, 1, "Anna");
            for (int r = 1; r <= laps; ++r)
                f.lap(17, 1, 1 + s, 1, r, 5.0 + s + r * 0.001);
            for (int r = 1; r <= lapsOfOther; ++r)
                f.lap(18, 1, 1 + s, 1, r, 6.0 + s + r * 0.001);
        }
        // In place, as the race program writes: the file keeps its identity.
        QFile from(f.write());
        QFile to(target);
        ASSERT_TRUE(from.open(QIODevice::ReadOnly) && to.open(QIODevice::ReadWrite));
        to.write(from.readAll());
        to.resize(to.pos());
    };
    save(300, 300);
    Database db(target);
    const Filter race17{QStringLiteral("RennenID"), Filter::Op::Equal, Value::int32(17)};
    const Filter race18{QStringLiteral("RennenID"), Filter::Op::Equal, Value::int32(18)};
    const auto following = [&](const Filter& filter) {
        const ReadScope scope(db, ReadScope::Reading::Following);
        return db.snapshot(u"zeittab", &filter);
    };
    const auto fresh = [&](const Filter& filter) {
        Database other(target);
        const ReadScope scope(other, ReadScope::Reading::AsAsked);
        return allRows(*other.snapshot(u"zeittab", &filter));
    };
    const auto first = following(race17);
    EXPECT_EQ(first->rowCount(), 1200);
    EXPECT_EQ(following(race18)->rowCount(), 1200);
    EXPECT_EQ(following(race17), first);
    // Race 18's laps change (more of them), race 17's pages stay as they were where the writer
    // left them; then race 17 grows, then both shrink.
    for (const auto& [laps, other] : {std::pair{300, 310}, std::pair{301, 310}, std::pair{120, 40}}) {
        SCOPED_TRACE(laps);
        save(laps, other);
        const auto now = following(race17);
        EXPECT_EQ(now->rowCount(), 4 * laps);
        EXPECT_EQ(allRows(*now), fresh(race17));
        EXPECT_EQ(allRows(*following(race18)), fresh(race18));
        EXPECT_EQ(following(race17), now);
    }
}

// The file system's word that a file is unchanged counts only for a file whose last change
// lies well back: a write since shows in the stamp.
TEST(ReadingAsAsked, AFileStampCountsOnlyWhenTheLastChangeLiesBack) {
    test::RaceFixture f;
    f.race(17, "A");
    const QString path = f.write();
    const auto file = JetFile::open(path);
    const FileStamp fresh = file->stamp();
    EXPECT_FALSE(fresh.settled) << "written a moment ago";
    {
        QFile touch(path);
        ASSERT_TRUE(touch.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touch.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                      QFileDevice::FileModificationTime));
    }
    const FileStamp back = file->stamp();
    if (!back.settled)
        GTEST_SKIP() << "the file system of the temporary folder keeps no exact times";
    EXPECT_TRUE(file->stamp().unchangedSince(back));
    {
        QFile write(path);
        ASSERT_TRUE(write.open(QIODevice::ReadWrite));
        write.seek(5 * 4096);
        write.write(QByteArray(16, 'x'));
    }
    EXPECT_FALSE(file->stamp().unchangedSince(back));
    EXPECT_FALSE(file->stamp().unchangedSince(fresh));
}

TEST(ReadingAsAsked, TheScopeHandsOutOneSnapshotPerFilterAndTheWholeTableOnceRead) {
    test::RaceFixture f;
    f.race(17, "A");
    f.race(18, "B");
    f.stintWithLaps(17, 1, 1, 1, "Anna", {9.5, 8.25});
    f.stintWithLaps(18, 1, 1, 1, "Bernd", {7.5});
    Database db(f.write());
    const Filter race17{QStringLiteral("RennenID"), Filter::Op::Equal, Value::int32(17)};
    const Filter race18{QStringLiteral("RennenID"), Filter::Op::Equal, Value::int32(18)};
    {
        const ReadScope scope(db, ReadScope::Reading::AsAsked);
        const auto a = db.snapshot(u"zeittab", &race17);
        EXPECT_EQ(a->rowCount(), 2);
        EXPECT_EQ(db.snapshot(u"ZEITTAB", &race17), a);
        EXPECT_EQ(db.snapshot(u"zeittab", &race18)->rowCount(), 1);
        // A query without a filter reads the table whole; from then on every query of the
        // scope sees that one.
        const auto whole = db.snapshot(u"zeittab");
        EXPECT_EQ(whole->rowCount(), 3);
        EXPECT_EQ(db.snapshot(u"zeittab", &race18), whole);
    }
    {
        // A scope that reads whole does so, filter or not; a nested scope keeps the outer reading.
        const ReadScope scope(db, ReadScope::Reading::Whole);
        const ReadScope inner(db, ReadScope::Reading::AsAsked);
        EXPECT_EQ(db.snapshot(u"zeittab", &race17)->rowCount(), 3);
    }
    // Outside a scope, too.
    EXPECT_EQ(db.snapshot(u"zeittab", &race17)->rowCount(), 3);
    // A column the table lacks: no rows, and the query names the column.
    const ReadScope scope(db, ReadScope::Reading::AsAsked);
    const Filter missing{QStringLiteral("Gibtsnicht"), Filter::Op::Equal, Value::int32(1)};
    const auto none = db.snapshot(u"zeittab", &missing);
    EXPECT_EQ(none->rowCount(), 0);
    EXPECT_THROW(QueryEngine().run(Query::from("zeittab").where("Gibtsnicht", Value::int32(1)), none),
                 DbError);
}
