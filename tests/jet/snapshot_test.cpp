// Snapshots read the file as it is now, cheaply: unchanged pages are not decoded again and an
// unchanged table comes back as the very same object.

#include "base/db_error.h"
#include "db/database.h"
#include "jet/jet_table.h"
#include "jetwrite/jet_writer.h"
#include "support/corpus.h"
#include "support/jet_image.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace korax;
using namespace korax::base;
using namespace korax::jet;
using namespace korax::db;
using namespace korax::jetwrite;

namespace {

// Checks what Database::snapshot returns while the file beneath it stays the same, changes or
// breaks. The fixture gives each test a writable copy, which patchLong alters in place and other
// code replaces as a whole; later snapshots are then compared with earlier ones by object
// identity, row bytes and stored digest. Two tests outside the fixture compare an encoded copy
// with its plain original and read back a file made by JetWriter.
constexpr const char* kFile = "jackcess-compIndexTestV2000.mdb"; // Table1: 512 rows, CD_AGENTE long first

class Snapshots : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.filePath(QStringLiteral("race.mdb"));
        ASSERT_TRUE(QFile::copy(test::corpusFile(QString::fromLatin1(kFile)), path));
        // QFile::copy takes over the permissions of the source, so a read-only corpus file would
        // give a copy that patchLong could not open for writing.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    // Writes a long into the file at the given row's fixed column, as the race program would.
    void patchLong(const JetTableSnapshot& s, qsizetype row, int column, std::int32_t v) {
        const auto loc = s.rowLocation(row);
        const ColumnDef& c = s.def().columns[column];
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The 2 skips the column count at the start of a Jet 4 row, and 4096 is the Jet 4 page
        // size, so this works for kFile but not for a Jet 3 file. Page 3, row start 4000 and fixed
        // offset 0 give 12288 + 4000 + 2 = 16290.
        ASSERT_TRUE(f.seek(qint64(loc.page) * 4096 + loc.start + 2 + c.fixedOffset));
        QByteArray b(4, '\0');
        test::putU32(b, 0, std::uint32_t(v));
        // The file is closed when f goes out of scope, so the new bytes are written out before the
        // test takes its next snapshot.
        ASSERT_EQ(f.write(b), 4);
    }
    QTemporaryDir dir;
    QString path;
};

// Gives access to row locations and raw bytes, which the tests need beyond plain values. The
// result is null if the snapshot is of another kind.
std::shared_ptr<const JetTableSnapshot> jet(std::shared_ptr<const TableData> d) {
    return std::dynamic_pointer_cast<const JetTableSnapshot>(std::move(d));
}

TEST_F(Snapshots, UnchangedTableIsTheSameObject) {
    Database db(path);
    const auto first = db.snapshot(u"Table1");
    // The other spelling is deliberate: both must lead to the same kept snapshot.
    const auto second = db.snapshot(u"table1");
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->rowCount(), 512);
}

TEST_F(Snapshots, ChangedPageIsReadAgainOthersShared) {
    Database db(path);
    const auto before = jet(db.snapshot(u"Table1"));
    ASSERT_TRUE(before);
    const int col = before->def().columnIndex(u"CD_AGENTE");
    const Value old = before->value(0, col);
    // Noted before patching, to tell rows on the changed page from those on other pages in the
    // loop below.
    const std::uint32_t changedPage = before->rowLocation(0).page;
    patchLong(*before, 0, col, 123456789);

    const auto after = jet(db.snapshot(u"Table1"));
    ASSERT_NE(before.get(), after.get());
    EXPECT_EQ(after->value(0, col), Value::int32(123456789));
    EXPECT_EQ(before->value(0, col), old) << "a snapshot never changes";
    ASSERT_EQ(after->rowCount(), before->rowCount());
    int unchanged = 0;
    for (qsizetype r = 0; r < after->rowCount(); ++r) {
        const ByteView a = after->rowBytes(r);
        const ByteView b = before->rowBytes(r);
        // The sizes are compared first so that memcmp never runs past the end of the shorter row.
        const bool same = a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
        // Only the patched row differs; every row stays where it was.
        EXPECT_EQ(same, r != 0) << r;
        EXPECT_EQ(after->rowLocation(r).page, before->rowLocation(r).page);
        unchanged += after->rowLocation(r).page != changedPage;
        if (r > 0) {
            EXPECT_EQ(after->value(r, col), before->value(r, col));
        }
    }
    // Makes sure that the table really reaches beyond the patched page; otherwise the loop would
    // have shown nothing about the other pages.
    EXPECT_GT(unchanged, 0);
    // The new snapshot has taken the place of the old one and is itself returned while nothing
    // changes further.
    EXPECT_EQ(db.snapshot(u"Table1").get(), after.get());
}

