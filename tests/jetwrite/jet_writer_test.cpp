#include "base/db_error.h"
#include "db/database.h"
#include "jetwrite/jet_writer.h"
#include "jetwrite/jet_writer_format.h"
#include "support/corpus.h"
#include "support/jet_image.h"
#include "support/mdb_tools.h"
#include "support/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

using namespace korax::base;
using namespace korax::jet;
using namespace korax::db;
using namespace korax::jetwrite;
using korax::test::mdbExport;
using korax::test::mdbExportEach;
using korax::test::mdbSchema;
using korax::test::mdbTables;

namespace {

class JetWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        if (!korax::test::mdbToolsAvailable())
            GTEST_SKIP() << "mdbtools are not installed";
    }
    QString file(const QString& name) const { return QDir(dir.path()).filePath(name); }
    static JetWriterOptions fixedDate() {
        JetWriterOptions o;
        o.created = QDateTime(QDate(2019, 1, 1), QTime(12, 0));
        return o;
    }

    QTemporaryDir dir;
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

std::uint32_t u32(const QByteArray& b, qsizetype at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}
std::uint16_t u16(const QByteArray& b, qsizetype at) {
    return std::uint16_t(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
}

// The rows of every data page that names ownerPage as its table, in page and row order.
std::vector<QByteArray> rowsOfTable(const QByteArray& file, std::uint32_t ownerPage) {
    std::vector<QByteArray> rows;
    for (qsizetype page = 0; page + 4096 <= file.size(); page += 4096) {
        if (file[page] != 1 || u32(file, page + 4) != ownerPage)
            continue;
        int end = 4096;
        for (int r = 0; r < u16(file, page + 12); ++r) {
            const int start = u16(file, page + 14 + 2 * r) & 0x1FFF;
            rows.push_back(file.mid(page + start, end - start));
            end = start;
        }
    }
    return rows;
}

// --- what mdbtools prints for a value ------------------------------------------------------------

QString dateText(double oleDays) {
    const double whole = std::floor(oleDays);
    const QDateTime t = QDateTime(QDate(1899, 12, 30).addDays(qint64(whole)), QTime(0, 0))
                            .addMSecs(qint64(std::llround((oleDays - whole) * 86400.0) * 1000));
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Currency as mdbtools prints it: exact, four decimals.
QString currencyText(std::int64_t units) {
    const std::uint64_t magnitude = units < 0 ? 0 - std::uint64_t(units) : std::uint64_t(units);
    return QStringLiteral("%1%2.%3")
        .arg(units < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 10000)
        .arg(magnitude % 10000, 4, 10, QChar(u'0'));
}

// Compares one exported cell with the value written into a column of that type.
void expectCell(const std::optional<QString>& cell, const Value& v, ColumnType type,
                const std::string& where) {
    SCOPED_TRACE(where);
    if (type == ColumnType::Boolean) { // yes/no has no Null in Jet
        ASSERT_TRUE(cell.has_value());
        EXPECT_EQ(*cell,
                  v.kind() == Value::Kind::Bool && v.integer() ? QStringLiteral("1") : QStringLiteral("0"));
        return;
    }
    // mdbtools prints an empty text as it prints Null; the round trip through our own reader
    // tells the two apart.
    if (v.isNull() || (v.isText() && v.textValue().isEmpty())) {
        EXPECT_FALSE(cell.has_value()) << cell.value_or(QString()).toStdString();
        return;
    }
    ASSERT_TRUE(cell.has_value());
    bool ok = true;
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        EXPECT_EQ(*cell, v.textValue());
        break;
    case ColumnType::Single:
        EXPECT_FLOAT_EQ(QLocale::c().toFloat(*cell, &ok), float(v.real()));
        break;
    case ColumnType::Double: {
        const double got = QLocale::c().toDouble(*cell, &ok);
        EXPECT_NEAR(got, v.real(), std::fabs(v.real()) * 1e-15);
        break;
    }
    case ColumnType::Currency:
        EXPECT_EQ(*cell, currencyText(v.integer()));
        break;
    case ColumnType::DateTime:
        EXPECT_EQ(*cell, dateText(v.real()));
        break;
    default:
        EXPECT_EQ(*cell, QString::number(v.integer()));
    }
    EXPECT_TRUE(ok) << cell->toStdString();
}

// --- our own reader -----------------------------------------------------------------------------

// What the reader must give back for a value written into a column of that type.
Value expectedBack(const Value& written, ColumnType type) {
    if (type == ColumnType::Boolean) // the null mask bit is the value: no Null
        return Value::boolean(written.kind() == Value::Kind::Bool && written.integer() != 0);
    return written;
}

// The reader's definition agrees with the writer's on everything a row decoder uses.
void expectSameDefinition(const TableDef& read, const TableDef& written) {
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.tdefPage, written.tdefPage);
    EXPECT_EQ(read.variableColumnCount, written.variableColumnCount);
    EXPECT_EQ(read.maxColumnNumber, written.maxColumnNumber);
    ASSERT_EQ(read.columns.size(), written.columns.size());
    for (qsizetype i = 0; i < read.columns.size(); ++i) {
        const ColumnDef& r = read.columns[i];
        const ColumnDef& w = written.columns[i];
        SCOPED_TRACE(w.name.toStdString());
        EXPECT_EQ(r.name, w.name);
        EXPECT_EQ(r.type, w.type);
        EXPECT_EQ(r.number, w.number);
        EXPECT_EQ(r.position, w.position);
        EXPECT_EQ(r.size, w.size);
        EXPECT_EQ(r.fixedLength, w.fixedLength);
        if (w.fixedLength)
            EXPECT_EQ(r.fixedOffset, w.fixedOffset);
        else
            EXPECT_EQ(r.varIndex, w.varIndex);
        EXPECT_FALSE(r.indexed);
    }
}

