/*
 * Checks QueryEngine on in-memory tables, from the meaning of single filters up to random queries.
 * A ten-row table carries the cases for comparison, order, counting, column names and errors, and
 * results are compared as lists of its Nr values. A generated lap table then measures how many
 * values the engine reads and how its indexes follow the life of a snapshot; those counts depend
 * on the order of the runs, because earlier queries leave indexes behind. The last test computes
 * each answer by a plain scan and sort and compares stored row positions.
 */
#include "base/db_error.h"
#include "db/query_engine.h"
#include "support/memory_table.h"
#include "support/qstring_printer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using namespace korax::base;
using namespace korax::jet;
using namespace korax::db;
using korax::test::makeTable;
using korax::test::MemoryTable;

namespace {

// The literals hold umlauts and ß, so they are decoded as UTF-8 explicitly.
Value t(const char* s) {
    return Value::text(QString::fromUtf8(s));
}
// Gives a real even for whole numbers: n(10) and Value::int32(10) are different kinds of value,
// and the cases use both against the same column.
Value n(double d) {
    return Value::real(d);
}
Value yes(bool b) {
    return Value::boolean(b);
}
// A default-constructed Value is Null; it serves both as a cell and as a filter's bound.
const Value null;

// Each row's Nr is its stored position + 1, so results read as lists of Nr.
std::shared_ptr<MemoryTable> semanticsTable() {
    auto table = makeTable(QStringLiteral("Probe"), {{QStringLiteral("Nr"), ColumnType::LongInteger},
                                                     {QStringLiteral("Name"), ColumnType::Text},
                                                     {QStringLiteral("Zahl"), ColumnType::Double},
                                                     {QStringLiteral("Txt"), ColumnType::Text},
                                                     {QStringLiteral("Ja"), ColumnType::Boolean}});
    // The blank before 17 is deliberate: this row and row 2 differ in Txt only by it, so a text
    // filter on one must not find the other.
    table->add({Value::int32(1), t("Meier"), n(10), t(" 17"), yes(false)});
    table->add({Value::int32(2), t("Zebra"), n(9), t("17"), yes(true)});
    table->add({Value::int32(3), t("Äpfel"), n(100), t("2.5"), yes(false)});
    // Repeats row 1's name in another case and its Txt exactly, but with Null in Zahl and Ja. That
    // makes it the row which separates ignoring case from counting values, and false from Null.
    table->add({Value::int32(4), t("meier"), null, t(" 17"), null});
    table->add({Value::int32(5), t("Apfel"), n(10), null, yes(false)});
    table->add({Value::int32(6), t("Strast"), n(9), t("abc"), yes(true)});
    // Together with rows 6 and 8 this pins down ß: by name the order is Strasse, Straße, Strast,
    // so ß counts as ss and only then as something greater.
    table->add({Value::int32(7), t("Straße"), n(10), t("x"), yes(false)});
    table->add({Value::int32(8), t("Strasse"), n(2.5), t("y"), yes(false)});
    table->add({Value::int32(9), t("ärger"), n(10), t("z"), yes(true)});
    // The only Null name: it comes first when ordered by Name and matches no filter on Name.
    table->add({Value::int32(10), null, n(9), t("w"), yes(false)});
    return table;
}

// Keeps the order of the result, so a comparison checks the sequence as well as the set of rows.
// Nr must be among the result's columns, which holds for queries that select no particular column.
std::vector<int> nrs(const ResultSet& r) {
    std::vector<int> out;
    const int nr = r.columnIndex(u"nr");
    for (qsizetype i = 0; i < r.size(); ++i)
        out.push_back(int(r.value(i, nr).integer()));
    return out;
}

// One query with the Nr values it must give, in order; what is printed on failure to tell the
// cases apart.
struct Case {
    const char* what;
    Query query;
    std::vector<int> expected;
};

Query from() {
    return Query::from(QStringLiteral("Probe"));
}

} // namespace

