// Writing the qualification data back into the database file in place: the values mdbtools
// reads afterwards, the bytes outside the patched page, and every layout that is refused.

#include "base/db_error.h"
#include "base/typed_text.h"
#include "db/database.h"
#include "jet/column_number.h"
#include "jetwrite/row_patcher.h"
#include "race/lock_file.h"
#include "race/quali_messages.h"
#include "race/qualification_update.h"
#include "race/schema.h"
#include "support/corpus.h"
#include "support/jet_image.h"
#include "support/mdb_tools.h"
#include "support/qstring_printer.h"
#include "support/race_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace korax;
using base::Value;
using jet::ColumnType;
using race::QualiTexts;
using test::RaceFixture;

namespace {

namespace e = race::schema::ergebnis;

// Every user table of a file as mdbtools reads it.
std::map<QString, test::MdbExport> exportAll(const QString& file) {
    // Keyed by table name, so that an export taken before a write can be edited cell by cell and
    // then compared with one taken afterwards.
    std::map<QString, test::MdbExport> out;
    for (const QString& t : test::mdbTables(file))
        out[t] = test::mdbExport(file, t);
    return out;
}

// The pages whose bytes differ; files of different length count every page past the shorter.
std::set<qsizetype> changedPages(const QByteArray& a, const QByteArray& b, qsizetype pageSize) {
    // mid() past the end gives a short or empty array, which differs from a full page. With files
    // of 8192 and 12288 bytes and pages of 4096, p runs from 0 to 2, and page 2 compares an empty
    // array with 4096 bytes.
    std::set<qsizetype> out;
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype p = 0; p * pageSize < n; ++p)
        if (a.mid(p * pageSize, pageSize) != b.mid(p * pageSize, pageSize))
            out.insert(p);
    return out;
}

// The header byte at 0x14 tells the format: 0 means pages of 2048 bytes, anything else 4096. It is
// asked of encoded images too, so it relies on that byte staying readable in them.
qsizetype pageSizeOf(const QByteArray& image) {
    return image.at(0x14) == 0 ? 2048 : 4096;
}

// A value of nullopt makes the cell null. The ASSERT leaves only this function: after an unknown
// column the calling test runs on with its expectation unedited. A row out of range throws from
// at().
void setCell(test::MdbExport& x, std::size_t row, const QString& column, std::optional<QString> value) {
    const qsizetype c = x.header.indexOf(column);
    ASSERT_GE(c, 0) << column.toStdString();
    x.rows.at(row).at(std::size_t(c)) = std::move(value);
}

// The first match wins. ASSERT needs a function returning void, so a missing row or column is
// recorded with ADD_FAILURE and the caller goes on with row 0.
std::size_t rowWhere(const test::MdbExport& x, const QString& column, const QString& value) {
    const qsizetype c = x.header.indexOf(column);
    for (std::size_t r = 0; r < x.rows.size(); ++r)
        if (c >= 0 && x.rows[r][std::size_t(c)] == value)
            return r;
    ADD_FAILURE() << "no row with " << column.toStdString() << " = " << value.toStdString();
    return 0;
}

// A race with three results, ids 1 to 3, whose qualification columns hold values already.
void addRace(RaceFixture& f) {
    f.race(17, "Winterpokal");
    // These values differ from those the first test writes, so that a column left alone shows
    // there: row 2 goes from 5.25, 11, 1 and 4 to 12.3456, 7, 3 and 0.
    f.result(17, "Jörg Müller", 1, 120.5, 600)
        .set("qualizeit", 5.5)
        .set("qualirunden", 10)
        .set("qualiplazierung", 2)
        .set("qualityp", 4);
    f.result(17, "Anna Weiß", 2, 118, 600)
        .set("qualizeit", 5.25)
        .set("qualirunden", 11)
        .set("qualiplazierung", 1)
        .set("qualityp", 4);
    f.result(17, "Kai Lenz", 3, 90, 600)
        .set("qualizeit", 6.0)
        .set("qualirunden", 9)
        .set("qualiplazierung", 3)
        .set("qualityp", 4);
    f.stintWithLaps(17, 1, 1, 1, "Jörg Müller", {5.5, 5.25});
}

