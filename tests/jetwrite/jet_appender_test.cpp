// Rows appended in place to a table of an existing file: what mdbtools and our reader find
// afterwards, the bookkeeping pages, every refusal (the file unchanged), Access-written tables,
// and a writer killed at random points.

#include "base/db_error.h"
#include "db/database.h"
#include "jet/data_page.h"
#include "jetwrite/jet_appender.h"
#include "race/lock_file.h"
#include "support/corpus.h"
#include "support/jet_image.h"
#include "support/mdb_compare.h"
#include "support/mdb_tools.h"
#include "support/qstring_printer.h"
#include "support/race_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#if !defined(Q_OS_WIN)
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace korax;
using base::Value;
using jetwrite::AppendRow;
using test::RaceFixture;

namespace {

class JetAppenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::mdbToolsAvailable())
            GTEST_SKIP() << "mdbtools are not installed";
    }
};

// A lap that says by its values which batch and which row of it it is.
AppendRow lapRow(int version, int batch, int row) {
    const auto key = [&](int v) {
        return version == 2 ? Value::int32(v) : Value::text(test::blankPrefixed(v));
    };
    return {key(90),
            key(batch),
            key(row % 7),
            key(row % 8 + 1),
            Value::int32(row + 1),
            Value::real(batch * 1000.0 + row + 0.125),
            Value::boolean(row % 5 == 0)};
}

std::vector<AppendRow> lapBatch(int version, int batch, int rows) {
    std::vector<AppendRow> out;
    for (int r = 0; r < rows; ++r)
        out.push_back(lapRow(version, batch, r));
    return out;
}

QString fixtureFile(RaceFixture& f, int laps) {
    f.race(90, "Sommerpokal");
    f.result(90, "Jörg Müller", 1, 12.5, 60.0);
    f.stint(90, 1, 1, 1, "Jörg Müller").set("laufergrnd", 12.0);
    for (int r = 0; r < laps; ++r)
        f.lap(90, 1, 1, 1, r + 1, 4.5 + r * 0.001);
    return f.write();
}

std::uint32_t u32At(const QByteArray& image, qsizetype at) {
    return std::uint32_t(test::getU16(image, at)) | (std::uint32_t(test::getU16(image, at + 2)) << 16);
}

// The count the table's definition keeps.
std::uint32_t storedRowCount(const QString& path, const QString& table) {
    const test::TableLayout l = test::tableLayout(path, table);
    return u32At(test::readFileBytes(path), qsizetype(l.tdefPage) * 4096 + 16);
}

// Every page of the table is taken in the global usage map, where that map reaches it.
void expectTakenInGlobalMap(const QString& path, const QString& table) {
    const QByteArray image = test::readFileBytes(path);
    const qsizetype page1 = 4096;
    const qsizetype rowStart = test::getU16(image, page1 + 14) & 0x1FFF;
    const qsizetype bits = (4096 - rowStart - 5) * 8;
    ASSERT_EQ(image.at(page1 + rowStart), 0) << "global usage map of an unknown form";
    for (std::uint32_t p : test::tableLayout(path, table).dataPages) {
        if (qsizetype(p) < bits) {
            EXPECT_EQ((image.at(page1 + rowStart + 5 + p / 8) >> (p % 8)) & 1, 0)
                << "page " << p << " of " << table.toStdString() << " is free in the global usage map";
        }
    }
}

void expectEveryTableAsMdbtoolsReadsIt(const QString& path) {
    db::Database db(path);
    test::MdbCompareStats stats;
    for (const QString& t : db.tableNames())
        test::compareWithMdbExport(db, t, stats);
}

struct AppendCase {
    const char* name;
    int version;
    int lapsBefore;
    std::vector<int> batches; // rows per batch
    int newPages;             // at least, in all
    int mapType;              // of zeittab's usage map at the end
};

