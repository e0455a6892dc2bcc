// The query layer's fast paths on Jet snapshots (rows grouped by their stored bytes, fixed
// numbers read without decoding) against the decoding path of an in-memory table with the
// same rows; and queries repeated on one snapshot.

#include "db/database.h"
#include "db/query_engine.h"
#include "jet/jet_table.h"
#include "jetwrite/jet_writer.h"
#include "support/memory_table.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace korax;
using namespace korax::base;
using namespace korax::jet;
using namespace korax::db;
using namespace korax::jetwrite;

namespace {

Value t(const char* s) {
    return Value::text(QString::fromUtf8(s));
}

struct Twins {
    QTemporaryDir dir;
    std::shared_ptr<test::MemoryTable> memory;
    std::unique_ptr<Database> db;
    std::shared_ptr<const TableData> jet;
};

// Keys in runs, as laps arrive stint by stint, with case variants of one text in different
// runs (so that one key gathers several groups of stored bytes), Nulls, and a yes/no column.
std::unique_ptr<Twins> twins(int rows, std::uint32_t seed) {
    auto tw = std::make_unique<Twins>();
    tw->memory = test::makeTable(QStringLiteral("R"), {{QStringLiteral("A"), ColumnType::Integer},
                                                       {QStringLiteral("B"), ColumnType::Text},
                                                       {QStringLiteral("C"), ColumnType::Double},
                                                       {QStringLiteral("D"), ColumnType::Boolean},
                                                       {QStringLiteral("E"), ColumnType::LongInteger}});
    const QString path = tw->dir.filePath(QStringLiteral("r.mdb"));
    JetWriter writer(path);
    auto& table = writer.addTable(QStringLiteral("R"), {{QStringLiteral("A"), ColumnType::Integer},
                                                        {QStringLiteral("B"), ColumnType::Text, 20},
                                                        {QStringLiteral("C"), ColumnType::Double},
                                                        {QStringLiteral("D"), ColumnType::Boolean},
                                                        {QStringLiteral("E"), ColumnType::LongInteger}});
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const char* words[] = {" 17", "a", "A", "b", "ä", "B", "Straße", "STRASSE", "c", " 2"};
    Value a, b;
    for (int i = 0; i < rows; ++i) {
        if (i % 37 == 0) {
            a = pick(0, 9) ? Value::int16(qint16(pick(-2, 4))) : Value();
            b = pick(0, 9) ? t(words[pick(0, 9)]) : Value();
        }
        const Value c = pick(0, 20) ? Value::real(pick(-4, 20) / 2.0) : Value();
        const Value d = Value::boolean(pick(0, 2) == 0);
        const Value e = Value::int32(pick(0, 3) - 1);
        tw->memory->add({a, b, c, d, e});
        table.addRow({a, b, c, d, e});
    }
    writer.finish();
    tw->db = std::make_unique<Database>(path);
    tw->jet = tw->db->snapshot(u"R");
    return tw;
}

} // namespace

TEST(JetQueries, FastPathsAgreeWithDecodingOnRandomQueries) {
    const auto tw = twins(4000, 4711);
    ASSERT_TRUE(std::dynamic_pointer_cast<const JetTableSnapshot>(tw->jet));
    ASSERT_EQ(tw->jet->rowCount(), tw->memory->rowCount());
    std::mt19937 rng(17);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const char* words[] = {" 17", "A", "b", "Ä", "strasse", "17", "c", "x"};
    QueryEngine onJet, onMemory;
    for (int round = 0; round < 400; ++round) {
        Query q = Query::from("R");
        // Filters in varying order, so that the partitions are built over all rows and over parts.
        const int a = pick(-3, 4);
        const int b = pick(-1, 7);
        if (round % 2 && a >= -2)
            q.where("A", Value::int16(qint16(a)));
        if (b >= 0)
            q.where("B", t(words[b]));
        if (!(round % 2) && a >= -2)
            q.where("A", round % 4 ? Value::int16(qint16(a)) : t(a >= 0 ? "2" : "x"));
        if (pick(0, 2) == 0)
            q.where("E", Value::int32(pick(-1, 2)));
        if (pick(0, 3) == 0)
            q.whereGreater("C", Value::real(pick(-2, 10) / 2.0));
        if (pick(0, 3) == 0)
            q.whereFalse("D");
        const QStringList orders[] = {{}, {"C"}, {"B", "A"}, {"D", "C", "B"}, {"E", "C"}};
        q.orderedBy(orders[pick(0, 4)]).first(pick(0, 1) ? pick(1, 40) : 0);
        if (pick(0, 5) == 0)
            q.countOf(pick(0, 1) ? QStringLiteral("C") : QStringLiteral("*"));

        const auto want = onMemory.run(q, tw->memory);
        const auto got = onJet.run(q, tw->jet);
        ASSERT_EQ(got->rowList(), want->rowList()) << "round " << round;
        ASSERT_EQ(got->count, want->count) << "round " << round;
    }
}