QString raceFile(RaceFixture& f) {
    addRace(f);
    return f.write();
}

// The race with one column of ergebnis changed after its rows were added.
QString raceFileWith(RaceFixture& f, const std::function<void(RaceFixture::Table&)>& change) {
    addRace(f);
    // The change has to come before write(), since the file takes the table as it stands at that
    // moment.
    change(f.table(e::table));
    return f.write();
}

// The file's own copy in a folder of the test, writable.
QString writableCopy(const QString& from, const QTemporaryDir& dir) {
    const QString to = dir.filePath(QFileInfo(from).fileName());
    // QFile::copy does not overwrite, so a copy left by an earlier call with the same file name
    // has to go first.
    QFile::remove(to);
    EXPECT_TRUE(QFile::copy(from, to));
    // QFile::copy carries the permissions over as well. A read-only source would give a read-only
    // copy, which the patcher refuses.
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                  QFileDevice::WriteUser);
    return to;
}

// A skip in SetUp keeps the test body from running, so without mdbtools none of the tests on this
// fixture run. The QualificationTexts tests further down use plain TEST and run regardless.
class QualificationUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::mdbToolsAvailable())
            GTEST_SKIP() << "mdbtools are not installed";
    }
};

TEST_F(QualificationUpdateTest, ChangesExactlyTheFourColumnsOfTheRowInBothSchemaVersions) {
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        RaceFixture f(version);
        const QString path = raceFile(f);
        const QByteArray before = test::readFileBytes(path);
        // Taken before the update and edited below, this export becomes the expected state.
        // Comparing all tables with it shows both that the four cells changed and that no other
        // cell did.
        auto expected = exportAll(path);

        // The texts stand in the order time, laps, type, position, which is not the order of the
        // columns set in addRace. The result is the number of rows changed.
        EXPECT_EQ(race::updateQualification(path, 2, {"12,3456", "7", "0", "3"}, u','), 1);

        auto& ergebnis = expected.at("ergebnis");
        const std::size_t row = rowWhere(ergebnis, "id", "2");
        setCell(ergebnis, row, "qualizeit", "12.3456");
        setCell(ergebnis, row, "qualirunden", "7");
        setCell(ergebnis, row, "qualityp", "0");
        setCell(ergebnis, row, "qualiplazierung", "3");
        const auto after = exportAll(path);
        ASSERT_EQ(after.size(), expected.size());
        for (const auto& [table, x] : expected) {
            EXPECT_EQ(after.at(table).header, x.header) << table.toStdString();
            EXPECT_EQ(after.at(table).rows, x.rows) << table.toStdString();
        }
        const QByteArray image = test::readFileBytes(path);
        EXPECT_EQ(image.size(), before.size());
        // The new values overwrite fields of fixed width where they stand, so the file keeps its
        // length and just the page holding the row differs.
        EXPECT_EQ(changedPages(before, image, 4096).size(), 1u);
    }
}