TEST_F(JetAppenderTest, AppendedRowsReadBackEverywhere) {
    const AppendCase cases[] = {
        {"into the last page's room", 2, 3, {5, 1}, 0, 0},
        {"schema version 1 into the last page's room", 1, 3, {5}, 0, 0},
        {"a batch larger than the room goes onto new pages", 2, 110, {40}, 1, 0},
        {"an empty table gets its first page", 2, 0, {1, 2}, 1, 0},
        {"many pages, across the inline map's window", 2, 20, std::vector<int>(100, 1000), 800, 1},
        {"schema version 1, across the window", 1, 20, std::vector<int>(40, 1500), 500, 1},
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.name);
        RaceFixture f(c.version);
        const QString path = fixtureFile(f, c.lapsBefore);
        const QByteArray before = test::readFileBytes(path);
        int newPages = 0;
        int total = 0;
        jetwrite::TableAppender laps(path, u"zeittab");
        for (std::size_t b = 0; b < c.batches.size(); ++b) {
            const auto rows = lapBatch(c.version, int(b), c.batches[b]);
            const jetwrite::AppendStats s = laps.append(rows);
            EXPECT_EQ(s.rows, c.batches[b]);
            newPages += s.newPages;
            total += c.batches[b];
        }
        EXPECT_GE(newPages, c.newPages);
        if (c.newPages == 0) {
            EXPECT_EQ(newPages, 0);
        }
        const QByteArray after = test::readFileBytes(path);
        EXPECT_EQ(after.size(), before.size() + qsizetype(newPages) * 4096);
        // The pages in front of the table's own stay as they were, header and catalog first.
        EXPECT_EQ(after.left(4096), before.left(4096));

        const test::TableLayout l = test::tableLayout(path, QStringLiteral("zeittab"));
        EXPECT_EQ(int(std::uint8_t(after.at(qsizetype(l.mapPage) * 4096 + l.mapStart))), c.mapType);
        EXPECT_EQ(storedRowCount(path, QStringLiteral("zeittab")), std::uint32_t(c.lapsBefore + total));
        expectTakenInGlobalMap(path, QStringLiteral("zeittab"));
        expectEveryTableAsMdbtoolsReadsIt(path);

        // The appended laps in their order, after the ones written with the file.
        db::Database db(path);
        const auto data = db.snapshot(u"zeittab");
        ASSERT_EQ(data->rowCount(), c.lapsBefore + total);
        qsizetype r = c.lapsBefore;
        for (std::size_t b = 0; b < c.batches.size(); ++b)
            for (int k = 0; k < c.batches[b]; ++k, ++r) {
                const AppendRow want = lapRow(c.version, int(b), k);
                for (int col = 0; col < int(want.size()); ++col)
                    ASSERT_TRUE(data->value(r, col) == want[std::size_t(col)])
                        << "row " << r << " column " << col;
            }
    }
}

TEST_F(JetAppenderTest, TheRefusedWriteNothingAndNameTableOrFile) {
    QTemporaryDir dir;
    auto copyOf = [&](const QString& corpusName) {
        const QString to = dir.filePath(corpusName);
        QFile::remove(to);
        QFile::copy(test::corpusFile(corpusName), to);
        QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return to;
    };
    struct Refusal {
        const char* name;
        std::function<QString()> file; // made fresh for the case
        QString table;
        std::vector<AppendRow> rows;
        QString named; // the message names it
    };
    RaceFixture f(2);
    const QString race = fixtureFile(f, 10);
    QVector<jetwrite::JetColumnSpec> nine;
    for (char c = 'a'; c < 'j'; ++c)
        nine.push_back({QString(QChar(c)), jet::ColumnType::Text, 255, true});
    f.addTable(QStringLiteral("breit"), nine);
    const QString wide = f.write(QStringLiteral("breit.mdb"));
    const QString cyrillic(255, QChar(0x0416));
    const Refusal refusals[] = {
        {"a Jet 3 file",
         [&] { return copyOf(QStringLiteral("jackcess-testV1997.mdb")); },
         QStringLiteral("Table1"),
         {{Value::int32(1)}},
         QStringLiteral("jackcess-testV1997.mdb")},
        {"a table with an index",
         [&] { return copyOf(QStringLiteral("jackcess-indexTestV2000.mdb")); },
         QStringLiteral("Table1"),
         {{Value::int32(1)}},
         QStringLiteral("Table1")},
        {"a decimal column",
         [&] { return copyOf(QStringLiteral("jackcess-fixedNumericTestV2000.mdb")); },
         QStringLiteral("test"),
         {{Value::int32(1)}},
         QStringLiteral("test")},
        {"a fixed-length text column",
         [&] {
             // The name column of rennen marked fixed in the definition.
             QByteArray image = test::readFileBytes(race);
             const qsizetype entry =
                 qsizetype(test::tableLayout(race, QStringLiteral("rennen")).tdefPage) * 4096 + 63 + 25;
             image[entry + 15] = char(image[entry + 15] | 0x01);
             const QString to = dir.filePath(QStringLiteral("fest.mdb"));
             test::writeFileBytes(to, image);
             return to;
         },
         QStringLiteral("rennen"),
         {AppendRow(9, Value::null())},
         QStringLiteral("Name")},
        {"a row longer than a page",
         [&] { return wide; },
         QStringLiteral("breit"),
         {AppendRow(9, Value::text(cyrillic))},
         QStringLiteral("breit")},
        {"a text longer than its column",
         [&] { return race; },
         QStringLiteral("rennen"),
         {{Value::int32(91), Value::text(QString(256, u'x')), Value::null(), Value::null(), Value::null(),
           Value::null(), Value::null(), Value::null(), Value::null()}},
         QStringLiteral("rennen")},
        {"a row of the wrong width",
         [&] { return race; },
         QStringLiteral("zeittab"),
         {{Value::int32(1)}},
         QStringLiteral("zeittab")},
        {"a lock file with a user",
         [&] {
             QFile lock(race::lockFileName(race));
             lock.open(QIODevice::WriteOnly);
             lock.write(QByteArray(64, 'x'));
             return race;
         },
         QStringLiteral("zeittab"), lapBatch(2, 1, 3), QFileInfo(race).fileName()},
        {"a table that is not there", [&] { return race; }, QStringLiteral("nirgends"), lapBatch(2, 1, 1),
         QStringLiteral("nirgends")},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const QString path = r.file();
        const QByteArray before = test::readFileBytes(path);
        try {
            jetwrite::appendRows(path, r.table, r.rows, {race::refuseWhileInUse(path)});
            ADD_FAILURE() << "not refused";
        } catch (const base::DbError& e) {
            EXPECT_TRUE(e.message().contains(r.named)) << e.message().toStdString();
        }
        EXPECT_EQ(test::readFileBytes(path), before) << "the file changed";
        QFile::remove(race::lockFileName(path));
    }
}

