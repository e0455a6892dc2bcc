// A race database damaged in every way we can think of, many times over: cut at every page
// boundary, and a thousand seeded corruptions of its bytes, pages, row tables, usage maps,
// table definitions and long-value pointers. Each damaged file goes through what the program
// does with a file: open it and read every table, show the newest race (lbRennen_FelderFuellen),
// write its full report and its lap file. Each of them either works or fails with a DbError
// whose German message is not empty; nothing crashes, hangs or reads out of bounds (the
// sanitizer build checks the last), and a failed report or lap file leaves nothing behind.
//
// All cases run in this one process; a watchdog ends the run naming the case when one of them
// takes far longer than any healthy case does, so that a hang shows as a failure, not as a
// stuck test run.

#include "base/db_error.h"
#include "browser/race_detail.h"
#include "browser/race_list.h"
#include "db/data_source.h"
#include "db/database.h"
#include "export/lap_file.h"
#include "jet/catalog.h"
#include "jet/data_page.h"
#include "jet/jet_file.h"
#include "jet/jet_format.h"
#include "jet/jet_table.h"
#include "jet/text_codec.h"
#include "race/race_file.h"
#include "race/schema.h"
#include "report/report.h"
#include "report/report_fixture.h"
#include "report/report_harness.h"
#include "support/corpus.h"
#include "support/jet_image.h"
#include "support/race_fixture.h"
#include "support/watchdog.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <bit>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <thread>

using namespace korax;
using namespace korax::base;
using namespace korax::jet;
using namespace korax::db;

namespace {

constexpr std::uint32_t kPage = 4096; // our writer writes Jet 4

// The race of the report's golden files plus enough laps for several data pages per table, and
// a table with memo values (inline ones, and those a damage turns into pointers).
QString buildFixture(test::RaceFixture& f) {
    report::test::addClubCup(f);
    QVector<double> laps;
    for (int i = 0; i < 900; ++i)
        laps.push_back(5.0 + (i * 37 % 100) / 100.0);
    for (int stint = 0; stint < 6; ++stint) {
        const int lane = stint % 2 + 1;
        f.stint(17, 3, stint / 2 + 1, lane,
                stint % 3 == 0 ? QStringLiteral("Carla") : QStringLiteral("Björn Weiß"))
            .set("laufergrnd", 150);
        for (int r = 1; r <= 150; ++r)
            f.lap(17, 3, stint / 2 + 1, lane, r, laps[stint * 150 + r - 1]);
    }
    f.addTable(QStringLiteral("Notizen"),
               {{QStringLiteral("Nr"), ColumnType::LongInteger}, {QStringLiteral("Text"), ColumnType::Memo}});
    for (int i = 0; i < 40; ++i)
        f.row(QStringLiteral("Notizen"))
            .set("Nr", i)
            .set("Text", QStringLiteral("Notiz %1: ").arg(i) + QString(i * 7, QLatin1Char('x')));
    return f.write();
}

struct Outcome {
    int failures = 0; // clean DbErrors
    int successes = 0;
};

// Runs one step; a DbError is a clean failure, anything else fails the test.
bool step(const char* what, const std::string& label, Outcome& o, const std::function<void()>& run) {
    try {
        run();
        ++o.successes;
        return true;
    } catch (const DbError& e) {
        EXPECT_FALSE(e.message().trimmed().isEmpty()) << label << ": " << what << " failed without a message";
        ++o.failures;
    } catch (const std::exception& e) {
        ADD_FAILURE() << label << ": " << what << " threw a foreign exception: " << e.what();
    } catch (...) {
        ADD_FAILURE() << label << ": " << what << " threw something unknown";
    }
    return false;
}

// Open, read every value, show the newest race, write its full report and its lap file.
void exercise(const QString& path, const QString& outFolder, const std::string& label, Outcome& o) {
    step("open", label, o, [&] {
        Database db(path);
        for (const QString& t : db.tableNames()) {
            const auto data = db.snapshot(t);
            for (qsizetype row = 0; row < data->rowCount(); ++row)
                for (int c = 0; c < int(data->def().columns.size()); ++c) {
                    (void)data->isNull(row, c);
                    (void)data->value(row, c);
                }
        }
    });

    race::RaceFile file;
    file.setDatabaseName(path);
    browser::RaceList list;
    browser::RaceDetail view;
    const bool shown = step("show", label, o, [&] {
        file.detectKoraxVers();
        browser::RennenFuellen(list, file.dataKorax);
        if (!list.selected())
            return;
        browser::DetailInputs in;
        in.raceId = list.selected()->id;
        in.txtSpuren = QStringLiteral("4");
        browser::lbRennen_FelderFuellen(view, in, file);
    });

    report::ReportInputs in = report::test::baseInputs(17, outFolder);
    if (shown && list.selected()) {
        in.raceId = list.selected()->id;
        in.rennName = view.rennName;
        in.rennID = view.rennID;
        in.strecke = view.strecke;
    }
    in.chkAusgabe = {1, 1, 1, 0, 1, 1, 0, 1, 1};
    const auto leavesOneFileOrNone = [&](const char* what, bool written) {
        // Success leaves the file; failure leaves nothing, not even a temporary file.
        const QStringList left = QDir(outFolder).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left.size(), written ? 1 : 0)
            << label << ", " << what << ": " << left.join(u' ').toStdString();
        for (const QString& name : left)
            QFile::remove(QDir(outFolder).filePath(name));
    };
    leavesOneFileOrNone("report", step("report", label, o, [&] { report::writeReport(in, file); }));