// A later run (a database opened anew) tells an unchanged table by the digest of its stored
// bytes alone; a value written in place changes it, and writing the old value back gives the
// old digest again. A snapshot of some rows only has none.
TEST_F(Snapshots, StoredDigestFollowsTheBytesTheRowsCameFrom) {
    // Opens a new Database on each call, so the digest cannot come from a snapshot that an earlier
    // instance kept.
    const auto digestNow = [&] { return Database(path).snapshot(u"Table1")->storedDigest(); };
    const std::optional<PageDigest> first = digestNow();
    ASSERT_TRUE(first);
    EXPECT_EQ(digestNow(), first);

    Database db(path);
    const auto before = jet(db.snapshot(u"Table1"));
    const int col = before->def().columnIndex(u"CD_AGENTE");
    // Going through a double loses nothing, as it holds every 32-bit integer exactly.
    const std::int32_t old = std::int32_t(before->value(7, col).toDouble());
    patchLong(*before, 7, col, old + 1);
    const std::optional<PageDigest> changed = digestNow();
    ASSERT_TRUE(changed);
    EXPECT_NE(changed, first);
    patchLong(*before, 7, col, old);
    EXPECT_EQ(digestNow(), first);

    const ReadScope scope(db, ReadScope::Reading::AsAsked);
    // Row 7 has its old value back by now, so the filter matches at least that row.
    const Filter some{QStringLiteral("CD_AGENTE"), Filter::Op::Equal, Value::int32(old)};
    EXPECT_FALSE(db.snapshot(u"Table1", &some)->storedDigest());
}

TEST_F(Snapshots, FileChangingUnderAnOpenDatabase) {
    Database db(path);
    const auto before = db.snapshot(u"Table1");
    const Value first = before->value(0, 0);
    const QByteArray original = test::readFileBytes(path);
    // The page holding row 0 is both cut in half and overwritten below, so the damage hits the
    // very row whose value is checked.
    const std::uint32_t page = jet(before)->rowLocation(0).page;

    const struct {
        const char* what;
        QByteArray image;
    } states[] = {
        {"shrunk to its first pages", original.left(5 * 4096)},
        {"shrunk to half a page", original.left(4096 * qsizetype(page) + 2048)},
        {"a data page overwritten",
         [&] {
             QByteArray b = original;
             // A fixed pattern that starts 7, 138, 13. As 131 is odd, it runs through all 256 byte
             // values before repeating.
             for (qsizetype i = 0; i < 4096; ++i)
                 b[qsizetype(page) * 4096 + i] = char((i * 131 + 7) & 0xFF);
             return b;
         }()},
        {"back as it was", original},
    };
    // All states pass through the same open Database, and the intact image comes last, so the
    // checks after the loop show that it recovers from the broken ones.
    for (const auto& st : states) {
        SCOPED_TRACE(st.what);
        test::writeFileBytes(path, st.image);
        try {
            const auto now = db.snapshot(u"Table1");
            for (qsizetype r = 0; r < now->rowCount(); ++r)
                for (int c = 0; c < int(now->def().columns.size()); ++c)
                    (void)now->value(r, c);
        } catch (const DbError& e) {
            // A snapshot may succeed or fail here, but a failure must be a DbError that names the
            // table.
            EXPECT_TRUE(e.message().contains(QStringLiteral("Table1"))) << e.message().toStdString();
        }
        // What was read before stays as it was read.
        EXPECT_EQ(before->value(0, 0), first);
    }
    // Nothing of the failed attempts may linger: the restored file has to give the same row count
    // and first value as at the start.
    const auto again = db.snapshot(u"Table1");
    EXPECT_EQ(again->rowCount(), before->rowCount());
    EXPECT_EQ(again->value(0, 0), first);
}