// An encoded database (pages RC4-encoded with a key of the file) gets the same pages, encoded:
// into the last page's room, onto new pages, across the inline window.
TEST_F(JetAppenderTest, AnEncodedDatabaseIsWrittenEncoded) {
    constexpr std::uint32_t key = 0x5A17C0DEu;
    RaceFixture f(2);
    const QString plain = fixtureFile(f, 3);
    const QString encoded = QFileInfo(plain).dir().filePath(QStringLiteral("encoded.mdb"));
    test::writeFileBytes(encoded, test::withDatabaseKey(test::readFileBytes(plain), key));
    for (const QString& path : {plain, encoded}) {
        jetwrite::TableAppender laps(path, u"zeittab");
        for (int rows : {4, 300, 70000})
            laps.append(lapBatch(2, rows, rows));
    }
    EXPECT_TRUE(test::readFileBytes(encoded) == test::withDatabaseKey(test::readFileBytes(plain), key));
    EXPECT_EQ(db::Database(encoded).snapshot(u"zeittab")->rowCount(), 3 + 4 + 300 + 70000);
}

// Beyond its inline window the lap table's map names bitmap pages of 32,736 pages each. A batch
// whose new pages would reach into the range of the next bitmap page starts at that range, so
// that its pages become visible with one write again; the pages passed over stay empty.
TEST_F(JetAppenderTest, ABatchDoesNotStraddleTwoBitmapPages) {
    RaceFixture f(2);
    f.addTable(QStringLiteral("ballast"), {{QStringLiteral("m"), jet::ColumnType::Memo, 0, true}});
    const QString heavy(2000, QChar(0x0416)); // a page a row
    for (int i = 0; i < 31950; ++i)
        f.row(QStringLiteral("ballast")).set(QStringLiteral("m"), heavy);
    // Laps enough for more pages than an inline map's window, before the ballast.
    const QString path = fixtureFile(f, 70000);
    const qsizetype pagesBefore = QFileInfo(path).size() / 4096;
    ASSERT_LT(pagesBefore, 32736 - 60);
    {
        const test::TableLayout l = test::tableLayout(path, QStringLiteral("zeittab"));
        ASSERT_EQ(int(test::readFileBytes(path).at(qsizetype(l.mapPage) * 4096 + l.mapStart)), 1);
    }
    jetwrite::TableAppender laps(path, u"zeittab");
    int batch = 0;
    int rows = 0;
    for (; QFileInfo(path).size() / 4096 < 32736 + 40; ++batch) {
        const auto stats = laps.append(lapBatch(2, batch, 2300)); // 20 pages
        rows += stats.rows;
        ASSERT_LE(stats.newPages, 40);
    }
    const test::TableLayout l = test::tableLayout(path, QStringLiteral("zeittab"));
    const QByteArray image = test::readFileBytes(path);
    const qsizetype map = qsizetype(l.mapPage) * 4096 + l.mapStart;
    ASSERT_EQ(int(image.at(map)), 1);
    EXPECT_NE(u32At(image, map + 1), 0u);
    EXPECT_NE(u32At(image, map + 5), 0u) << "no bitmap page for the second range";
    // The batch that would have straddled the two ranges starts at the second one, after pages
    // passed over.
    bool crossed = false;
    for (std::size_t i = 1; i < l.dataPages.size(); ++i)
        if (l.dataPages[i] >= 32736 && l.dataPages[i - 1] < 32736) {
            crossed = true;
            EXPECT_EQ(l.dataPages[i], 32736u) << "a batch straddles the two ranges";
            EXPECT_LT(l.dataPages[i - 1], 32735u) << "no batch would have straddled them";
        }
    EXPECT_TRUE(crossed);
    db::Database db(path);
    EXPECT_EQ(db.snapshot(u"zeittab")->rowCount(), 70000 + rows);
    test::MdbCompareStats stats;
    test::compareWithMdbExport(db, QStringLiteral("zeittab"), stats);
    EXPECT_EQ(storedRowCount(path, QStringLiteral("zeittab")), std::uint32_t(70000 + rows));
}