// Enough rows that the partition scans several stretches at once (on a machine with more than
// one core); keys in long runs, so that runs of one key cross the stretches' borders, and
// text keys that differ in case only.
TEST(JetQueries, LargePartitionsAgreeWithAPlainScan) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.mdb"));
    {
        JetWriter writer(path);
        auto& table = writer.addTable(QStringLiteral("Z"), {{QStringLiteral("N"), ColumnType::LongInteger},
                                                            {QStringLiteral("K"), ColumnType::Text, 10}});
        const char* keys[] = {" 1", " 2", "Ab", "aB", " 3"};
        for (int i = 0; i < 1100000; ++i)
            table.addRow({Value::int32((i / 5000) % 7), t(keys[(i / 70001 + i % 3) % 5])});
        writer.finish();
    }
    Database db(path);
    const auto data = db.snapshot(u"Z");
    ASSERT_EQ(data->rowCount(), 1100000);
    for (const int column : {0, 1}) {
        std::map<QString, std::vector<qsizetype>> want;
        for (qsizetype r = 0; r < data->rowCount(); ++r) {
            const Value v = data->value(r, column);
            want[v.isText() ? v.textValue().toCaseFolded() : QString::number(v.integer())].push_back(r);
        }
        QueryEngine engine;
        for (const auto& [key, rows] : want) {
            const Value bound = column == 0 ? Value::int32(key.toInt()) : Value::text(key);
            EXPECT_EQ(engine.run(Query::from("Z").where(column == 0 ? "N" : "K", bound), data)->rowList(),
                      rows)
                << "column " << column << " key " << key.toStdString();
        }
    }
}

// A query repeated on an unchanged snapshot is answered from the earlier result; a query that
// differs in any bound value is not.
TEST(JetQueries, RepeatedQueriesOnOneSnapshotAreRemembered) {
    auto table = test::makeTable(QStringLiteral("L"), {{QStringLiteral("R"), ColumnType::LongInteger},
                                                       {QStringLiteral("Z"), ColumnType::Double}});
    for (int i = 0; i < 200; ++i)
        table->add({Value::int32(i % 4), Value::real(i % 10)});
    QueryEngine engine;
    const auto q = [](int race, double above) {
        return Query::from("L")
            .where("R", Value::int32(race))
            .whereGreater("Z", Value::real(above))
            .countOf("Z");
    };
    const qint64 first = *engine.run(q(1, 4), table)->count;
    table->resetValuesRead();
    EXPECT_EQ(*engine.run(q(1, 4), table)->count, first);
    EXPECT_EQ(table->valuesRead(), 0);
    EXPECT_NE(*engine.run(q(1, 6), table)->count, first);
    EXPECT_GT(table->valuesRead(), 0);
    const auto ordered =
        engine.run(Query::from("L").where("R", Value::int32(2)).orderedBy({"Z"}).first(3), table);
    EXPECT_EQ(
        engine.run(Query::from("L").where("R", Value::int32(2)).orderedBy({"Z"}).first(3), table)->rowList(),
        ordered->rowList());
}