TEST_F(Snapshots, RawAccessorsAgreeWithValues) {
    Database db(path);
    const auto s = jet(db.snapshot(u"Table1"));
    const int col = s->def().columnIndex(u"CD_AGENTE");
    const int text = s->def().columnIndex(u"RS_AGENTE");
    for (qsizetype r = 0; r < s->rowCount(); ++r) {
        const Value v = s->value(r, col);
        double d = 0;
        // number() returns false for a null and leaves the answer in d otherwise, so its result
        // has to be the opposite of isNull().
        ASSERT_EQ(s->number(r, col, d), !v.isNull());
        if (!v.isNull()) {
            EXPECT_EQ(d, v.toDouble());
            EXPECT_EQ(s->int32(r, col), v.integer());
            EXPECT_EQ(s->fixedBytes(r, col).size(), 4u);
        }
        // A text column has neither a number nor fixed bytes, and the accessors say so with false
        // and an empty view instead of throwing.
        EXPECT_FALSE(s->number(r, text, d));
        EXPECT_TRUE(s->fixedBytes(r, text).empty());
        EXPECT_EQ(s->isNull(r, text), s->value(r, text).isNull());
    }
    // Rows just before the first and just after the last, and a column that does not exist, read
    // as null.
    EXPECT_TRUE(s->value(-1, col).isNull());
    EXPECT_TRUE(s->value(s->rowCount(), col).isNull());
    EXPECT_TRUE(s->isNull(0, 99));
}

TEST_F(Snapshots, NamesWithoutRegardToCaseAndMissingTables) {
    Database db(path);
    ASSERT_NE(db.table(u"TABLE1"), nullptr);
    EXPECT_EQ(db.table(u"TABLE1")->columnIndex(u"cd_agente"), 0);
    EXPECT_EQ(db.table(u"Zeittab"), nullptr);
    // table() answers an unknown name with a null pointer, while snapshot() throws an error that
    // quotes the name.
    try {
        db.snapshot(u"Zeittab");
        ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("„Zeittab“"))) << e.message().toStdString();
    }
}

TEST(EncodedDatabase, ReadsLikeThePlainFile) {
    QTemporaryDir dir;
    for (const char* name :
         {"jackcess-testV2000.mdb", "jackcess-test2V1997.mdb", "jackcess-overflowTestV1997.mdb"}) {
        SCOPED_TRACE(name);
        const QString plain = test::corpusFile(QString::fromLatin1(name));
        const QString encoded = dir.filePath(QStringLiteral("encoded.mdb"));
        // The key is applied to bytes in memory and the result goes into the temporary directory,
        // so the corpus file is left alone.
        test::writeFileBytes(encoded, test::withDatabaseKey(test::readFileBytes(plain), 0x5A17C0DEu));
        Database a(plain);
        // Both databases go at the end of each round, before encoded.mdb is written anew for the
        // next file.
        Database b(encoded);
        ASSERT_EQ(a.tableNames(), b.tableNames());
        for (const QString& t : a.tableNames()) {
            const auto x = a.snapshot(t);
            const auto y = b.snapshot(t);
            ASSERT_EQ(x->rowCount(), y->rowCount()) << t.toStdString();
            for (qsizetype r = 0; r < x->rowCount(); ++r)
                for (int c = 0; c < int(x->def().columns.size()); ++c)
                    ASSERT_EQ(x->value(r, c), y->value(r, c)) << t.toStdString() << " " << r << " " << c;
        }
    }
}

} // namespace

// Two tables that grew together, so that the laps' pages have the stints' between them: a
// later snapshot reads each run of pages, foreign ones included, into its buffer for comparing.
TEST(InterleavedTables, ALaterSnapshotReadsRunsWithForeignPagesWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grown.mdb"));
    {
        // The block ends the writer's life before the file is opened for reading.
        JetWriter writer(path);
        auto& laps = writer.addTable(QStringLiteral("Laps"), {{QStringLiteral("N"), ColumnType::LongInteger},
                                                              {QStringLiteral("T"), ColumnType::Double}});
        auto& stints =
            writer.addTable(QStringLiteral("Stints"), {{QStringLiteral("N"), ColumnType::LongInteger},
                                                       {QStringLiteral("D"), ColumnType::Text, 200}});
        for (int i = 0; i < 60000; ++i) {
            // Eighths are exact in binary, so the stored doubles carry no rounding.
            laps.addRow({Value::int32(i), Value::real(i / 8.0)});
            // Every 400th lap adds a long stint row, 150 in all, so Stints keeps needing new pages
            // while Laps is still growing.
            if (i % 400 == 0)
                stints.addRow({Value::int32(i), Value::text(QString(180, QLatin1Char('x')))});
        }
        writer.finish();
    }
    Database db(path);
    const auto first = db.snapshot(u"Laps");
    const auto again = db.snapshot(u"Laps");
    // Compares the shared pointers, so the second snapshot must be the same object and not just an
    // equal one.
    EXPECT_EQ(again, first);
    ASSERT_EQ(first->rowCount(), 60000);
    EXPECT_EQ(first->value(59999, 0).integer(), 59999);
}