// --- content ---------------------------------------------------------------------------------

const QVector<JetColumnSpec> kAllTypes = {
    {"Ja", ColumnType::Boolean},     {"Klein", ColumnType::Byte},
    {"Ganz", ColumnType::Integer},   {"Lang", ColumnType::LongInteger},
    {"Einfach", ColumnType::Single}, {"Doppelt", ColumnType::Double},
    {"Zeit", ColumnType::DateTime},  {"Geld", ColumnType::Currency},
    {"Kurz", ColumnType::Text, 255}, {"Breit", ColumnType::Text, 255, false},
    {"Notiz", ColumnType::Memo},
};

struct ContentCase {
    const char* name;
    std::vector<Value> values; // one per column of kAllTypes
};

std::vector<ContentCase> contentCases() {
    const Value null;
    const QString umlauts = QStringLiteral("Jörg Müller aus Köln-Süd, Straße 5 (ÄÖÜäöüß)");
    return {
        {"typical values",
         {Value::boolean(true), Value::byte(7), Value::int16(1234), Value::int32(170000),
          Value::single(4.25f), Value::real(5.123456789012),
          Value::dateTime(toOleDays(QDate(2018, 12, 24), QTime(14, 30))), Value::currency(123450),
          Value::text(QStringLiteral("Winterpokal")), Value::text(QStringLiteral("Lauf 1")),
          Value::text(QStringLiteral("Bemerkung"))}},
        {"null in every type", {null, null, null, null, null, null, null, null, null, null, null}},
        {"empty texts",
         {Value::boolean(false), Value::byte(0), Value::int16(0), Value::int32(0), Value::single(0),
          Value::real(0), Value::dateTime(0), Value::currency(0), Value::text(QString()),
          Value::text(QString()), Value::text(QString())}},
        {"extremes and negative numbers",
         {Value::boolean(false), Value::byte(255), Value::int16(-32768),
          Value::int32(std::numeric_limits<int>::min()), Value::single(-3.4e38f), Value::real(-1.5e300),
          Value::dateTime(toOleDays(QDate(1900, 1, 1), QTime(23, 59, 59))),
          Value::currency(-9223372036854775807LL), Value::text(QStringLiteral("-17")),
          Value::text(QStringLiteral(" 17")), null}},
        {"largest numbers",
         {Value::boolean(true), Value::byte(1), Value::int16(32767),
          Value::int32(std::numeric_limits<int>::max()), Value::single(1.0f / 3.0f), Value::real(1.0 / 3.0),
          Value::dateTime(toOleDays(QDate(2100, 12, 31))), Value::currency(9223372036854775807LL), null, null,
          null}},
        {"255 characters, compressible and not",
         {null, null, null, null, null, null, null, null, Value::text(QString(255, u'ä')),
          Value::text(QString(255, u'x')), Value::text(QString(1000, u'm'))}},
        {"umlauts and other scripts",
         {null, null, null, null, null, null, null, null, Value::text(umlauts), Value::text(umlauts),
          Value::text(QStringLiteral("Мир – ϰαὶ 漢字"))}},
        {"mixed text goes UCS-2",
         {null, null, null, null, null, null, null, null, Value::text(QStringLiteral("Süd – Nord")),
          Value::text(QStringLiteral("ab")), Value::text(umlauts)}},
    };
}