    exporter::LapFileInputs lap;
    lap.ausgabePfad = outFolder;
    lap.raceId = in.raceId;
    lap.rStart = view.rStart;
    lap.strecke = view.strecke;
    leavesOneFileOrNone("lap file", step("lap file", label, o, [&] { exporter::writeLapFile(lap, file); }));
}

// ---- the kinds of damage ----------------------------------------------------------------

struct Map {
    std::vector<test::TableLayout> tables; // the race tables and the memo table
    std::vector<std::uint32_t> dataPages;  // of every table, the catalog's included
    std::vector<std::uint32_t> tdefPages;
    qsizetype memoField = -1; // file offset of one memo value's 12-byte header
    struct Field {
        qsizetype at;
        int size;
        ColumnType type;
    };
    std::vector<Field> numbers; // the fixed numeric fields of the race tables' rows
};

Map mapOf(const QString& path, const QByteArray& image) {
    Map m;
    for (const char* t : {"rennen", "ergebnis", "fahrerlaufergtab", "zeittab", "tblbahndaten", "Notizen"}) {
        m.tables.push_back(test::tableLayout(path, QString::fromLatin1(t)));
        const auto& l = m.tables.back();
        m.dataPages.insert(m.dataPages.end(), l.dataPages.begin(), l.dataPages.end());
        m.tdefPages.push_back(l.tdefPage);
    }
    {
        Database db(path);
        for (const char* t : {"ergebnis", "fahrerlaufergtab", "zeittab", "tblbahndaten", "rennen"}) {
            const auto s =
                std::dynamic_pointer_cast<const JetTableSnapshot>(db.snapshot(QString::fromLatin1(t)));
            for (qsizetype r = 0; r < s->rowCount(); ++r)
                for (const ColumnDef& c : s->def().columns)
                    if (c.fixedLength && c.type != ColumnType::Boolean && c.type != ColumnType::Text) {
                        const auto loc = s->rowLocation(r);
                        m.numbers.push_back({qsizetype(loc.page) * kPage + loc.start + 2 + c.fixedOffset,
                                             s->fixedBytes(r, c.position).empty()
                                                 ? 0
                                                 : int(s->fixedBytes(r, c.position).size()),
                                             c.type});
                    }
        }
        m.numbers.erase(std::remove_if(m.numbers.begin(), m.numbers.end(),
                                       [](const Map::Field& f) { return f.size == 0; }),
                        m.numbers.end());
    }
    // The catalog's own rows: the table list every open starts from.
    const auto file = JetFile::open(path);
    const auto text = std::make_shared<TextCodec>(file->version(), file->codePage());
    TableReader catalog(file, text, QStringLiteral("MSysObjects"), kCatalogPage);
    const auto rows = catalog.snapshot();
    for (qsizetype r = 0; r < rows->rowCount(); ++r)
        m.dataPages.push_back(rows->rowLocation(r).page);
    std::sort(m.dataPages.begin(), m.dataPages.end());
    m.dataPages.erase(std::unique(m.dataPages.begin(), m.dataPages.end()), m.dataPages.end());
    // An inline memo header: length | 0x80000000, then eight zero bytes. The texts are stored
    // compressed: FF FE and one byte per character.
    const QByteArray memo = QByteArray("Notiz 39: ") + QByteArray(39 * 7, 'x');
    QByteArray header(4, '\0');
    test::putU32(header, 0, 0x80000000u | std::uint32_t(memo.size() + 2));
    m.memoField = image.indexOf(header + QByteArray(8, '\0') + QByteArray("\xFF\xFE") + memo);
    return m;
}

