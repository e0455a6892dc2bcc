// A table far larger than the corpus holds, on a page-map usage map (type 1), read in order.

#include "db/database.h"
#include "support/corpus.h"
#include "support/grown_table.h"
#include "support/mdb_tools.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korax;
using namespace korax::db;

TEST(LargeTable, PageMapOverManyPagesReadsEveryRowInOrder) {
    const QString source = test::corpusFile(QStringLiteral("jackcess-compIndexTestV2000.mdb"));
    std::uint32_t tdef = 0;
    {
        Database db(source);
        tdef = db.table(u"Table1")->tdefPage;
    }
    const test::GrownTable grown = test::growTable(source, QStringLiteral("Table1"), tdef, 150000);
    ASSERT_GE(grown.rows, 150000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grown.mdb"));
    test::writeFileBytes(path, grown.image);

    Database original(source);
    Database db(path);
    const auto a = original.snapshot(u"Table1");
    const auto b = db.snapshot(u"Table1");
    ASSERT_EQ(b->rowCount(), grown.rows);
    const int columns = int(b->def().columns.size());
    for (qsizetype r = 0; r < b->rowCount(); r += 97)
        for (int c = 0; c < columns; ++c)
            ASSERT_EQ(b->value(r, c), a->value(r % grown.rowsPerCopy, c)) << r;
    EXPECT_EQ(b->value(b->rowCount() - 1, 0), a->value(a->rowCount() - 1, 0));
    EXPECT_EQ(db.snapshot(u"Table1").get(), b.get());

    // mdbtools reads the grown file the same way: the page map is well-formed.
    if (test::mdbToolsAvailable()) {
        const QByteArray csv = test::mdbTool(QStringLiteral("mdb-export"), {path, QStringLiteral("Table1")});
        EXPECT_EQ(csv.count('\n'), grown.rows + 1);
    }
}