TEST_F(JetWriterTest, EveryTypeAndNullReadsBackThroughMdbtools) {
    const QString path = file(QStringLiteral("inhalt.mdb"));
    const auto cases = contentCases();
    TableDef written;
    {
        JetWriter w(path);
        JetTableWriter& t = w.addTable(QStringLiteral("Inhalt"), kAllTypes);
        for (const ContentCase& c : cases)
            t.addRow(c.values);
        written = t.def();
        w.addTable(QStringLiteral("Leer"), {{"Nichts", ColumnType::Text}});
        w.finish();
    }

    Database db(path);
    EXPECT_EQ(db.jetVersion(), 4);
    EXPECT_EQ(db.tableNames(), (QStringList{"Inhalt", "Leer"}));
    ASSERT_NE(db.table(u"Inhalt"), nullptr);
    expectSameDefinition(*db.table(u"Inhalt"), written);
    const auto data = db.snapshot(u"Inhalt");
    ASSERT_EQ(data->rowCount(), qsizetype(cases.size()));
    for (std::size_t r = 0; r < cases.size(); ++r)
        for (int c = 0; c < kAllTypes.size(); ++c)
            EXPECT_EQ(data->value(qsizetype(r), c),
                      expectedBack(cases[r].values[std::size_t(c)], kAllTypes[c].type))
                << cases[r].name << " / " << kAllTypes[c].name.toStdString();
    EXPECT_EQ(db.snapshot(u"Leer")->rowCount(), 0);

    EXPECT_EQ(mdbTables(path), (QStringList{"Inhalt", "Leer"}));
    EXPECT_EQ(mdbTables(path, true),
              (QStringList{"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships", "Inhalt", "Leer"}));

    const auto exported = mdbExport(path, QStringLiteral("Inhalt"));
    ASSERT_EQ(exported.rows.size(), cases.size());
    for (int c = 0; c < kAllTypes.size(); ++c)
        EXPECT_EQ(exported.header.value(c), kAllTypes[c].name);
    for (std::size_t r = 0; r < cases.size(); ++r)
        for (int c = 0; c < kAllTypes.size(); ++c)
            expectCell(exported.rows[r].at(std::size_t(c)), cases[r].values[std::size_t(c)],
                       kAllTypes[c].type,
                       std::string(cases[r].name) + " / " + kAllTypes[c].name.toStdString());
    EXPECT_TRUE(mdbExport(path, QStringLiteral("Leer")).rows.empty());
}