struct Corruption {
    std::string what;
    QByteArray image;
};

template <typename T> T pick(QRandomGenerator& g, const std::vector<T>& v) {
    return v[std::size_t(g.bounded(int(v.size())))];
}

// Values that find off-by-one and overflow faults more often than uniform noise does.
std::uint32_t nasty(QRandomGenerator& g, std::uint32_t limit) {
    const std::uint32_t values[] = {0u,      1u,          2u,          0x7Fu,     0x80u,   0xFFu,
                                    0x100u,  0x7FFFu,     0x8000u,     0xFFFFu,   0x1FFFu, 0x1000u,
                                    0x0FFFu, 0x7FFFFFFFu, 0xFFFFFFFFu, limit - 1, limit,   limit + 1};
    return g.bounded(3) == 0 ? g.generate() : values[g.bounded(int(std::size(values)))];
}

Corruption corrupt(const QByteArray& original, const Map& m, quint32 seed) {
    QRandomGenerator g(seed);
    Corruption c{{}, original};
    QByteArray& img = c.image;
    const std::uint32_t pages = std::uint32_t(img.size() / kPage);
    const JetFormat& f = JetFormat::jet4();
    const auto at = [](std::uint32_t page, std::uint32_t off) { return qsizetype(page) * kPage + off; };
    switch (g.bounded(10)) {
    case 0: { // a few random bytes anywhere after the header page
        const int n = 1 + g.bounded(8);
        for (int i = 0; i < n; ++i)
            img[qsizetype(kPage + g.bounded(int(img.size() - kPage)))] = char(g.bounded(256));
        c.what = "random bytes";
        break;
    }
    case 1: { // a whole page of noise
        const std::uint32_t p = 1 + g.bounded(pages - 1);
        for (std::uint32_t i = 0; i < kPage; ++i)
            img[at(p, i)] = char(g.bounded(256));
        c.what = "page " + std::to_string(p) + " noise";
        break;
    }
    case 2: { // one entry of a data page's row table, flags included
        const std::uint32_t p = pick(g, m.dataPages);
        const int count = test::getU16(img, at(p, f.dataRowCountOffset));
        const int row = count > 0 ? g.bounded(count) : 0;
        test::putU16(img, at(p, f.dataRowCountOffset + 2 + 2 * row), std::uint16_t(nasty(g, kPage)));
        c.what = "row offset " + std::to_string(row) + " of page " + std::to_string(p);
        break;
    }
    case 3: { // the row count of a data page
        const std::uint32_t p = pick(g, m.dataPages);
        test::putU16(img, at(p, f.dataRowCountOffset), std::uint16_t(nasty(g, 256)));
        c.what = "row count of page " + std::to_string(p);
        break;
    }
    case 4: { // a usage map row: its type, start page or bitmap
        const test::TableLayout& l = pick(g, m.tables);
        const qsizetype map = at(l.mapPage, l.mapStart);
        switch (g.bounded(3)) {
        case 0:
            img[map] = char(g.bounded(3));
            break;
        case 1:
            test::putU32(img, map + 1, nasty(g, pages));
            break;
        default:
            for (int i = 0; i < 4; ++i)
                img[map + 5 + g.bounded(64)] = char(g.bounded(256));
        }
        c.what = "usage map of tdef " + std::to_string(l.tdefPage);
        break;
    }
    case 5: { // a field of a table definition's header
        const std::uint32_t p = pick(g, m.tdefPages);
        const int fields[] = {4,
                              f.tdefRowCount,
                              f.tdefMaxColumns,
                              f.tdefVariableColumns,
                              f.tdefColumnCount,
                              f.tdefIndexCount,
                              f.tdefRealIndexCount,
                              f.tdefUsedPages,
                              f.tdefUsedPages + 4};
        const int field = fields[g.bounded(int(std::size(fields)))];
        const std::uint32_t v = nasty(g, pages);
        if (field == f.tdefMaxColumns || field == f.tdefVariableColumns || field == f.tdefColumnCount)
            test::putU16(img, at(p, std::uint32_t(field)), std::uint16_t(v));
        else
            test::putU32(img, at(p, std::uint32_t(field)), v);
        c.what = "tdef " + std::to_string(p) + " field " + std::to_string(field);
        break;
    }
    case 6: { // a field of one column entry: type, number, variable index, offset, length, flags
        const std::uint32_t p = pick(g, m.tdefPages);
        const std::uint32_t realIndexes = std::uint32_t(std::uint8_t(img[at(p, f.tdefRealIndexCount)]));
        const int column = g.bounded(6);
        const std::uint32_t entry = std::uint32_t(f.tdefColumnsStart) +
                                    realIndexes * std::uint32_t(f.realIndexEntrySize) +
                                    std::uint32_t(column * f.columnEntrySize);
        const int fields[] = {f.colType,        f.colNumber, f.colVariableIndex,
                              f.colFixedOffset, f.colLength, f.colFlags};
        const int field = fields[g.bounded(int(std::size(fields)))];
        if (entry + std::uint32_t(f.columnEntrySize) >= kPage)
            break;
        if (field == f.colType || field == f.colFlags)
            img[at(p, entry + std::uint32_t(field))] = char(g.bounded(256));
        else
            test::putU16(img, at(p, entry + std::uint32_t(field)), std::uint16_t(nasty(g, 256)));
        c.what = "tdef " + std::to_string(p) + " column " + std::to_string(column) + " field " +
                 std::to_string(field);
        break;
    }
    case 7: { // a memo value turned into a pointer to a long-value row, or its length changed
        if (m.memoField < 0)
            break;
        const std::uint32_t kinds[] = {0x80000000u, 0x40000000u, 0x00000000u, 0xC0000000u};
        const std::uint32_t kind = kinds[g.bounded(4)];
        test::putU32(img, m.memoField, kind | (nasty(g, 4096) & 0x3FFFFFFFu));
        const std::uint32_t page = g.bounded(3) == 0 ? nasty(g, pages) & 0xFFFFFF : g.bounded(pages + 2);
        test::putU32(img, m.memoField + 4, (page << 8) | std::uint32_t(g.bounded(256)));
        c.what = "memo pointer";
        break;
    }
    case 9: { // a stored number at the edge of its type: NaN, infinities, extremes
        const Map::Field field = pick(g, m.numbers);
        const double reals[] = {std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                1e308,
                                -1e308,
                                4.9e-324,
                                2147483648.0,
                                -2147483649.0,
                                9.3e18,
                                32768.5,
                                -0.0};
        const std::uint64_t whole[] = {0x7FFFFFFFu, 0x80000000u,           0xFFFFFFFFu,          0x8000u,
                                       0x7FFFu,     0x8000000000000000ull, 0x7FFFFFFFFFFFFFFFull};
        std::uint64_t bits = 0;
        if (field.type == ColumnType::Double || field.type == ColumnType::DateTime)
            bits = std::bit_cast<std::uint64_t>(reals[g.bounded(int(std::size(reals)))]);
        else if (field.type == ColumnType::Single)
            bits = std::bit_cast<std::uint32_t>(float(reals[g.bounded(int(std::size(reals)))]));
        else
            bits = whole[g.bounded(int(std::size(whole)))];
        for (int i = 0; i < field.size && i < 8; ++i)
            img[field.at + i] = char((bits >> (8 * i)) & 0xFF);
        c.what = "number at the edge, type " + std::to_string(int(field.type));
        break;
    }
    default: { // a byte of a row's own structure: column count, null mask, variable offsets
        const std::uint32_t p = pick(g, m.dataPages);
        const int count = test::getU16(img, at(p, f.dataRowCountOffset));
        if (count == 0 || count > 255)
            break;
        const int row = g.bounded(count);
        const std::uint16_t start = test::getU16(img, at(p, f.dataRowCountOffset + 2 + 2 * row)) & 0x1FFF;
        const std::uint16_t end =
            row == 0 ? std::uint16_t(kPage)
                     : std::uint16_t(test::getU16(img, at(p, f.dataRowCountOffset + 2 * row)) & 0x1FFF);
        if (start >= end || end > kPage)
            break;
        // The first bytes or the last bytes of the row: where its structure lives.
        const std::uint32_t len = end - start;
        const std::uint32_t off =
            g.bounded(2) ? g.bounded(std::min(len, 4u)) : len - 1 - g.bounded(std::min(len, 12u));
        img[at(p, start + off)] = char(g.bounded(256));
        c.what = "row structure, page " + std::to_string(p) + " row " + std::to_string(row);
        break;
    }
    }
    if (c.what.empty())
        c.what = "nothing to damage";
    return c;
}

