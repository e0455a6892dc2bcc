// Damaged, truncated and foreign files: every failure is a DbError naming the file or the
// table, never a crash, a hang or a read out of bounds (the sanitizer build checks the last).

#include "base/db_error.h"
#include "db/database.h"
#include "support/corpus.h"
#include "support/jet_image.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace korax;
using namespace korax::base;
using namespace korax::db;

namespace {

// Takes intact corpus files, damages a copy in memory, writes it to a temporary directory and
// reads everything back through Database. damages() lists the cases for both files, each with a
// function that patches the bytes at offsets taken from the table's layout. FailsCleanly runs
// them, and Outcome says how strictly the Result of readEverything is judged. Two further tests
// skip the list and feed in files cut at page boundaries and files that never were a database.
enum class Outcome { OpenFails, SnapshotFails, AnyClean };

// Opens the file and reads every value of every table. Returns the first DbError's message,
// or an empty string when everything read. Anything but a DbError fails the test.
struct Result {
    // Set only once the constructor has returned, so false together with an error means that
    // opening failed, and true together with an error means that a later read did.
    bool opened = false;
    // Also stays empty after an exception of another type, which readEverything reports as a test
    // failure itself.
    QString error;
};

// The first DbError ends the whole walk, so tables after the damaged one are not visited.
Result readEverything(const QString& path) {
    Result r;
    try {
        Database db(path);
        r.opened = true;
        for (const QString& t : db.tableNames()) {
            const auto data = db.snapshot(t);
            // The values are thrown away: the calls are there to make the decoder run over every
            // stored field.
            for (qsizetype row = 0; row < data->rowCount(); ++row)
                for (int c = 0; c < int(data->def().columns.size()); ++c) {
                    (void)data->value(row, c);
                    (void)data->isNull(row, c);
                }
        }
    } catch (const DbError& e) {
        r.error = e.message();
    } catch (const std::exception& e) {
        // ADD_FAILURE does not stop the test, so the caller still gets the Result and its own
        // checks run as well.
        ADD_FAILURE() << "not a DbError: " << e.what();
    }
    return r;
}

struct Damage {
    const char* what;
    const char* file;
    // Picks the table whose layout apply receives, and is also the name that a SnapshotFails
    // message has to contain.
    const char* table;
    Outcome outcome;
    // Changes the image in place. The layout was taken from the undamaged file, so its offsets
    // hold only for bytes that nothing has moved.
    std::function<void(QByteArray&, const test::TableLayout&)> apply;
};

// googletest finds this by argument-dependent lookup. Without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.what << " (" << d.file << ")";
}

// Instantiated cases run in the suite Cases/DamagedFile, so the plain TESTs named DamagedFile
// further down do not clash with this fixture.
class DamagedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, FailsCleanly) {
    const Damage& d = GetParam();
    const QString source = test::corpusFile(QString::fromLatin1(d.file));
    const test::TableLayout layout = test::tableLayout(source, QString::fromLatin1(d.table));
    // Many of the patches use dataPages.front(), which must not be called on an empty list, so
    // this check has to be fatal.
    ASSERT_FALSE(layout.dataPages.empty());
    QByteArray image = test::readFileBytes(source);
    d.apply(image, layout);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.mdb"));
    test::writeFileBytes(path, image);

    const Result r = readEverything(path);
    switch (d.outcome) {
    case Outcome::OpenFails:
        EXPECT_FALSE(r.opened);
        EXPECT_TRUE(r.error.contains(QStringLiteral("damaged.mdb"))) << r.error.toStdString();
        break;
    case Outcome::SnapshotFails:
        // Damage inside one table must not keep the database from opening; it may only show when
        // that table is read.
        EXPECT_TRUE(r.opened) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(d.table))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QStringLiteral("beschädigt"))) << r.error.toStdString();
        break;
    // Random bytes can happen to decode, so neither success nor an error is demanded. A foreign
    // exception has already failed the test in readEverything.
    case Outcome::AnyClean:
        break;
    }
}

// Pages count from 0, so page 3 of a 4096-byte file starts at 12288. Both factors are widened
// first so that the product is computed in qsizetype.
qsizetype pageAt(const test::TableLayout& l, std::uint32_t page) {
    return qsizetype(page) * qsizetype(l.pageSize);
}

// The same seed gives the same bytes on each run, so a failure can be repeated. The range is
// clipped at the end of the image.
void overwriteRandom(QByteArray& image, qsizetype from, qsizetype length, quint32 seed) {
    QRandomGenerator gen(seed);
    for (qsizetype i = 0; i < length && from + i < image.size(); ++i)
        image[from + i] = char(gen.bounded(256));
}

// Table1 of the first file: 512 rows over several pages (Jet 4); the second is its Jet 3 twin.
constexpr const char* kJet4 = "jackcess-compIndexTestV2000.mdb";
constexpr const char* kJet3 = "jackcess-compIndexTestV1997.mdb";