TEST_F(JetWriterTest, SchemaListsColumnsInAnyOrderWithTheirTypes) {
    const QString path = file(QStringLiteral("schema.mdb"));
    const QVector<JetColumnSpec> columns = {
        {"Fahrer", ColumnType::Text, 50},      {"RennenID", ColumnType::LongInteger},
        {"chaosrunde", ColumnType::Boolean},   {"Auto", ColumnType::Text, 255},
        {"rückrnderster", ColumnType::Double}, {"Spur", ColumnType::Byte},
        {"qualityp", ColumnType::Integer},     {"Datum", ColumnType::DateTime},
        {"Faktor", ColumnType::Single},        {"Preis", ColumnType::Currency},
        {"Notiz", ColumnType::Memo},           {"Zuletzt", ColumnType::Boolean}};
    {
        JetWriter w(path);
        w.addTable(QStringLiteral("Gemischt"), columns).addRow();
        w.finish();
    }
    EXPECT_EQ(mdbSchema(path, QStringLiteral("Gemischt")),
              QStringLiteral("CREATE TABLE [Gemischt]\n (\n"
                             "\t[Fahrer]\t\t\tText (50), \n"
                             "\t[RennenID]\t\t\tLong Integer, \n"
                             "\t[chaosrunde]\t\t\tBoolean NOT NULL, \n"
                             "\t[Auto]\t\t\tText (255), \n"
                             "\t[rückrnderster]\t\t\tDouble, \n"
                             "\t[Spur]\t\t\tByte, \n"
                             "\t[qualityp]\t\t\tInteger, \n"
                             "\t[Datum]\t\t\tDateTime, \n"
                             "\t[Faktor]\t\t\tSingle, \n"
                             "\t[Preis]\t\t\tCurrency, \n"
                             "\t[Notiz]\t\t\tMemo/Hyperlink (255), \n"
                             "\t[Zuletzt]\t\t\tBoolean NOT NULL\n);"));
}

// The table Table1 of jackcess-testV2000.mdb, which Access wrote: nine columns of every fixed
// type behind two texts, and its two rows. Our definition and rows must match Access's byte
// for byte where the format gives them meaning.
TEST_F(JetWriterTest, DefinitionAndRowsMatchWhatAccessWrites) {
    const QString accessFile = korax::test::corpusFile(QStringLiteral("jackcess-testV2000.mdb"));
    if (!QFileInfo::exists(accessFile))
        GTEST_SKIP() << "the corpus is not at " << accessFile.toStdString();
    const QByteArray access = readAll(accessFile);
    ASSERT_GT(access.size(), 28 * 4096);
    const QString path = file(QStringLiteral("access.mdb"));
    std::uint32_t tdef = 0;
    {
        JetWriter w(path);
        JetTableWriter& t = w.addTable(QStringLiteral("Table1"), {{"A", ColumnType::Text, 50},
                                                                  {"B", ColumnType::Text, 100, false},
                                                                  {"C", ColumnType::Byte},
                                                                  {"D", ColumnType::Integer},
                                                                  {"E", ColumnType::LongInteger},
                                                                  {"F", ColumnType::Double},
                                                                  {"G", ColumnType::DateTime},
                                                                  {"H", ColumnType::Currency},
                                                                  {"I", ColumnType::Boolean}});
        tdef = t.def().tdefPage;
        const Value first[] = {Value::text(QStringLiteral("abcdefg")),
                               Value::text(QStringLiteral("hijklmnop")),
                               Value::byte(2),
                               Value::int16(222),
                               Value::int32(333333333),
                               Value::real(444.555),
                               Value::dateTime(toOleDays(QDate(1974, 9, 21))),
                               Value::currency(35000),
                               Value::boolean(true)};
        const Value second[] = {Value::text(QStringLiteral("a")),
                                Value::text(QStringLiteral("b")),
                                Value::byte(0),
                                Value::int16(0),
                                Value::int32(0),
                                Value::real(0),
                                Value::dateTime(toOleDays(QDate(1981, 12, 12))),
                                Value::currency(0),
                                Value::boolean(false)};
        t.addRow(first);
        t.addRow(second);
        w.finish();
    }
    const QByteArray ours = readAll(path);

    // Column entries: type, column number, variable index, flags, text flags, fixed offset, length.
    const qsizetype accessTdef = 24 * 4096;
    const qsizetype ourTdef = qsizetype(tdef) * 4096;
    EXPECT_EQ(ours[ourTdef + 40], access[accessTdef + 40]); // user table
    for (int i = 41; i < 47; ++i)
        EXPECT_EQ(ours[ourTdef + i], access[accessTdef + i]) << "column counts, byte " << i;
    const qsizetype accessColumns = accessTdef + 63 + 12 * 2; // Access's table has two indexes
    const qsizetype ourColumns = ourTdef + 63;
    for (int c = 0; c < 9; ++c) {
        for (int at : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24})
            EXPECT_EQ(ours[ourColumns + 25 * c + at], access[accessColumns + 25 * c + at])
                << "column " << c << " byte " << at;
    }

    const auto accessRows = rowsOfTable(access, 24);
    const auto ourRows = rowsOfTable(ours, tdef);
    ASSERT_EQ(accessRows.size(), 2u);
    ASSERT_EQ(ourRows.size(), 2u);
    // Access left two stray bytes behind the variable data of its first row (it was edited).
    QByteArray accessFirst = accessRows[0];
    accessFirst.remove(60, 2);
    EXPECT_EQ(ourRows[0].toHex().toStdString(), accessFirst.toHex().toStdString());
    EXPECT_EQ(ourRows[1].toHex().toStdString(), accessRows[1].toHex().toStdString());
}

