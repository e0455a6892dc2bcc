// Our reader against mdbtools on every user table of every Access-written file in the corpus.

#include "db/database.h"
#include "support/corpus.h"
#include "support/mdb_compare.h"
#include "support/mdb_tools.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <set>

using namespace korax;
using namespace korax::db;

namespace {

// Tables whose rows mdbtools prints in another order, for a reason of its own: Access moved
// rows to another page (an overflow pointer stays in the row's place), and mdbtools reads the
// moved bytes where they lie instead of through the pointer. Rows are compared as a multiset.
const std::set<std::pair<QString, QString>> kOrderExceptions = {
    {QStringLiteral("jackcess-overflowTestV2000.mdb"), QStringLiteral("Table1")},
};

// Every user table of every file, and the file's bytes unchanged by reading.
test::MdbCompareStats compareFiles(const QStringList& files) {
    test::MdbCompareStats stats;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray before = test::sha256Of(file);
        {
            Database db(file);
            // The same user tables as mdb-tables lists (its order follows the pages, ours the
            // catalog's rows, which differ where Access moved catalog rows).
            QStringList theirs =
                QString::fromUtf8(test::mdbTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), file}))
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QStringList ours = db.tableNames();
            theirs.sort();
            ours.sort();
            EXPECT_EQ(ours, theirs);
            for (const QString& table : db.tableNames())
                test::compareWithMdbExport(db, table, stats,
                                           kOrderExceptions.count({QFileInfo(file).fileName(), table}) > 0);
        }
        EXPECT_EQ(test::sha256Of(file), before) << "reading changed the file";
    }
    std::printf("[ differential ] %d tables, %lld rows, %lld values equal; %lld dates outside 1900..9998 not "
                "compared; %lld texts compared in mdbtools' \"?\" form\n",
                stats.tables, static_cast<long long>(stats.rows), static_cast<long long>(stats.values),
                static_cast<long long>(stats.datesSkipped), static_cast<long long>(stats.textsNormalised));
    return stats;
}

} // namespace

TEST(Differential, EveryCorpusTableEqualsMdbExport) {
    if (!test::mdbToolsAvailable())
        GTEST_SKIP() << "mdbtools are not installed";
    const QStringList files = test::corpusFiles();
    ASSERT_GE(files.size(), 26) << "corpus missing at " << test::corpusDir().toStdString();
    EXPECT_GT(compareFiles(files).rows, 2500);
}

TEST(Differential, EveryExtraCorpusTableEqualsMdbExport) {
    if (!test::mdbToolsAvailable())
        GTEST_SKIP() << "mdbtools are not installed";
    const QStringList files = test::extraCorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << test::extraCorpusMissing(QStringLiteral("further .mdb files"));
    EXPECT_GT(compareFiles(files).rows, 0);
}