// Each kind of damage is added for both formats, and the position in this list becomes the number
// at the end of the test name.
std::vector<Damage> damages() {
    std::vector<Damage> out;
    for (const char* file : {kJet4, kJet3}) {
        out.push_back({"usage map starts past the end", file, "Table1", Outcome::SnapshotFails,
                       [](QByteArray& img, const test::TableLayout& l) {
                           const qsizetype map = pageAt(l, l.mapPage) + l.mapStart;
                           img[map] = 0; // an inline map
                           // The four bytes after the type are the first page an inline map
                           // covers. 0x00FFFF00 is page 16776960, which even with 2048-byte pages
                           // lies almost 32 GiB into the file.
                           test::putU32(img, map + 1, 0x00FFFF00u);
                       }});
        out.push_back({"page-map usage map names a page past the end", file, "Table1", Outcome::SnapshotFails,
                       [](QByteArray& img, const test::TableLayout& l) {
                           const qsizetype map = pageAt(l, l.mapPage) + l.mapStart;
                           img[map] = 1;
                           // In a map of type 1 these bytes are the number of a page holding part
                           // of the map, so the reader fails on fetching the map page itself.
                           test::putU32(img, map + 1, 0x00FFFFF0u);
                       }});
        out.push_back({"usage map of an unknown type", file, "Table1", Outcome::SnapshotFails,
                       [](QByteArray& img, const test::TableLayout& l) {
                           // The two cases above use the types 0 and 1; 7 is neither.
                           img[pageAt(l, l.mapPage) + l.mapStart] = 7;
                       }});
        out.push_back({"row offset past the page end", file, "Table1", Outcome::SnapshotFails,
                       [](QByteArray& img, const test::TableLayout& l) {
                           // The row table follows the two-byte row count, so + 2 is the slot of
                           // row 0. 0x1FF0 is 8176, beyond a page of either size, and has no flag
                           // bits set.
                           test::putU16(img, pageAt(l, l.dataPages.front()) + l.rowCountOffset + 2, 0x1FF0);
                       }});
        out.push_back({"row count larger than the row table", file, "Table1", Outcome::SnapshotFails,
                       [](QByteArray& img, const test::TableLayout& l) {
                           // 65535 slots of two bytes would need 131070 bytes, far more than a
                           // page.
                           test::putU16(img, pageAt(l, l.dataPages.front()) + l.rowCountOffset, 0xFFFF);
                       }});
        out.push_back({"column count beyond the row", file, "Table1", Outcome::SnapshotFails,
                       [](QByteArray& img, const test::TableLayout& l) {
                           const qsizetype page = pageAt(l, l.dataPages.front());
                           // The mask removes the flag bits from the slot and leaves the offset of
                           // row 0 within its page.
                           const qsizetype row =
                               page + (test::getU16(img, page + l.rowCountOffset + 2) & 0x1FFF);
                           img[row] = char(0xFF);
                           // A Jet 4 row starts with a two-byte column count, a Jet 3 row with a
                           // single byte. On 2048-byte pages the second byte is therefore written
                           // back unchanged and the count becomes 255 instead of 65535.
                           img[row + 1] = char(l.pageSize == 4096 ? 0xFF : img[row + 1]);
                       }});
        out.push_back({"moved row pointing at itself", file, "Table1", Outcome::SnapshotFails,
                       [](QByteArray& img, const test::TableLayout& l) {
                           const qsizetype page = pageAt(l, l.dataPages.front());
                           const qsizetype slot = page + l.rowCountOffset + 2;
                           const std::uint16_t start = test::getU16(img, slot) & 0x1FFF;
                           // 0x4000 marks the row as moved, so its first four bytes are read as a
                           // pointer to where it now lies.
                           test::putU16(img, slot, std::uint16_t(start | 0x4000));
                           // The pointer is the page number shifted left by 8 with the row in the
                           // low byte. Row 0 of page 5 would be 0x500, and here it leads back to
                           // the very slot being read.
                           test::putU32(img, page + start, l.dataPages.front() << 8);
                       }});
        out.push_back({"table definition continues onto itself", file, "Table1", Outcome::SnapshotFails,
                       [](QByteArray& img, const test::TableLayout& l) {
                           // Offset 4 holds the number of the next page of the definition, so this
                           // makes a cycle that the reader has to notice.
                           test::putU32(img, pageAt(l, l.tdefPage) + 4, l.tdefPage);
                       }});
        out.push_back(
            {"table definition page overwritten", file, "Table1", Outcome::SnapshotFails,
             [](QByteArray& img, const test::TableLayout& l) { img[pageAt(l, l.tdefPage)] = 0x01; }});
        // Page 2 is where the catalog's own definition starts. Opening needs it, so the error
        // comes from the constructor and not from a snapshot.
        out.push_back({"catalog page overwritten", file, "Table1", Outcome::OpenFails,
                       [](QByteArray& img, const test::TableLayout& l) { img[pageAt(l, 2)] = 0x04; }});
        // Offset 5 lies inside the text "Standard Jet DB", which starts at offset 4 of the header.
        out.push_back({"header signature gone", file, "Table1", Outcome::OpenFails,
                       [](QByteArray& img, const test::TableLayout&) { img[5] = 'X'; }});
        out.push_back({"unsupported version byte", file, "Table1", Outcome::OpenFails,
                       [](QByteArray& img, const test::TableLayout&) { img[0x14] = 3; }});
        // The seed is captured by value because the function runs long after this loop has ended.
        // Adding the page number gives each page its own bytes.
        for (quint32 seed = 1; seed <= 6; ++seed)
            out.push_back({"random bytes over each data page", file, "Table1", Outcome::AnyClean,
                           [seed](QByteArray& img, const test::TableLayout& l) {
                               for (std::uint32_t p : l.dataPages)
                                   overwriteRandom(img, pageAt(l, p), l.pageSize, seed * 7919u + p);
                           }});
        out.push_back({"random bytes over the rows of a data page, header kept", file, "Table1",
                       Outcome::AnyClean, [](QByteArray& img, const test::TableLayout& l) {
                           const qsizetype page = pageAt(l, l.dataPages.front());
                           // The first 512 bytes stay as they are, so the reader accepts the page
                           // header and goes on into the damaged rows.
                           overwriteRandom(img, page + 0x200, l.pageSize - 0x200, 42);
                       }});
        out.push_back({"random bytes over the table definition", file, "Table1", Outcome::AnyClean,
                       [](QByteArray& img, const test::TableLayout& l) {
                           // The page type and the next-page number in the first 8 bytes survive,
                           // so the damage reaches the parsing of the definition.
                           overwriteRandom(img, pageAt(l, l.tdefPage) + 8, l.pageSize - 8, 4711);
                       }});
    }
    return out;
}