TEST_F(JetWriterTest, EmptyTextAndNullDifferInTheNullMask) {
    const QString path = file(QStringLiteral("leer.mdb"));
    std::uint32_t tdef = 0;
    {
        JetWriter w(path);
        JetTableWriter& t = w.addTable(QStringLiteral("T"), {{"Text", ColumnType::Text, 10}});
        tdef = t.def().tdefPage;
        t.addRow({Value::text(QString())});
        t.addRow({Value::null()});
        w.finish();
    }
    Database db(path);
    const auto data = db.snapshot(u"T");
    ASSERT_EQ(data->rowCount(), 2);
    EXPECT_EQ(data->value(0, 0), Value::text(QString()));
    EXPECT_TRUE(data->value(1, 0).isNull());

    const auto rows = rowsOfTable(readAll(path), tdef);
    ASSERT_EQ(rows.size(), 2u);
    // column count, end of data, one variable offset, variable count, null mask
    EXPECT_EQ(rows[0].toHex().toStdString(), "010002000200010001");
    EXPECT_EQ(rows[1].toHex().toStdString(), "010002000200010000");
}

TEST(JetTextForm, CompressedOnlyWhenAllowedShorterAndLatin1) {
    struct Case {
        const char16_t* text;
        bool compressible;
        const char* storedHex;
    };
    const Case cases[] = {
        {u"", true, ""},
        {u"ab", true, "61006200"}, // not shorter compressed
        {u"abc", true, "fffe616263"},
        {u"Grün", true, "fffe4772fc6e"},      // umlauts fit in one byte
        {u"Grün", false, "47007200fc006e00"}, // the column forbids it
        {u"ÿ\u0100x", true, "ff0000017800"},  // U+0100 needs two bytes: whole text UCS-2
        {u"Süd – Nord", true, "5300fc0064002000132020004e006f0072006400"},
        {u"\u0001\u0001\u0001", true, "fffe010101"},
    };
    for (const Case& c : cases) {
        Bytes out;
        appendText(QStringView(c.text), c.compressible, out);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()))
                      .toHex()
                      .toStdString(),
                  c.storedHex)
            << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(JetDates, OleDaysCountFromDecember30th1899) {
    EXPECT_EQ(toOleDays(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(toOleDays(QDate(2018, 12, 24), QTime(18, 0)), 43458.75);
    EXPECT_EQ(toOleDays(QDate(1899, 12, 29), QTime(6, 0)), -1.25); // the fraction adds to the magnitude
    EXPECT_EQ(toOleDays(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
}

// Two million rows in one table (a usage map of bitmap pages), a small table that is filled
// alongside, so that its pages are spread over the whole file, and one written after it, far
// beyond the first 512 pages.
TEST_F(JetWriterTest, TwoMillionRowsReadBackCompletely) {
    constexpr int kLaps = 2'000'000;
    const QString path = file(QStringLiteral("gross.mdb"));
    auto lapTime = [](int i) { return 4.0 + (i % 5000) / 1000.0; };
    {
        JetWriter w(path);
        JetTableWriter& laps = w.addTable(QStringLiteral("zeittab"), {{"RennenID", ColumnType::LongInteger},
                                                                      {"Durchgang", ColumnType::LongInteger},
                                                                      {"LaufNr", ColumnType::LongInteger},
                                                                      {"SpurNr", ColumnType::LongInteger},
                                                                      {"Runde", ColumnType::LongInteger},
                                                                      {"RundenZeit", ColumnType::Double},
                                                                      {"chaosrunde", ColumnType::Boolean}});
        JetTableWriter& marks = w.addTable(QStringLiteral("Marken"), {{"Runde", ColumnType::LongInteger}});
        for (int i = 0; i < kLaps; ++i) {
            laps.setInt(0, 1 + i / 10000)
                .setInt(1, 1 + i / 5000 % 2)
                .setInt(2, 1 + i / 800 % 6)
                .setInt(3, 1 + i % 8);
            laps.setInt(4, 1 + i / 8 % 100).setReal(5, lapTime(i)).setBool(6, i % 97 == 0);
            laps.addRow();
            if (i % 4000 == 0)
                marks.setInt(0, i).addRow();
        }
        JetTableWriter& after = w.addTable(QStringLiteral("Danach"), {{"Text", ColumnType::Text, 20}});
        for (int i = 0; i < 300; ++i)
            after.setText(0, QStringLiteral("Zeile %1").arg(i)).addRow();
        w.finish();
    }
    EXPECT_GT(QFileInfo(path).size(), 60LL * 1024 * 1024);
    // The three kinds of owned-pages map: bitmap pages for the big table and for the small one
    // spread over the file, an inline map with its own start page for the one written last.
    const QByteArray image = readAll(path);
    auto mapOf = [&](const QString& table) {
        const korax::test::TableLayout l = korax::test::tableLayout(path, table);
        return image.mid(qsizetype(l.mapPage) * 4096 + l.mapStart, 5);
    };
    EXPECT_EQ(mapOf(QStringLiteral("zeittab"))[0], 1);
    EXPECT_EQ(mapOf(QStringLiteral("Marken"))[0], 1);
    const QByteArray late = mapOf(QStringLiteral("Danach"));
    EXPECT_EQ(late[0], 0);
    EXPECT_GT(u32(late, 1), 15000u);

    {
        Database db(path);
        const auto data = db.snapshot(u"zeittab");
        ASSERT_EQ(data->rowCount(), kLaps);
        for (int i = 0; i < kLaps; i += 7) {
            const bool same = data->value(i, 0) == Value::int32(1 + i / 10000) &&
                              data->value(i, 3) == Value::int32(1 + i % 8) &&
                              data->value(i, 5) == Value::real(lapTime(i)) &&
                              data->value(i, 6) == Value::boolean(i % 97 == 0);
            ASSERT_TRUE(same) << "row " << i;
        }
        EXPECT_EQ(db.snapshot(u"Marken")->rowCount(), kLaps / 4000);
        EXPECT_EQ(db.snapshot(u"Danach")->value(299, 0), Value::text(QStringLiteral("Zeile 299")));
    }

    qint64 wrong = 0;
    const qint64 count =
        mdbExportEach(path, QStringLiteral("zeittab"), [&](qint64 r, const QStringList& cells) {
            const int i = int(r);
            const QStringList expected = {QString::number(1 + i / 10000),
                                          QString::number(1 + i / 5000 % 2),
                                          QString::number(1 + i / 800 % 6),
                                          QString::number(1 + i % 8),
                                          QString::number(1 + i / 8 % 100),
                                          QString::number(lapTime(i), 'g', 16),
                                          i % 97 == 0 ? QStringLiteral("1") : QStringLiteral("0")};
            if (cells != expected && wrong++ < 5)
                ADD_FAILURE() << "row " << i << ": " << cells.join(u' ').toStdString() << " instead of "
                              << expected.join(u' ').toStdString();
        });
    EXPECT_EQ(count, kLaps);
    EXPECT_EQ(wrong, 0);

    const auto marks = mdbExport(path, QStringLiteral("Marken"));
    ASSERT_EQ(marks.rows.size(), std::size_t(kLaps / 4000));
    for (std::size_t r = 0; r < marks.rows.size(); ++r)
        ASSERT_EQ(marks.rows[r][0], QString::number(r * 4000));
    const auto after = mdbExport(path, QStringLiteral("Danach"));
    ASSERT_EQ(after.rows.size(), 300u);
    EXPECT_EQ(after.rows[299][0], QStringLiteral("Zeile 299"));
}

TEST_F(JetWriterTest, ManyRowsPerPageAndLongDefinitions) {
    const QString path = file(QStringLiteral("breit.mdb"));
    QVector<JetColumnSpec> wide;
    for (int i = 0; i < 120; ++i)
        wide.push_back(
            {QStringLiteral("Spalte_mit_einem_recht_langen_Namen_Nummer_%1").arg(i, 3, 10, QChar(u'0')),
             i % 3 ? ColumnType::LongInteger : ColumnType::Text, 20});
    TableDef written;
    {
        JetWriter w(path);
        // Three-byte rows: the page's row limit, not its space, ends each page.
        JetTableWriter& flags = w.addTable(QStringLiteral("Schalter"), {{"An", ColumnType::Boolean}});
        for (int i = 0; i < 1000; ++i)
            flags.setBool(0, i % 3 == 0).addRow();
        // The definition of 120 columns with long names fills several pages.
        JetTableWriter& t = w.addTable(QStringLiteral("Breit"), wide);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < wide.size(); ++c) {
                if (c % 3)
                    t.setInt(c, r * 1000 + c);
                else
                    t.setText(c, QStringLiteral("r%1c%2").arg(r).arg(c));
            }
            t.addRow();
        }
        written = t.def();
        w.finish();
    }
    {
        Database db(path);
        expectSameDefinition(*db.table(u"Breit"), written);
        const auto data = db.snapshot(u"Breit");
        ASSERT_EQ(data->rowCount(), 3);
        EXPECT_EQ(data->value(2, 119), Value::int32(2119));
        EXPECT_EQ(data->value(1, 117), Value::text(QStringLiteral("r1c117")));
        EXPECT_EQ(db.snapshot(u"Schalter")->rowCount(), 1000);
    }
    const auto flags = mdbExport(path, QStringLiteral("Schalter"));
    ASSERT_EQ(flags.rows.size(), 1000u);
    for (std::size_t i = 0; i < flags.rows.size(); ++i)
        ASSERT_EQ(flags.rows[i][0], i % 3 == 0 ? QStringLiteral("1") : QStringLiteral("0")) << i;

    EXPECT_EQ(mdbSchema(path, QStringLiteral("Breit")).count(QStringLiteral("Spalte_mit_")), 120);
    const auto t = mdbExport(path, QStringLiteral("Breit"));
    ASSERT_EQ(t.rows.size(), 3u);
    ASSERT_EQ(t.header.size(), 120);
    EXPECT_EQ(t.header[119], wide[119].name);
    EXPECT_EQ(t.rows[2][119], QStringLiteral("2119"));
    EXPECT_EQ(t.rows[1][117], QStringLiteral("r1c117"));
}

TEST_F(JetWriterTest, FileAppearsOnlyWhenFinished) {
    const QString path = file(QStringLiteral("ziel.mdb"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("alt");
    }
    {
        JetWriter w(path);
        w.addTable(QStringLiteral("T"), {{"A", ColumnType::LongInteger}}).setInt(0, 1).addRow();
        EXPECT_EQ(readAll(path), QByteArray("alt"));
    } // abandoned
    EXPECT_EQ(readAll(path), QByteArray("alt"));
    try {
        JetWriter w(path);
        w.addTable(QStringLiteral("T"), {{"A", ColumnType::Text, 3}}).setText(0, u"viel zu lang");
        ADD_FAILURE() << "no error for an overlong text";
    } catch (const DbError&) {
    }
    EXPECT_EQ(readAll(path), QByteArray("alt"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("ziel.mdb")});

    JetWriter w(path);
    JetTableWriter& t = w.addTable(QStringLiteral("T"), {{"A", ColumnType::LongInteger}});
    t.setInt(0, 1).addRow();
    w.finish();
    EXPECT_THROW(t.addRow(), DbError);
    EXPECT_EQ(readAll(path).mid(4, 15), QByteArray("Standard Jet DB"));
    EXPECT_EQ(mdbExport(path, QStringLiteral("T")).rows.size(), 1u);
    EXPECT_THROW(w.finish(), DbError);
    EXPECT_THROW(w.addTable(QStringLiteral("U"), {{"A", ColumnType::Byte}}), DbError);

    try {
        JetWriter nowhere(file(QStringLiteral("fehlt/ziel.mdb")));
        ADD_FAILURE() << "no error for a missing folder";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ziel.mdb"))) << e.what();
    }
}

TEST_F(JetWriterTest, SameInputGivesTheSameBytes) {
    auto make = [&](const QString& name) {
        const QString path = file(name);
        JetWriter w(path, fixedDate());
        JetTableWriter& t = w.addTable(QStringLiteral("T"), kAllTypes);
        for (const ContentCase& c : contentCases())
            t.addRow(c.values);
        w.finish();
        return readAll(path);
    };
    const QByteArray a = make(QStringLiteral("a.mdb"));
    EXPECT_EQ(a, make(QStringLiteral("b.mdb")));
    // The creation date sits in the encoded header block, the catalog rows carry it as well.
    const QByteArray header = a.left(4096);
    EXPECT_EQ(header.mid(0x14, 1), QByteArray(1, '\x01'));
}

TEST(JetWriterErrors, NameTheTableAndColumn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    JetWriter w(QDir(dir.path()).filePath(QStringLiteral("fehler.mdb")));
    JetTableWriter& t = w.addTable(QStringLiteral("Ergebnis"), {{"Fahrer", ColumnType::Text, 5},
                                                                {"Platz", ColumnType::Byte},
                                                                {"Runden", ColumnType::Integer},
                                                                {"RennenID", ColumnType::LongInteger},
                                                                {"Zeit", ColumnType::Double},
                                                                {"Memo", ColumnType::Memo}});
    struct Case {
        const char* what;
        std::function<void()> action;
        const char* mentions;
    };
    const Case cases[] = {
        {"overlong text", [&] { t.setText(0, u"Jörg Müller"); }, "Fahrer"},
        {"byte out of range", [&] { t.setInt(1, 256); }, "Platz"},
        {"negative byte", [&] { t.setInt(1, -1); }, "Platz"},
        {"integer out of range", [&] { t.setInt(2, 40000); }, "Runden"},
        {"long out of range", [&] { t.setInt(3, 1LL << 31); }, "RennenID"},
        {"fraction into a whole number", [&] { t.setReal(2, 1.5); }, "Runden"},
        {"text into a number", [&] { t.setText(3, u" 17"); }, "RennenID"},
        {"number into a text", [&] { t.setReal(0, 17); }, "Fahrer"},
        {"no such column", [&] { t.setInt(6, 1); }, "Ergebnis"},
        {"no such column name", [&] { (void)t.column(u"Auto"); }, "Auto"},
        {"too few values", [&] { t.addRow(std::vector<Value>{Value::int32(1)}); }, "Ergebnis"},
        {"memo beyond a page", [&] { t.setText(5, QString(3000, u'€')); }, "Memo"},
        {"duplicate table",
         [&] {
             w.addTable(QStringLiteral("ergebnis"), {{"A", ColumnType::Byte}});
         },
         "ergebnis"},
        {"system table name",
         [&] {
             w.addTable(QStringLiteral("MSysObjects"), {{"A", ColumnType::Byte}});
         },
         "MSysObjects"},
        {"duplicate column",
         [&] {
             w.addTable(QStringLiteral("X"), {{"A", ColumnType::Byte}, {"a", ColumnType::Byte}});
         },
         "a"},
        {"text length 0",
         [&] {
             w.addTable(QStringLiteral("Y"), {{"T", ColumnType::Text, 0}});
         },
         "T"},
        {"text length 256",
         [&] {
             w.addTable(QStringLiteral("Y"), {{"T", ColumnType::Text, 256}});
         },
         "T"},
        {"decimal column",
         [&] {
             w.addTable(QStringLiteral("Y"), {{"D", ColumnType::Decimal}});
         },
         "D"},
        {"no columns", [&] { w.addTable(QStringLiteral("Y"), {}); }, "Y"},
    };
    for (const Case& c : cases) {
        try {
            c.action();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mentions))) << c.what << ": " << e.what();
        }
    }
}

} // namespace
