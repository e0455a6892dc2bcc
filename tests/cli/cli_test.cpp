// korax2web-cli tables and dump, end to end as a user runs them.

#include "cli/csv_format.h"
#include "db/database.h"
#include "support/cli_run.h"
#include "support/corpus.h"
#include "support/csv_reader.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korax;

namespace {

const QString kCli = QStringLiteral(KORAX_CLI_PATH);

using test::CliRun;

CliRun cli(const QStringList& args) {
    const QTemporaryDir settings;
    return test::runCli(args, QDir::currentPath(), settings.path());
}

const QString kNwind = test::corpusFile(QStringLiteral("mdbtestdata-nwind.mdb"));

TEST(CliTables, OneUserTableALine) {
    const CliRun r = cli({QStringLiteral("--db"), kNwind, QStringLiteral("tables")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    db::Database db(kNwind);
    EXPECT_EQ(r.out, db.tableNames().join(QLatin1Char('\n')) + QLatin1Char('\n'));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Umsätze\n")));
}

TEST(CliDump, CsvOfEveryRow) {
    const CliRun r = cli({QStringLiteral("--db"), kNwind, QStringLiteral("dump"), QStringLiteral("orders")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // LF line ends (texts in quotes may hold their own CR LF).
    EXPECT_FALSE(r.out.section(QLatin1Char('\n'), 0, 0).contains(QLatin1Char('\r')));
    EXPECT_TRUE(r.out.endsWith(QLatin1Char('\n')));
    const auto records = test::parseCsv(r.out);
    db::Database db(kNwind);
    const auto data = db.snapshot(u"Orders");
    ASSERT_EQ(records.size(), data->rowCount() + 1);
    EXPECT_EQ(records.front().front(), QStringLiteral("OrderID"));
    const int date = data->def().columnIndex(u"OrderDate");
    EXPECT_EQ(records[1][date], db::dateTimeText(data->value(0, date).real()));
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("OrderID,CustomerID,")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("\n10248,\"VINET\",5,1994-08-04 00:00:00,")))
        << r.out.left(300).toStdString();
}

TEST(CliFailures, GermanMessageAndExitCode) {
    const struct {
        QStringList args;
        int code;
        const char* message;
    } cases[] = {
        {{QStringLiteral("tables")}, 1, "--db"},
        {{QStringLiteral("dump"), QStringLiteral("Orders")}, 1, "--db"},
        {{QStringLiteral("--db"), kNwind, QStringLiteral("dump"), QStringLiteral("Zeittab")}, 1, "„Zeittab“"},
        {{QStringLiteral("--db"), kNwind, QStringLiteral("dump")}, 2, "dump TABELLE"},
        {{QStringLiteral("--db"), QStringLiteral("/nonexistent/trakondatv1.mdb"), QStringLiteral("tables")},
         1,
         "nicht gefunden"},
        {{QStringLiteral("--db"), kCli, QStringLiteral("tables")}, 1, "keine Access-Datenbank"},
    };
    for (const auto& c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
}

} // namespace