// A long integer column that numbers its rows: rows that leave it Null get the next numbers,
// and the definition keeps the last one given, also one a row brings along.
TEST_F(JetAppenderTest, AnAutonumberColumnNumbersTheRowsThatLeaveItNull) {
    RaceFixture f(2);
    const QString plain = fixtureFile(f, 3);
    QByteArray image = test::readFileBytes(plain);
    const qsizetype tdef = qsizetype(test::tableLayout(plain, QStringLiteral("ergebnis")).tdefPage) * 4096;
    image[tdef + 63 + 15] = char(image[tdef + 63 + 15] | 0x04); // id numbers its rows
    test::putU32(image, tdef + 20, 1);                          // the last number given
    const QString path = QFileInfo(plain).dir().filePath(QStringLiteral("auto.mdb"));
    test::writeFileBytes(path, image);

    AppendRow row(13);
    row[1] = Value::int32(90);
    row[2] = Value::text(QStringLiteral("Anna Vogt"));
    jetwrite::TableAppender results(path, u"ergebnis");
    results.append(std::vector<AppendRow>{row, row});
    row[0] = Value::int32(10);
    results.append(std::vector<AppendRow>{row});
    row[0] = Value::null();
    results.append(std::vector<AppendRow>{row});

    db::Database db(path);
    const auto data = db.snapshot(u"ergebnis");
    ASSERT_EQ(data->rowCount(), 5);
    const int expected[] = {1, 2, 3, 10, 11};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(data->value(r, 0).integer(), expected[r]) << "row " << r;
    EXPECT_EQ(u32At(test::readFileBytes(path), tdef + 20), 11u);
    expectEveryTableAsMdbtoolsReadsIt(path);
}

