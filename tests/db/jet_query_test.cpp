// The query layer's fast paths on Jet snapshots (rows grouped by their stored bytes, fixed
// numbers read without decoding) against the decoding path of an in-memory table with the
// same rows, and the read scope that lets one action read each table once.

#include "db/database.h"
#include "db/jet_table.h"
#include "db/jet_writer.h"
#include "db/query_engine.h"
#include "support/memory_table.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace korax;
using namespace korax::db;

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
        ASSERT_EQ(got->rows, want->rows) << "round " << round;
        ASSERT_EQ(got->count, want->count) << "round " << round;
    }
}

TEST(JetQueries, AReadScopeReadsEachTableOnce) {
    const auto tw = twins(300, 1);
    const QString path = tw->db->path();
    auto db = std::make_shared<Database>(path);
    const auto first = std::dynamic_pointer_cast<const JetTableSnapshot>(db->snapshot(u"R"));
    const int col = first->def().columnIndex(u"E");
    const auto loc = first->rowLocation(0);
    const auto patch = [&](std::int32_t v) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(qint64(loc.page) * 4096 + loc.start + 2 + first->def().columns[col].fixedOffset));
        const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        ASSERT_EQ(f.write(bytes, 4), 4);
    };
    {
        const Database::ReadScope scope(db);
        const auto inScope = db->snapshot(u"R");
        EXPECT_EQ(inScope, first) << "unchanged";
        patch(4242);
        // The action goes on with the state it began with.
        EXPECT_EQ(db->snapshot(u"r"), inScope);
        {
            const Database::ReadScope nested(db);
            EXPECT_EQ(db->snapshot(u"R"), inScope);
        }
        EXPECT_EQ(db->snapshot(u"R"), inScope) << "an inner scope ends nothing";
    }
    // Outside the scope the file is read as it is now.
    const auto after = db->snapshot(u"R");
    EXPECT_NE(after, first);
    EXPECT_EQ(after->value(0, col), Value::int32(4242));
    EXPECT_EQ(db->snapshot(u"R"), after);
}