// Both schema versions: version 1 keeps the keys as text, which other lookups serve.
class DamageSweep : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        source = buildFixture(fixture);
        QFile in(source);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        original = in.readAll();
        ASSERT_EQ(original.size() % kPage, 0);
        path = dir.filePath(QStringLiteral("trakondatv1.mdb"));
        out = dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(out));
    }
    void writeImage(const QByteArray& image) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(image), image.size());
    }

    test::RaceFixture fixture{GetParam()};
    QTemporaryDir dir;
    QString source;
    QString path;
    QString out;
    QByteArray original;
};

TEST_P(DamageSweep, TheUndamagedFixtureReadsShowsAndReports) {
    writeImage(original);
    Outcome o;
    exercise(path, out, "undamaged", o);
    EXPECT_EQ(o.failures, 0);
    EXPECT_EQ(o.successes, 4);
}

TEST_P(DamageSweep, TruncatedAtEveryPageBoundary) {
    test::Watchdog watchdog(std::chrono::seconds(60));
    Outcome o;
    const qsizetype pages = original.size() / kPage;
    for (qsizetype n = 0; n < pages; ++n) {
        const std::string label =
            "cut after " + std::to_string(n) + " of " + std::to_string(pages) + " pages";
        watchdog.begin(label);
        writeImage(original.left(n * kPage));
        exercise(path, out, label, o);
    }
    EXPECT_GT(o.failures, 0);
    std::printf("truncations: %lld cases, %d steps failed cleanly, %d worked\n",
                static_cast<long long>(pages), o.failures, o.successes);
}

