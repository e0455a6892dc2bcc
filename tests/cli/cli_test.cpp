// korax2web-cli tables and dump, end to end as a user runs them.

#include "db/database.h"
#include "support/cli_run.h"
#include "support/corpus.h"
#include "support/csv_reader.h"
#include "text/csv_format.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korax;

namespace {

// The build passes in the program's path; the failure cases use it as a file that exists but is no
// Access database.
const QString kCli = QStringLiteral(KORAX_CLI_PATH);

using test::CliRun;

// Each call gets a fresh settings folder that is deleted on return, so no database stored by an
// earlier run can stand in for a missing --db.
CliRun cli(const QStringList& args) {
    const QTemporaryDir settings;
    return test::runCli(args, QDir::currentPath(), settings.path());
}

// Jet 3: four tables; Table1 holds a date column G.
const QString kAccess97 = test::corpusFile(QStringLiteral("jackcess-testV1997.mdb"));

TEST(CliTables, OneUserTableALine) {
    const CliRun r = cli({QStringLiteral("--db"), kAccess97, QStringLiteral("tables")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Comparing with the library's own list shows that the command drops and reorders nothing; the
    // literal list after it catches a fault that both would share.
    db::Database db(kAccess97);
    EXPECT_EQ(r.out, db.tableNames().join(QLatin1Char('\n')) + QLatin1Char('\n'));
    EXPECT_EQ(r.out, QStringLiteral("Table1\nTable2\nTable3\nTable4\n"));
}

// A table name outside ASCII in a Jet 3 file, printed as UTF-8.
TEST(CliTables, NamesOutsideAsciiInUtf8) {
    const QString nwind = test::extraCorpusFile(QStringLiteral("mdbtestdata-nwind.mdb"));
    if (nwind.isEmpty())
        GTEST_SKIP() << test::extraCorpusMissing(QStringLiteral("mdbtestdata-nwind.mdb"));
    const CliRun r = cli({QStringLiteral("--db"), nwind, QStringLiteral("tables")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    db::Database db(nwind);
    EXPECT_EQ(r.out, db.tableNames().join(QLatin1Char('\n')) + QLatin1Char('\n'));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Umsätze\n")));
}

// The table is asked for as table1 though the file calls it Table1: the name is matched without
// regard to case.
TEST(CliDump, CsvOfEveryRow) {
    const CliRun r =
        cli({QStringLiteral("--db"), kAccess97, QStringLiteral("dump"), QStringLiteral("table1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // LF line ends (texts in quotes may hold their own CR LF).
    EXPECT_FALSE(r.out.section(QLatin1Char('\n'), 0, 0).contains(QLatin1Char('\r')));
    EXPECT_TRUE(r.out.endsWith(QLatin1Char('\n')));
    const auto records = test::parseCsv(r.out);
    db::Database db(kAccess97);
    const auto data = db.snapshot(u"Table1");
    // The header makes one record more than there are rows, so record 1 belongs to row 0 in the
    // date comparison below.
    ASSERT_EQ(records.size(), data->rowCount() + 1);
    EXPECT_EQ(records.front().front(), QStringLiteral("A"));
    const int date = data->def().columnIndex(u"G");
    EXPECT_EQ(records[1][date], text::dateTimeText(data->value(0, date).real()));
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("A,B,C,D,E,F,G,H,I\n")));
    // The leading line break ties the match to the start of a row. Texts are quoted, numbers and
    // dates are not, and 444.555 has a decimal point.
    EXPECT_TRUE(r.out.contains(
        QStringLiteral("\n\"abcdefg\",\"hijklmnop\",2,222,333333333,444.555,1974-09-21 00:00:00,")))
        << r.out.left(300).toStdString();
}

TEST(CliFailures, GermanMessageAndExitCode) {
    // Only dump without a table name counts as a wrong command line and gives 2; the other cases
    // give 1, a missing --db among them.
    const struct {
        QStringList args;
        int code;
        const char* message;
    } cases[] = {
        {{QStringLiteral("tables")}, 1, "--db"},
        {{QStringLiteral("dump"), QStringLiteral("Orders")}, 1, "--db"},
        {{QStringLiteral("--db"), kAccess97, QStringLiteral("dump"), QStringLiteral("Zeittab")},
         1,
         "„Zeittab“"},
        {{QStringLiteral("--db"), kAccess97, QStringLiteral("dump")}, 2, "dump TABELLE"},
        {{QStringLiteral("--db"), QStringLiteral("/nonexistent/trakondatv1.mdb"), QStringLiteral("tables")},
         1,
         "nicht gefunden"},
        {{QStringLiteral("--db"), kCli, QStringLiteral("tables")}, 1, "keine Access-Datenbank"},
    };
    for (const auto& c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        // Decoded as UTF-8 because the quotation marks around Zeittab lie outside ASCII.
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
}

} // namespace