// Test names may hold only letters, digits and underscores and must be unique. A run of other
// characters becomes one underscore, and the index tells the six random cases apart: the first is
// random_bytes_over_each_data_page_Jet4_12.
std::string caseName(const ::testing::TestParamInfo<Damage>& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    return name + (std::string(info.param.file) == kJet4 ? "_Jet4_" : "_Jet3_") + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFile, ::testing::ValuesIn(damages()), caseName);

TEST(DamagedFile, TruncatedAtEveryPageBoundary) {
    for (const char* file : {kJet4, kJet3}) {
        const QByteArray image = test::readFileBytes(test::corpusFile(QString::fromLatin1(file)));
        const qsizetype pageSize = image[0x14] == 1 ? 4096 : 2048;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("truncated.mdb"));
        // Starts with an empty file and, where the size is a whole number of pages, ends with the
        // complete one.
        for (qsizetype pages = 0; pages * pageSize <= image.size(); ++pages) {
            SCOPED_TRACE(std::string(file) + " cut after page " + std::to_string(pages));
            test::writeFileBytes(path, image.left(pages * pageSize));
            const Result r = readEverything(path);
            // With fewer than three pages the catalog's page 2 is missing, so opening has to fail.
            // Longer cuts may fail later or not at all.
            if (pages < 3) {
                EXPECT_FALSE(r.opened);
                EXPECT_TRUE(r.error.contains(QStringLiteral("truncated.mdb"))) << r.error.toStdString();
            }
            // The uncut copy must read without error, which shows that the failures before it come
            // from the cutting.
            if (pages * pageSize == image.size()) {
                EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
            }
        }
    }
}

TEST(DamagedFile, ForeignFilesAreNoDatabase) {
    QTemporaryDir dir;
    QByteArray noise(20000, '\0');
    // Unlike the seeded cases, this noise differs from run to run.
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char(QRandomGenerator::global()->bounded(256));
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"empty.mdb", QByteArray(), "keine Access-Datenbank"},
        {"text.mdb", QByteArray("Lauf;Spur;Runde\n1;2;3\n"), "keine Access-Datenbank"},
        {"noise.mdb", noise, "keine Access-Datenbank"},
        {"header-only.mdb", test::readFileBytes(test::corpusFile(QString::fromLatin1(kJet4))).left(4096),
         "beschädigt"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        test::writeFileBytes(path, c.bytes);
        const Result r = readEverything(path);
        EXPECT_FALSE(r.opened) << c.name;
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.name))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.message))) << r.error.toStdString();
    }
    const Result missing = readEverything(dir.filePath(QStringLiteral("missing.mdb")));
    EXPECT_TRUE(missing.error.contains(QStringLiteral("missing.mdb")) &&
                missing.error.contains(QStringLiteral("nicht gefunden")))
        << missing.error.toStdString();
}

} // namespace