TEST(QueryEngine, SemanticsOfFiltersAndOrder) {
    // The bound's kind decides how it is compared. Against Txt the number 17 becomes the text "17"
    // and finds row 2 alone, not the " 17" of rows 1 and 4; against Zahl the text " 10 " is read
    // as the number 10. For first(3) by Zahl the order begins with Null (4), 2.5 (8), 9 (2); rows
    // 6 and 10 also hold 9 and tie with the third, so five rows come back. Without an order there
    // are no ties, and first(3) gives exactly three.
    const std::vector<Case> cases = {
        {"all rows in stored order", from(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"text equality ignores case", from().where("Name", t("MEIER")), {1, 4}},
        {"trailing blank is part of the text", from().where("Name", t("meier ")), {}},
        {"text column vs whole number: its digits", from().where("Txt", Value::int32(17)), {2}},
        {"text column vs real: shortest digits", from().where("Txt", n(2.5)), {3}},
        {"blank-prefixed key text matches only itself", from().where("Txt", t(" 17")), {1, 4}},
        {"number column vs text read as number", from().where("Zahl", t(" 10 ")), {1, 5, 7, 9}},
        {"number text read with a point", from().where("Zahl", t("2.5")), {8}},
        {"decimal comma is no number", from().where("Zahl", t("10,0")), {}},
        {"text that is no number matches nothing", from().where("Zahl", t("zehn")), {}},
        {"whole number vs real column", from().where("Zahl", Value::int32(10)), {1, 5, 7, 9}},
        {"Null bound matches nothing", from().where("Name", null), {}},
        {"yes/no equals false; Null is not false", from().whereFalse("Ja"), {1, 3, 5, 7, 8, 10}},
        {"yes/no equals true", from().where("Ja", yes(true)), {2, 6, 9}},
        {"greater: numbers by value, Null never", from().whereGreater("Zahl", n(9)), {1, 3, 5, 7, 9}},
        {"greater with a number text", from().whereGreater("Zahl", t("9.5")), {1, 3, 5, 7, 9}},
        {"greater with a text that is no number", from().whereGreater("Zahl", t("x")), {}},
        {"greater on text: accent after base letter",
         from().whereGreater("Name", t("Apfel")),
         {1, 2, 3, 4, 6, 7, 8, 9}},
        // ß sorts as ss, and like an accent after it when the rest is equal.
        {"greater on text: ß as ss", from().whereGreater("Name", t("Strasse")), {2, 6, 7}},
        {"greater on text: case ignored", from().whereGreater("Name", t("MEIER")), {2, 6, 7, 8}},
        {"greater on text column vs number: digits in text order",
         from().whereGreater("Txt", Value::int32(2)),
         {3, 6, 7, 8, 9, 10}},
        {"filters joined by and", from().where("Zahl", n(10)).whereFalse("Ja"), {1, 5, 7}},
        {"equality and greater", from().where("Txt", t(" 17")).whereGreater("Zahl", n(5)), {1}},
        {"the same column twice", from().where("Zahl", n(10)).where("zahl", n(9)), {}},
        {"order: Null first, case ignored, ä beside a, ß as ss, ties stored",
         from().orderedBy({"Name"}),
         {10, 5, 3, 9, 1, 4, 8, 7, 6, 2}},
        {"order: numbers by value, Null first, ties stored",
         from().orderedBy({"Zahl"}),
         {4, 8, 2, 6, 10, 1, 5, 7, 9, 3}},
        {"order by two columns", from().orderedBy({"Zahl", "Name"}), {4, 8, 10, 6, 2, 5, 9, 1, 7, 3}},
        {"first N includes ties with the Nth", from().orderedBy({"Zahl"}).first(3), {4, 8, 2, 6, 10}},
        {"first N without a tie at the Nth", from().orderedBy({"Zahl"}).first(2), {4, 8}},
        {"first N ties on every order column", from().orderedBy({"Zahl", "Name"}).first(3), {4, 8, 10}},
        {"first N beyond the rows", from().orderedBy({"Zahl"}).first(50), {4, 8, 2, 6, 10, 1, 5, 7, 9, 3}},
        {"first N without order: stored rows", from().first(3), {1, 2, 3}},
        {"filtered, ordered, first N", from().where("Zahl", n(10)).orderedBy({"name"}).first(2), {5, 9}},
    };
    // One engine and one snapshot serve all cases, so later queries also run against whatever
    // indexes earlier ones left.
    QueryEngine engine;
    const auto table = semanticsTable();
    for (const Case& c : cases) {
        const auto result = engine.run(c.query, table);
        EXPECT_EQ(nrs(*result), c.expected) << c.what;
    }
}

TEST(QueryEngine, CountsNonNullValuesInOneRow) {
    struct CountCase {
        const char* what;
        Query query;
        qint64 expected;
    };
    // Name = meier matches rows 1 and 4. Row 4 has Null in Zahl, so counting Zahl gives 1 and
    // counting * gives 2. Txt is Null only in row 5, hence 9 of 10 for the whole table.
    const std::vector<CountCase> cases = {
        {"Null values are not counted", from().where("Name", t("meier")).countOf("Zahl"), 1},
        {"* counts rows", from().where("Name", t("meier")).countOf("*"), 2},
        {"no match still gives one row", from().where("Name", t("niemand")).countOf("Zahl"), 0},
        {"whole table", from().countOf("txt"), 9},
        {"order and first N do not change a count", from().orderedBy({"Zahl"}).first(1).countOf("Nr"), 10},
    };
    QueryEngine engine;
    const auto table = semanticsTable();
    for (const CountCase& c : cases) {
        const auto result = engine.run(c.query, table);
        // ASSERT rather than EXPECT, because the value at 0, 0 is read next and needs that row and
        // column to exist.
        ASSERT_EQ(result->size(), 1) << c.what;
        ASSERT_EQ(result->columnCount(), 1) << c.what;
        const Value v = result->value(0, 0);
        EXPECT_EQ(v.kind(), Value::Kind::Int64) << c.what;
        EXPECT_EQ(v.integer(), c.expected) << c.what;
    }
}

TEST(QueryEngine, SelectsColumnsAsTheTableSpellsThem) {
    QueryEngine engine;
    const auto table = semanticsTable();
    // The filter is on Nr while only Name is selected: a filter column need not be part of the
    // result.
    const auto one = engine.run(from().selectColumn("NAME").where("Nr", Value::int32(3)), table);
    ASSERT_EQ(one->columnCount(), 1);
    EXPECT_EQ(one->columnName(0), QStringLiteral("Name"));
    EXPECT_EQ(one->value(0, 0).textValue(), QStringLiteral("Äpfel"));
    // Zahl exists in the table but was not selected, so the result does not know it; the index
    // counts the result's columns, not the table's.
    EXPECT_EQ(one->columnIndex(u"zahl"), -1);

    const auto all = engine.run(from(), table);
    ASSERT_EQ(all->columnCount(), 5);
    EXPECT_EQ(all->columnName(4), QStringLiteral("Ja"));
    EXPECT_EQ(all->columnIndex(u"TXT"), 3);
}

TEST(QueryEngine, MissingColumnsAreNamedInTheMessage) {
    QueryEngine engine;
    const auto table = semanticsTable();
    // The unknown column appears once in each kind of clause. In the order list it stands behind a
    // valid one, so checking only the first order column would not be enough.
    const std::vector<Query> bad = {
        from().where("Fahrer", t("x")),     from().whereGreater("Fahrer", n(1)), from().whereFalse("Fahrer"),
        from().orderedBy({"Nr", "Fahrer"}), from().selectColumn("Fahrer"),       from().countOf("Fahrer"),
    };
    for (const Query& q : bad) {
        try {
            engine.run(q, table);
            // Reached only when run returns without throwing; the failure is recorded and the loop
            // goes on to the next query.
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Spalte „Fahrer“ in Tabelle „Probe“ nicht gefunden"));
        }
    }
}

TEST(QueryEngine, ShortRowsReadAsNull) {
    auto table = makeTable(QStringLiteral("Alt"), {{QStringLiteral("A"), ColumnType::LongInteger},
                                                   {QStringLiteral("B"), ColumnType::Text}});
    // The first row has one value for two columns. Its missing B must read as Null: it is left out
    // of the count, giving 1, and comes first in the order by B.
    table->add({Value::int32(1)}).add({Value::int32(2), t("b")});
    QueryEngine engine;
    EXPECT_EQ(engine.run(Query::from("Alt").countOf("B"), table)->value(0, 0).integer(), 1);
    EXPECT_EQ(engine.run(Query::from("Alt").orderedBy({"B"}), table)->rowList(),
              (std::vector<qsizetype>{0, 1}));
}

namespace {

// Laps of many stints with keys as the version-2 schema holds them.
std::shared_ptr<MemoryTable> lapTable(int races, int runs, int lanes, int heats, int laps) {
    auto table = makeTable(QStringLiteral("zeittab"), {{QStringLiteral("RennenID"), ColumnType::LongInteger},
                                                       {QStringLiteral("Durchgang"), ColumnType::LongInteger},
                                                       {QStringLiteral("LaufNr"), ColumnType::LongInteger},
                                                       {QStringLiteral("SpurNr"), ColumnType::LongInteger},
                                                       {QStringLiteral("Runde"), ColumnType::LongInteger},
                                                       {QStringLiteral("RundenZeit"), ColumnType::Double},
                                                       {QStringLiteral("chaosrunde"), ColumnType::Boolean}});
    table->reserve(qsizetype(races) * runs * lanes * heats * laps);
    // The lap is the outermost loop, so the laps of one stint lie scattered through the table.
    // With 3 races, 2 heats, 4 runs and 4 lanes, 96 rows separate one lap of a stint from its
    // next, and its rows cannot be had by reading one stretch.
    for (int lap = 1; lap <= laps; ++lap)
        for (int race = 1; race <= races; ++race)
            for (int heat = 1; heat <= heats; ++heat)
                for (int run = 1; run <= runs; ++run)
                    for (int lane = 1; lane <= lanes; ++lane)
                        table->add({Value::int32(race), Value::int32(heat), Value::int32(run),
                                    Value::int32(lane), Value::int32(lap),
                                    n(5.0 + (lap * 7 + lane * 3 + run) % 11), yes(lap % 13 == 0)});
    return table;
}

// Takes run, lane, heat in the same order as lapTable takes their numbers, though Durchgang, the
// heat, is stored before LaufNr, the run. All four equalities together leave one row per lap.
Query stint(int race, int run, int lane, int heat) {
    return Query::from("zeittab")
        .where("RennenID", Value::int32(race))
        .where("LaufNr", Value::int32(run))
        .where("SpurNr", Value::int32(lane))
        .where("Durchgang", Value::int32(heat));
}

} // namespace

TEST(QueryEngine, RepeatedLookupsOnAnUnchangedSnapshotReadOnlyTheirRows) {
    const auto table = lapTable(3, 4, 4, 2, 20); // 1920 laps, 20 per stint
    QueryEngine engine;
    const Query q =
        stint(2, 3, 1, 2).whereFalse("chaosrunde").whereGreater("RundenZeit", n(8)).countOf("Runde");
    // The count comes to 11. For run 3 on lane 1 the time is 5 + (lap * 7 + 6) % 11, which exceeds
    // 8 in 12 of the 20 laps; one of them, lap 13, is a chaosrunde and drops out.
    const qint64 first = engine.run(q, table)->count.value();
    EXPECT_GE(table->valuesRead(), table->rowCount()); // the first lookup builds the index

    // Resetting here takes the cost of building the index out of the count that follows.
    table->resetValuesRead();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(engine.run(q, table)->count.value(), first);
    // Ten lookups of 20 laps, two residual columns each: no pass over the table.
    EXPECT_LE(table->valuesRead(), 10 * 20 * 2);

    // Another stint of the same race partitions only that race's laps.
    table->resetValuesRead();
    engine.run(stint(2, 1, 4, 1), table);
    // A third of the table is the 640 laps of one race, so the bound is tighter than reading a
    // single column for that race.
    EXPECT_LT(table->valuesRead(), table->rowCount() / 3);
}

TEST(QueryEngine, IndexesLiveAsLongAsTheirSnapshot) {
    QueryEngine engine;
    auto table = lapTable(2, 1, 2, 1, 3);
    engine.run(stint(1, 1, 1, 1), table);
    EXPECT_EQ(engine.indexes().size(), 1u);

    // A newer state of the table is a new snapshot: its answer comes from its own rows.
    auto newer = lapTable(2, 1, 2, 1, 5);
    // Both tables have the same name and columns and differ only in their laps per stint, 5
    // against 3. Asking them in turn shows that answers are kept apart by snapshot and not by
    // table name.
    EXPECT_EQ(engine.run(stint(1, 1, 1, 1), newer)->size(), 5);
    EXPECT_EQ(engine.run(stint(1, 1, 1, 1), table)->size(), 3);
    // Drops the test's own hold on the older snapshot. After one more run on the newer one, a
    // single entry may remain.
    table.reset();
    engine.run(stint(1, 1, 1, 1), newer);
    EXPECT_EQ(engine.indexes().size(), 1u);
}

// The index tree and the partial sort against a plain scan and a full stable sort.
TEST(QueryEngine, AgreesWithAPlainScanOnRandomQueries) {
    // The fixed seed makes a failing round come up again in the next run with the same standard
    // library; another library's distribution may draw other numbers.
    std::mt19937 rng(4711);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto table = makeTable(QStringLiteral("R"), {{QStringLiteral("A"), ColumnType::Integer},
                                                 {QStringLiteral("B"), ColumnType::Text},
                                                 {QStringLiteral("C"), ColumnType::Double}});
    // Few distinct words, with case pairs and an accented letter, give many equal keys and
    // therefore many ties to order.
    const char* words[] = {"a", "A", "b", "ä", "B", "c"};
    for (int i = 0; i < 3000; ++i)
        table->add({pick(0, 9) ? Value::int16(qint16(pick(0, 4))) : Value(),
                    pick(0, 9) ? t(words[pick(0, 5)]) : Value(), n(pick(0, 20) / 2.0)});

    QueryEngine engine;
    for (int round = 0; round < 300; ++round) {
        Query q = Query::from("R");
        // -1 stands for no filter on that column. Both draws are made in every round, whether or
        // not they end up in the query.
        const int a = pick(-1, 4), c = pick(-1, 10);
        const QString b = pick(0, 1) ? QString::fromUtf8(words[pick(0, 5)]) : QString();
        // Filters in varying order, so that several paths through the index tree are built.
        if (round % 2 && a >= 0)
            q.where("A", Value::int16(qint16(a)));
        if (!b.isEmpty())
            q.where("B", Value::text(b));
        if (!(round % 2) && a >= 0)
            q.where("A", Value::int16(qint16(a)));
        if (c >= 0)
            q.where("C", n(c / 2.0));
        const QStringList orders[] = {{}, {"C"}, {"B", "A"}, {"A", "C", "B"}};
        // first(0) means no limit, which is how the scan below treats top as well.
        q.orderedBy(orders[pick(0, 3)]).first(pick(0, 1) ? pick(1, 40) : 0);

        // What the engine must give, computed the slow way.
        std::vector<qsizetype> want;
        for (qsizetype r = 0; r < table->rowCount(); ++r) {
            const Value va = table->value(r, 0), vb = table->value(r, 1), vc = table->value(r, 2);
            // A Null in A fails the filter, as it must in the engine; it has to be tested before
            // integer() is compared.
            if (a >= 0 && !(!va.isNull() && va.integer() == a))
                continue;
            if (!b.isEmpty() && !(!vb.isNull() && vb.textValue().toCaseFolded() == b.toCaseFolded()))
                continue;
            // Exact comparison of reals is sound here because both sides are small halves, which
            // binary floating point holds without rounding.
            if (c >= 0 && vc.real() != c / 2.0)
                continue;
            want.push_back(r);
        }
        if (!q.orderBy.isEmpty()) {
            QVector<int> cols;
            for (const QString& o : q.orderBy)
                cols.push_back(table->def().columnIndex(o));
            // The first order column that differs decides; 0 means equal in all of them, which is
            // also the meaning of a tie further down.
            const auto cmp = [&](qsizetype x, qsizetype y) {
                for (int col : cols)
                    if (int d =
                            compareOrderKeys(orderKey(table->value(x, col)), orderKey(table->value(y, col))))
                        return d;
                return 0;
            };
            // Must be the stable sort: want is filled in stored order, and rows with equal keys
            // have to stay that way to match the engine.
            std::stable_sort(want.begin(), want.end(),
                             [&](qsizetype x, qsizetype y) { return cmp(x, y) < 0; });
            if (q.top > 0 && want.size() > size_t(q.top)) {
                // Grows the cut while rows still tie with the last one inside it. For keys 1, 2,
                // 2, 2, 3 and a top of 2, end moves from 2 to 4 and four rows are kept.
                size_t end = size_t(q.top);
                while (end < want.size() && cmp(want[end], want[size_t(q.top) - 1]) == 0)
                    ++end;
                want.resize(end);
            }
        } else if (q.top > 0 && want.size() > size_t(q.top)) {
            want.resize(size_t(q.top));
        }
        // Compares stored positions, so swapping two tied rows fails even when their values are
        // alike.
        ASSERT_EQ(engine.run(q, table)->rowList(), want) << "round " << round;
    }
}