TEST_P(DamageSweep, SeededCorruptions) {
    writeImage(original);
    const Map m = mapOf(path, original);
    ASSERT_GE(m.memoField, 0) << "memo value not found in the fixture";
    ASSERT_GT(m.numbers.size(), 100u);
    test::Watchdog watchdog(std::chrono::seconds(60));
    Outcome o;
    int unchanged = 0;
    const quint32 seeds = GetParam() == 2 ? 1000 : 300;
    for (quint32 seed = 1; seed <= seeds; ++seed) {
        const Corruption c = corrupt(original, m, seed);
        const std::string label = "seed " + std::to_string(seed) + " (" + c.what + ")";
        watchdog.begin(label);
        unchanged += c.image == original;
        writeImage(c.image);
        exercise(path, out, label, o);
        // Reading never changes the file, damaged or not.
        EXPECT_TRUE(test::readFileBytes(path) == c.image) << label << ": the file changed";
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // Most seeds must really change the file, or the sweep proves little.
    EXPECT_LT(unchanged, int(seeds / 10));
    EXPECT_GT(o.failures, 0);
    std::printf("corruptions, schema %d: %u cases (%d left the file as it was), %d steps failed cleanly, %d "
                "worked\n",
                GetParam(), seeds, unchanged, o.failures, o.successes);
}

INSTANTIATE_TEST_SUITE_P(Schema, DamageSweep, ::testing::Values(2, 1));

// The same kinds of damage on files Access itself wrote, of both versions: memo and OLE values
// on long-value pages, rows moved to other pages, Jet 3's row layout. Open and read everything.
TEST(DamageSweepAccessFiles, SeededCorruptionsOfBothVersions) {
    test::Watchdog watchdog(std::chrono::seconds(60));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.mdb"));
    int cases = 0;
    Outcome o;
    for (const char* name : {"jackcess-test2V1997.mdb", "jackcess-test2V2000.mdb",
                             "jackcess-overflowTestV1997.mdb", "jackcess-overflowTestV2000.mdb"}) {
        const QByteArray original = test::readFileBytes(test::corpusFile(QString::fromLatin1(name)));
        ASSERT_FALSE(original.isEmpty()) << name;
        const qsizetype pageSize = original[0x14] == 0 ? 2048 : 4096;
        const int rowTable = pageSize == 2048 ? 8 : 12;
        // Pages by their type byte: data (rows and long values), definitions, usage maps.
        std::vector<qsizetype> data;
        std::vector<qsizetype> other;
        for (qsizetype p = 1; p < original.size() / pageSize; ++p)
            (original[p * pageSize] == 0x01 ? data : other).push_back(p);
        for (quint32 seed = 1; seed <= 250; ++seed) {
            QRandomGenerator g(seed * 2654435761u);
            QByteArray img = original;
            const qsizetype page = g.bounded(3) ? pick(g, data) : pick(g, other);
            const qsizetype at = page * pageSize;
            switch (g.bounded(4)) {
            case 0: // a few bytes of the page
                for (int i = 0, n = 1 + g.bounded(6); i < n; ++i)
                    img[at + g.bounded(int(pageSize))] = char(g.bounded(256));
                break;
            case 1: { // an entry of the row table, or the count
                const int rows = test::getU16(img, at + rowTable - 2);
                const int entry = rows > 0 && rows < 256 ? g.bounded(rows + 1) : 0;
                test::putU16(img, at + rowTable - 2 + 2 * entry,
                             std::uint16_t(nasty(g, std::uint32_t(pageSize))));
                break;
            }
            case 2: // the rows' end of the page: row 0 and its neighbours
                for (int i = 0; i < 4; ++i)
                    img[at + pageSize - 1 - g.bounded(64)] = char(g.bounded(256));
                break;
            default: { // a four-byte field anywhere: pointers, lengths, counts
                // One draw after the other: the order of arguments differs between compilers.
                const qsizetype field = at + 4 * g.bounded(int(pageSize / 4));
                test::putU32(img, field, nasty(g, std::uint32_t(original.size() / pageSize)));
            }
            }
            const std::string label =
                std::string(name) + " seed " + std::to_string(seed) + " page " + std::to_string(page);
            watchdog.begin(label);
            test::writeFileBytes(path, img);
            ++cases;
            step("open", label, o, [&] {
                Database db(path);
                for (const QString& t : db.tableNames()) {
                    const auto table = db.snapshot(t);
                    for (qsizetype row = 0; row < table->rowCount(); ++row)
                        for (int c = 0; c < int(table->def().columns.size()); ++c)
                            (void)table->value(row, c);
                }
            });
        }
    }
    EXPECT_GT(o.failures, 0);
    std::printf("Access files: %d corruptions, %d failed cleanly, %d read\n", cases, o.failures, o.successes);
}

// The bound of the sweeps above holds: a case that hangs ends the run, naming the case.
TEST(DamageSweepWatchdog, EndsAHangingCaseWithItsName) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            test::Watchdog watchdog(std::chrono::seconds(1));
            watchdog.begin("seed 7 (stuck)");
            std::this_thread::sleep_for(std::chrono::seconds(10));
        },
        "case \"seed 7 .stuck.\" ran longer than 1 s");
}

} // namespace