// Every Jet 4 table of the Access-written files either takes a copy of its first row, and then
// reads as mdbtools reads it, or is refused and stays as it was.
TEST_F(JetAppenderTest, AccessWrittenTablesTakeACopyOfTheirFirstRowOrAreLeftAlone) {
    QTemporaryDir dir;
    int appended = 0;
    int autonumbered = 0;
    for (const QString& source : test::corpusFiles()) {
        const QString path = dir.filePath(QFileInfo(source).fileName());
        QFile::copy(source, path);
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QStringList tables;
        {
            db::Database db(path);
            if (db.jetVersion() != 4)
                continue;
            tables = db.tableNames();
        }
        for (const QString& table : tables) {
            SCOPED_TRACE((QFileInfo(path).fileName() + u'/' + table).toStdString());
            AppendRow copy;
            qsizetype rowsBefore = 0;
            {
                db::Database db(path);
                const auto data = db.snapshot(table);
                rowsBefore = data->rowCount();
                if (rowsBefore == 0)
                    continue;
                for (int c = 0; c < data->def().columns.size(); ++c)
                    copy.push_back((data->def().columns[c].flags & 0x04) ? Value::null() : data->value(0, c));
            }
            const QByteArray before = test::readFileBytes(path);
            try {
                jetwrite::appendRows(path, table, std::vector<AppendRow>{copy});
            } catch (const base::DbError& e) {
                EXPECT_TRUE(e.message().contains(table) || e.message().contains(QFileInfo(path).fileName()))
                    << e.message().toStdString();
                EXPECT_EQ(test::readFileBytes(path), before);
                continue;
            }
            ++appended;
            db::Database db(path);
            const auto data = db.snapshot(table);
            ASSERT_EQ(data->rowCount(), rowsBefore + 1);
            for (int c = 0; c < data->def().columns.size(); ++c) {
                if (!(data->def().columns[c].flags & 0x04)) {
                    EXPECT_TRUE(data->value(rowsBefore, c) == copy[std::size_t(c)]) << "column " << c;
                    continue;
                }
                // An autonumber column numbers the new row after every row before it.
                ++autonumbered;
                for (qsizetype r = 0; r < rowsBefore; ++r)
                    EXPECT_GT(data->value(rowsBefore, c).integer(), data->value(r, c).integer());
            }
            test::MdbCompareStats stats;
            test::compareWithMdbExport(db, table, stats, true);
        }
    }
    EXPECT_GE(appended, 2); // the repository's files: most of their tables have an index
    std::printf("[ appended   ] %d Access-written tables, %d autonumber columns among them\n", appended,
                autonumbered);
}

// A child process appends batch after batch and is killed at a random moment, 50 times over
// the same file. After each kill the file reads clean: every lap whole, and every batch there
// with all its rows or not at all.
TEST_F(JetAppenderTest, AWriterKilledAtRandomLeavesWholeRowsAndWholeBatches) {
#if defined(Q_OS_WIN)
    GTEST_SKIP() << "the writer is killed as a forked child, and Windows has no fork";
#else
    RaceFixture f(2);
    const QString path = fixtureFile(f, 5);
    QRandomGenerator random(18);
    std::map<int, int> batchSizes; // batch -> rows, as the children draw them
    int nextBatch = 1;
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE(run);
        const int firstBatch = nextBatch;
        const quint32 seed = random.generate();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            QRandomGenerator sizes(seed);
            try {
                jetwrite::TableAppender laps(path, u"zeittab");
                for (int b = firstBatch;; ++b)
                    laps.append(lapBatch(2, b, int(sizes.bounded(1, 400))));
            } catch (...) {
            }
            _exit(3);
        }
        usleep(useconds_t(random.bounded(2000, 60000)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << WEXITSTATUS(status);
        db::Database db(path);
        const auto data = db.snapshot(u"zeittab");
        std::map<int, int> found;
        for (qsizetype r = 5; r < data->rowCount(); ++r) {
            const int batch = int(data->value(r, 1).integer());
            const int k = int(data->value(r, 4).integer()) - 1;
            const AppendRow want = lapRow(2, batch, k);
            for (int col = 0; col < int(want.size()); ++col)
                ASSERT_TRUE(data->value(r, col) == want[std::size_t(col)]) << "a torn row " << r;
            ++found[batch];
        }
        QRandomGenerator sizes(seed);
        for (int b = firstBatch; !found.empty() && b <= found.rbegin()->first; ++b)
            batchSizes[b] = int(sizes.bounded(1, 400));
        int last = firstBatch - 1;
        for (const auto& [batch, rows] : found) {
            ASSERT_EQ(rows, batchSizes.at(batch)) << "batch " << batch << " is there only in part";
            last = std::max(last, batch);
        }
        nextBatch = last + 1;
        // The count of the definition may lag behind what a killed batch made visible; the
        // next appender puts it right.
        EXPECT_LE(storedRowCount(path, QStringLiteral("zeittab")), std::uint32_t(data->rowCount()));
        if (run % 10 == 9)
            expectEveryTableAsMdbtoolsReadsIt(path);
    }
    EXPECT_GT(nextBatch, 50) << "the writer hardly ever finished a batch";
    jetwrite::appendRows(path, u"zeittab", lapBatch(2, nextBatch, 1));
    EXPECT_EQ(storedRowCount(path, QStringLiteral("zeittab")),
              std::uint32_t(db::Database(path).snapshot(u"zeittab")->rowCount()));
#endif
}

} // namespace