TEST_F(QualificationUpdateTest, EmptyTextsGiveNullAndBothSeparatorsAreRead) {
    struct Case {
        const char* name;
        QChar separator;
        QualiTexts texts;
        std::optional<QString> zeit, runden, typ, pos; // as mdb-export prints them
    };
    // The comma locale takes a point as well, blanks around a number are dropped, and a text that
    // is empty or only blanks gives null, not 0.
    const Case cases[] = {
        {"comma locale, comma", u',', {"4,125", "12", "0", "1"}, "4.125", "12", "0", "1"},
        {"comma locale, point", u',', {"4.125", "12", "0", "1"}, "4.125", "12", "0", "1"},
        {"point locale", u'.', {"4.125", " 12 ", "+0", "-1"}, "4.125", "12", "0", "-1"},
        {"all empty", u',', {"", "", "", ""}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"blank time", u',', {"  ", "8", "0", "2"}, std::nullopt, "8", "0", "2"},
        {"no decimals", u',', {"7", "8", "0", "2"}, "7", "8", "0", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each case: row 3 starts with 6.0, 9, 3 and 4 every time, so a null seen
        // afterwards was written by this update.
        RaceFixture f(2);
        const QString path = raceFile(f);
        ASSERT_EQ(race::updateQualification(path, 3, c.texts, c.separator), 1);
        const auto x = test::mdbExport(path, "ergebnis");
        const std::size_t row = rowWhere(x, "id", "3");
        auto cell = [&](const char* col) { return x.rows[row][std::size_t(x.header.indexOf(col))]; };
        EXPECT_EQ(cell("qualizeit"), c.zeit);
        EXPECT_EQ(cell("qualirunden"), c.runden);
        EXPECT_EQ(cell("qualityp"), c.typ);
        EXPECT_EQ(cell("qualiplazierung"), c.pos);
        // The row's other fields are still there: the mask bits of the others were kept.
        EXPECT_EQ(cell("Fahrer"), "Kai Lenz");
        EXPECT_EQ(cell("endrunden"), "90");
    }
}

// The same update on an encoded copy gives exactly the encoded form of the updated plain file.
TEST_F(QualificationUpdateTest, AnEncodedDatabaseIsWrittenEncoded) {
    constexpr std::uint32_t key = 0x5A17C0DEu;
    QTemporaryDir dir;
    RaceFixture f(2);
    const QString race = raceFile(f);
    const QString jet3 = writableCopy(test::corpusFile("jackcess-testV1997.mdb"), dir);
    // Each case pairs a plain file with an update that takes a path, so that the very same change
    // can be made to the plain file and to its encoded copy. The second case brings in the older
    // format with its smaller pages, through the patcher alone.
    const std::vector<std::pair<QString, std::function<void(const QString&)>>> cases = {
        {race,
         [](const QString& p) {
             EXPECT_EQ(race::updateQualification(p, 1, {"3,5", "4", "0", ""}, u','), 1);
         }},
        {jet3,
         [](const QString& p) {
             EXPECT_EQ(jetwrite::RowPatcher(p).patch({"Table1", "E", 0, {{"D", Value::int16(-7)}}, {}}), 1);
         }},
    };
    for (const auto& [plain, update] : cases) {
        SCOPED_TRACE(plain.toStdString());
        const QString encoded = dir.filePath("encoded.mdb");
        // The encoded copy has to be made before the plain file is updated; otherwise it would
        // hold the change already and its own update would prove nothing.
        test::writeFileBytes(encoded, test::withDatabaseKey(test::readFileBytes(plain), key));
        const QByteArray before = test::readFileBytes(encoded);
        update(plain);
        update(encoded);
        const QByteArray after = test::readFileBytes(encoded);
        EXPECT_EQ(changedPages(before, after, pageSizeOf(before)).size(), 1u);
        // Encoding the updated plain file with the same key must give the updated encoded file
        // byte for byte. A page written back plain, or encoded with another page's key, would
        // differ here even where the values happened to be right.
        EXPECT_TRUE(after == test::withDatabaseKey(test::readFileBytes(plain), key));
    }
}

TEST_F(QualificationUpdateTest, EveryRowWithTheIdAndNoneWithout) {
    RaceFixture f(2);
    f.race(17, "Winterpokal");
    // Setting the id by hand gives two rows the same one. An update does not stop at the first
    // match: it changes A and C, returns 2, and leaves B with its 0.
    f.result(17, "A").set("id", 5);
    f.result(17, "B").set("id", 6);
    f.result(17, "C").set("id", 5);
    const QString path = f.write();
    EXPECT_EQ(race::updateQualification(path, 5, {"1", "2", "0", "3"}, u'.'), 2);
    const auto x = test::mdbExport(path, "ergebnis");
    const qsizetype runden = x.header.indexOf("qualirunden");
    EXPECT_EQ(x.rows[0][std::size_t(runden)], "2");
    EXPECT_EQ(x.rows[1][std::size_t(runden)], "0");
    EXPECT_EQ(x.rows[2][std::size_t(runden)], "2");

    // No such row: nothing written and no failure, even while the database is in use.
    const QByteArray before = test::readFileBytes(path);
    // 64 bytes stand for one user, enough to have an update refused once it finds its row, as the
    // refusal test shows. Here id 0 matches no row, so the call returns 0 instead of throwing.
    test::writeFileBytes(race::lockFileName(path), QByteArray(64, ' '));
    EXPECT_EQ(race::updateQualification(path, 0, {"1", "2", "0", "3"}, u'.'), 0);
    EXPECT_TRUE(test::readFileBytes(path) == before) << "the file was changed";
}

// A real Access-written file: the intended cells change, nothing else, no byte outside the page.
TEST_F(QualificationUpdateTest, PatchesAccessWrittenFilesOfBothVersions) {
    // The same change is given twice: `set` as typed values for the patcher, `cells` as the text
    // mdb-export prints for them. Both have to be kept in step when a case is edited.
    struct Case {
        const char* file;
        const char* table;
        const char* key;
        qint64 keyValue;
        std::vector<jetwrite::ColumnAssignment> set;
        std::vector<std::pair<QString, std::optional<QString>>> cells; // as mdb-export shows them
    };
    // Currency counts ten-thousandths, so 25000 reads back as 2.5000 and -10000 as -1.0000. 255
    // and 32767 are the largest values a byte and a 16-bit integer hold.
    const std::vector<Case> cases = {
        {"jackcess-testV2000.mdb",
         "Table1",
         "E",
         333333333,
         {{"C", Value::byte(7)},
          {"D", Value::int16(-5)},
          {"F", Value::real(1.25)},
          {"H", Value::currency(25000)}},
         {{"C", "7"}, {"D", "-5"}, {"F", "1.25"}, {"H", "2.5000"}}},
        {"jackcess-testV1997.mdb",
         "Table1",
         "E",
         333333333,
         {{"C", Value::byte(255)},
          {"D", Value::int16(32767)},
          {"F", Value::null()},
          {"H", Value::currency(-10000)}},
         {{"C", "255"}, {"D", "32767"}, {"F", std::nullopt}, {"H", "-1.0000"}}},
        {"jackcess-indexTestV1997.mdb",
         "Table1",
         "id",
         2,
         {{"otherfk3", Value::int32(-42)}},
         {{"otherfk3", "-42"}}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The patch works on a copy, so the corpus file stays as it is for other tests.
        const QString path = writableCopy(test::corpusFile(c.file), dir);
        const QByteArray before = test::readFileBytes(path);
        auto expected = exportAll(path);
        auto& table = expected.at(c.table);
        const std::size_t row = rowWhere(table, c.key, QString::number(c.keyValue));
        for (const auto& [column, value] : c.cells)
            setCell(table, row, column, value);

        jetwrite::RowPatcher patcher(path);
        EXPECT_EQ(patcher.patch({c.table, c.key, c.keyValue, c.set, {}}), 1);

        const auto after = exportAll(path);
        for (const auto& [name, x] : expected)
            EXPECT_EQ(after.at(name).rows, x.rows) << name.toStdString();
        const QByteArray image = test::readFileBytes(path);
        EXPECT_EQ(image.size(), before.size());
        EXPECT_EQ(changedPages(before, image, pageSizeOf(before)).size(), 1u);
    }
}

// ---- refusals ---------------------------------------------------------------------------

// The row at index `row` of the table: its bytes on the page, found with our reader.
struct RowAt {
    // `page` is the byte offset of the page in the file, not its number, and `start` counts from
    // there: the row begins at page + start.
    qsizetype page;
    qsizetype start;
};

RowAt rowAt(const QString& path, const QString& table, int slot) {
    const test::TableLayout l = test::tableLayout(path, table);
    const qsizetype page = qsizetype(l.dataPages.front()) * l.pageSize;
    const QByteArray image = test::readFileBytes(path);
    // The slots follow the two-byte row count, two bytes each and counted from 0, so the row with
    // id 2 is slot 1 and its entry lies 4 bytes past rowCountOffset. The mask 0x1FFF strips the
    // flag bits, such as the two moveRow sets, and leaves the offset within the page. Only the
    // table's first data page is looked at.
    const qsizetype entry = page + l.rowCountOffset + 2 + 2 * slot;
    return {page, qsizetype(test::getU16(image, entry) & 0x1FFF)};
}

// Access moved result `from` away: its slot points to the bytes of result `to`, whose own
// slot is flagged as the moved row.
void moveRow(const QString& path, int pointerSlot, int movedSlot) {
    const test::TableLayout l = test::tableLayout(path, e::table);
    QByteArray image = test::readFileBytes(path);
    const qsizetype page = qsizetype(l.dataPages.front()) * l.pageSize;
    const qsizetype table = page + l.rowCountOffset + 2;
    const qsizetype pointerAt = page + (test::getU16(image, table + 2 * pointerSlot) & 0x1FFF);
    // The pointer holds the page number above the low byte and the slot in it: page 5, slot 0
    // gives 0x500. It overwrites the first four bytes of the row at pointerSlot, whose own data is
    // lost by that.
    test::putU32(image, pointerAt, (l.dataPages.front() << 8) | std::uint32_t(movedSlot));
    // 0x4000 marks the slot as a pointer and 0x8000 the other as a row reached only through one.
    // The offsets in the low bits stay as they were.
    test::putU16(image, table + 2 * pointerSlot, test::getU16(image, table + 2 * pointerSlot) | 0x4000);
    test::putU16(image, table + 2 * movedSlot, test::getU16(image, table + 2 * movedSlot) | 0x8000);
    test::writeFileBytes(path, image);
}

TEST_F(QualificationUpdateTest, RefusesWhatCannotBePatchedInPlaceAndWritesNothing) {
    struct Case {
        const char* name;
        // `file` builds the database and returns its path, `run` tries the change and has to
        // throw. The two flags say which subclass of DbError is expected; with both false it must
        // be neither of them.
        std::function<QString(RaceFixture&, const QTemporaryDir&)> file;
        std::function<void(const QString& path)> run;
        QString message; // a part of it
        bool inputError = false;
        bool inUse = false;
    };
    // These texts are all valid with a comma as separator, so a case that uses them is refused for
    // its file and not for its input.
    const QualiTexts ok{"12,5", "7", "0", "3"};
    // A null time stands for "use the valid texts"; the cases that give their own pass a time that
    // is not null. The inner lambda captures by value because it runs from the table of cases long
    // after this call has returned.
    auto update = [ok](qint64 id, QualiTexts t = {}) {
        return
            [=](const QString& path) { race::updateQualification(path, id, t.zeit.isNull() ? ok : t, u','); };
    };
    const std::vector<Case> cases = {
        {"variable-length column",
         [](RaceFixture& f, const QTemporaryDir&) {
             return raceFileWith(f, [](RaceFixture::Table& t) {
                 t.column(e::qualirunden).type = ColumnType::Text;
                 t.column(e::qualirunden).length = 10;
             });
         },
         update(2), "Die Spalte „qualirunden“ der Tabelle „ergebnis“ ist keine Zahl fester Länge"},
        {"yes/no column",
         [](RaceFixture& f, const QTemporaryDir&) {
             return raceFileWith(
                 f, [](RaceFixture::Table& t) { t.column(e::qualityp).type = ColumnType::Boolean; });
         },
         update(2), "Die Spalte „qualityp“ der Tabelle „ergebnis“ ist keine Zahl fester Länge"},
        {"column missing",
         [](RaceFixture& f, const QTemporaryDir&) {
             return raceFileWith(f, [](RaceFixture::Table& t) { t.removeColumn(e::qualityp); });
         },
         update(2), "Die Spalte „qualityp“ gibt es in der Tabelle „ergebnis“ nicht."},
        {"indexed column (Access-written)",
         [](RaceFixture&, const QTemporaryDir& dir) {
             return writableCopy(test::corpusFile("jackcess-indexTestV1997.mdb"), dir);
         },
         [](const QString& path) {
             // The test above patches otherfk3 in this same row. otherfk1 belongs to an index, and
             // overwriting the row alone would leave the index entry with the old value.
             jetwrite::RowPatcher(path).patch({"Table1", "id", 2, {{"otherfk1", Value::int32(5)}}, {}});
         },
         "Die Spalte „otherfk1“ der Tabelle „Table1“ gehört zu einem Index"},
        {"row written before the column existed",
         [](RaceFixture& f, const QTemporaryDir&) {
             const QString path = raceFile(f);
             // Nine columns, as before the qualification columns were added; the mask keeps its width.
             const RowAt at = rowAt(path, e::table, 1);
             QByteArray image = test::readFileBytes(path);
             // The row starts with its column count in two bytes. Lowering it makes the later
             // columns absent from this row, though the table still defines them. Slot 1 is the
             // row with id 2.
             test::putU16(image, at.page + at.start, 9);
             test::writeFileBytes(path, image);
             return path;
         },
         update(2),
         "Die Zeile mit id = 2 der Tabelle „ergebnis“ wurde geschrieben, bevor es die Spalte „qualizeit“ "
         "gab"},
        {"moved row",
         [](RaceFixture& f, const QTemporaryDir&) {
             const QString path = raceFile(f);
             // Slot 2, the row with id 3, becomes a pointer to the bytes of slot 0, the row with
             // id 1. The update of id 1 therefore meets a row that was moved.
             moveRow(path, 2, 0);
             return path;
         },
         update(1), "wurde von Access auf eine andere Seite verschoben"},
        {"time no number", [](RaceFixture& f, const QTemporaryDir&) { return raceFile(f); },
         update(2, {"12,5x", "7", "0", "3"}), "Das Feld „Quali Zeit“ enthält keine Zahl: „12,5x“.", true},
        {"laps with decimals", [](RaceFixture& f, const QTemporaryDir&) { return raceFile(f); },
         update(2, {"12,5", "7,5", "0", "3"}), "Das Feld „Quali Runden“ enthält keine ganze Zahl", true},
        {"position beyond an integer column",
         [](RaceFixture& f, const QTemporaryDir&) { return raceFile(f); },
         update(2, {"12,5", "7", "0", "40000"}),
         "Die Zahl im Feld „Quali Position“ passt nicht in die Spalte „qualiplazierung“", true},
        {"type letters", [](RaceFixture& f, const QTemporaryDir&) { return raceFile(f); },
         update(2, {"12,5", "7", "Typ", "3"}), "Das Feld „Quali Typ“ enthält keine ganze Zahl", true},
        {"lock file shows a user",
         [](RaceFixture& f, const QTemporaryDir&) {
             const QString path = raceFile(f);
             // The race program's engine spells the name in lower case.
             test::writeFileBytes(QFileInfo(path).dir().filePath("trakondatv1.ldb"), QByteArray(64, '\0'));
             return path;
         },
         update(2), "ACHTUNG: Datenbank noch geöffnet. Bitte KORAX Programm schließen.", false, true},
        {"read-only file",
         [](RaceFixture& f, const QTemporaryDir&) {
             const QString path = raceFile(f);
             // Nobody keeps the right to write, while reading still works, so the test can compare
             // the bytes afterwards.
             QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser |
                                             QFileDevice::ReadGroup | QFileDevice::ReadOther);
             return path;
         },
         update(2), "ist schreibgeschützt. Nichts wurde geschrieben."},
        {"page changed by another program before the write",
         [](RaceFixture& f, const QTemporaryDir&) { return raceFile(f); },
         [](const QString& path) {
             jetwrite::RowPatcher patcher(path);
             // The last argument is called after the patcher has read the page and before it
             // writes. The patch must notice that the page no longer matches what it read, or it
             // would overwrite the other program's change.
             patcher.patch({e::table, e::id, 2, {{e::qualityp, Value::int16(1)}}, {}}, [&] {
                 // The race program changes a row of the same page meanwhile.
                 const RowAt at = rowAt(path, e::table, 0);
                 QFile other(path);
                 ASSERT_TRUE(other.open(QIODevice::ReadWrite));
                 // The 2 skips the column count, so the byte changed belongs to the fields of the
                 // first row, not to the row being patched.
                 other.seek(at.page + at.start + 2);
                 other.write("\x2A", 1);
             });
         },
         "wurde inzwischen von einem anderen Programm geändert. Nichts wurde geschrieben."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        RaceFixture f(2);
        const QString path = c.file(f, dir);
        // Read only after `file` has finished, since several cases alter the bytes themselves
        // while setting up.
        QByteArray before = test::readFileBytes(path);
        try {
            c.run(path);
            ADD_FAILURE() << "not refused";
        } catch (const base::DbError& error) {
            const QString message = race::qualiMessage(error);
            EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
            EXPECT_EQ(dynamic_cast<const race::QualiInputError*>(&error) != nullptr, c.inputError);
            EXPECT_EQ(dynamic_cast<const base::DatabaseInUseError*>(&error) != nullptr, c.inUse);
            // For a database in use the whole message is compared, for the other cases just a part
            // of it.
            if (c.inUse) {
                EXPECT_EQ(message, c.message);
            }
        }
        // In this case the other program's byte has to survive, so it is put into the expected
        // image too. The case is recognised by the start of its name, which must not be changed
        // without this line.
        if (QString(c.name).startsWith("page changed"))
            before[rowAt(path, e::table, 0).page + rowAt(path, e::table, 0).start + 2] = 0x2A;
        EXPECT_TRUE(test::readFileBytes(path) == before) << "the file was changed";
    }
}

// The texts become each column's actual type, whichever the database uses.
TEST_F(QualificationUpdateTest, ConvertsToTheColumnsActualTypes) {
    RaceFixture f(2);
    addRace(f);
    // The types are changed before write(), so each column of the file gets a type other than the
    // usual one. -70000 would not fit 16 bits and shows that the type column is really treated as
    // a long integer.
    auto& t = f.table(e::table);
    t.column(e::qualizeit).type = ColumnType::Single;
    t.column(e::qualirunden).type = ColumnType::Double;
    t.column(e::qualiplazierung).type = ColumnType::Byte;
    t.column(e::qualityp).type = ColumnType::LongInteger;
    const QString path = f.write();
    ASSERT_EQ(race::updateQualification(path, 1, {"-2,5", "250", "-70000", "255"}, u','), 1);
    // Read with our own reader, not mdbtools: a Value carries its type, so a single and a double
    // can be told apart, which the exported text would not show.
    db::Database d(path);
    const auto rows = d.snapshot(e::table);
    auto value = [&](const QString& c) { return rows->value(0, rows->def().columnIndex(c)); };
    EXPECT_EQ(value(e::qualizeit), Value::single(-2.5f));
    EXPECT_EQ(value(e::qualirunden), Value::real(250));
    EXPECT_EQ(value(e::qualityp), Value::int32(-70000));
    EXPECT_EQ(value(e::qualiplazierung), Value::byte(255));
    // A byte holds no 256 and no negative number; nothing of the four is written then.
    for (const char* pos : {"256", "-1"}) {
        const QByteArray before = test::readFileBytes(path);
        // The position is the last of the four texts and the other three are valid. That the bytes
        // stay the same shows that all are converted before the first is written.
        EXPECT_THROW(race::updateQualification(path, 1, {"1", "1", "1", pos}, u','), race::QualiInputError);
        EXPECT_TRUE(test::readFileBytes(path) == before);
    }
}

TEST(QualificationTexts, NumbersAsTheEngineReadsThem) {
    struct Case {
        const char* text;
        QChar separator;
        std::optional<double> real;
        std::optional<qint64> whole;
    };
    // A comma counts only where it is the separator, a point always. Thousands separators,
    // exponents and digits other than 0 to 9 are refused. "7," is a real but no whole number, and
    // twenty nines read as 1e20 but exceed 64 bits, so there is no whole value.
    const Case cases[] = {
        {"12,5", u',', 12.5, std::nullopt},
        {"12.5", u',', 12.5, std::nullopt},
        {"12,5", u'.', std::nullopt, std::nullopt},
        {" -0,25 ", u',', -0.25, std::nullopt},
        {",5", u',', 0.5, std::nullopt},
        {"7,", u',', 7, std::nullopt},
        {"+3", u',', 3, 3},
        {"-3", u',', -3, -3},
        {"1.234,5", u',', std::nullopt, std::nullopt},
        {"1e3", u'.', std::nullopt, std::nullopt},
        {"", u',', std::nullopt, std::nullopt},
        {"-", u',', std::nullopt, std::nullopt},
        {",", u',', std::nullopt, std::nullopt},
        {"٣", u',', std::nullopt, std::nullopt},
        {"2٫5", u'٫', 2.5, std::nullopt},
        {"99999999999999999999", u',', 1e20, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base::readRealText(QString::fromUtf8(c.text), c.separator), c.real);
        EXPECT_EQ(base::readWholeText(QString::fromUtf8(c.text)), c.whole);
    }
    // Reals into whole-number columns: halves to the even number, as the engine rounds.
    EXPECT_EQ(jet::numberAsColumnValue(2.5, ColumnType::Integer), Value::int16(2));
    EXPECT_EQ(jet::numberAsColumnValue(3.5, ColumnType::Integer), Value::int16(4));
    // The limit is checked after rounding: 32767.6 becomes 32768, one more than the column holds,
    // and gives no value.
    EXPECT_EQ(jet::numberAsColumnValue(32767.6, ColumnType::Integer), std::nullopt);
    // 1.23456 times 10000 is 12345.6, rounded to 12346.
    EXPECT_EQ(jet::numberAsColumnValue(1.23456, ColumnType::Currency), Value::currency(12346));
    EXPECT_EQ(jet::numberAsColumnValue(qint64(1), ColumnType::DateTime), std::nullopt);
}

TEST(QualificationTexts, RowIdAndNumbers) {
    // A caption that holds no whole number gives 0, an id for which the update test above finds no
    // row and writes nothing.
    EXPECT_EQ(race::rowIdFromCaption(u"17"), 17);
    EXPECT_EQ(race::rowIdFromCaption(u" 17 "), 17);
    EXPECT_EQ(race::rowIdFromCaption(u""), 0);
    EXPECT_EQ(race::rowIdFromCaption(u"ID"), 0);
    EXPECT_EQ(race::rowIdFromCaption(u"1,5"), 0);
    // The lock file: 64 bytes a user, a partial record none, a lower-case name found.
    EXPECT_EQ(race::lockFileName("trakondatv1.mdb"), "trakondatv1.LDB");
    EXPECT_EQ(race::usersFromLockSize(63), 0);
    EXPECT_EQ(race::usersFromLockSize(128), 2);
    QTemporaryDir dir;
    const QString base = dir.filePath("TrakonDatV1.mdb");
    // Without a lock file there are no users, and that is no failure.
    EXPECT_EQ(race::lockFileUsers(base), 0);
    // 130 bytes are two records of 64 and a rest of 2 that does not count. The name differs from
    // the database's in case, so the file has to be found whatever its spelling.
    test::writeFileBytes(dir.filePath("trakondatv1.ldb"), QByteArray(130, ' '));
    EXPECT_EQ(race::lockFileUsers(base), 2);
}

} // namespace
