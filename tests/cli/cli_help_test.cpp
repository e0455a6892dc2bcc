// Every command of korax2web-cli answers --help and -h with its own options and an example,
// and a bad option or a database that is no file in German: the option parser's own English
// never reaches the user. A folder, a pipe or a device given as the database is named as what
// it is, and a pipe is not waited on.

#include "support/cli_run.h"
#include "support/qstring_printer.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using korax::test::CliRun;
using korax::test::runCli;

namespace {

// Each command with an option of its own that its help must list.
const std::vector<std::pair<const char*, const char*>> kCommands = {
    {"demo", "ORDNER"},   {"dump", "TABELLE"},   {"quali", "--zeit"},  {"races", "--help"},
    {"report", "--race"}, {"serve", "--listen"}, {"show", "--race"},   {"simulate", "--lanes"},
    {"site", "--out"},    {"srt", "--out"},      {"tables", "--help"},
};

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid() && settings.isValid()); }
    CliRun run(const QStringList& args, int timeoutMs = 120000) {
        return runCli(args, dir.path(), settings.path(), QStringLiteral("C"), timeoutMs);
    }
    QTemporaryDir dir, settings;
};

TEST_F(CommandLine, EveryCommandHelpsInGermanAndRefusesABadOptionInGerman) {
    for (const auto& [command, option] : kCommands) {
        for (const char* help : {"--help", "-h"}) {
            const CliRun r = run({QStringLiteral("--db"), dir.filePath(QStringLiteral("fehlt.mdb")),
                                  QLatin1String(command), QLatin1String(help)});
            EXPECT_EQ(r.exitCode, 0) << command << ' ' << help << ": " << r.err.toStdString();
            EXPECT_TRUE(r.out.startsWith(QStringLiteral("Aufruf: korax2web-cli [--db DATEI] ") +
                                         QLatin1String(command)))
                << r.out.toStdString();
            EXPECT_TRUE(r.out.contains(QLatin1String(option))) << r.out.toStdString();
            EXPECT_TRUE(r.out.contains(QStringLiteral("\nBeispiel:\n  korax2web-cli ")))
                << r.out.toStdString();
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        }
        const CliRun bad = run({QLatin1String(command), QStringLiteral("--bogus")});
        EXPECT_EQ(bad.exitCode, 2) << command;
        EXPECT_TRUE(bad.out.isEmpty()) << bad.out.toStdString();
        EXPECT_EQ(bad.err, QStringLiteral("Unbekannte Option: --bogus\nHilfe: korax2web-cli %1 --help\n")
                               .arg(QLatin1String(command)));
    }
    for (const char* help : {"--help", "-h"}) {
        const CliRun r = run({QLatin1String(help)});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Aufruf: korax2web-cli [--db DATEI] BEFEHL")))
            << r.out.toStdString();
    }
    // Nothing was made: no demo folder, no file.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    const CliRun missing = run({QStringLiteral("report"), QStringLiteral("--race")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err,
              QStringLiteral("Nach „--race“ fehlt ein Wert.\nHilfe: korax2web-cli report --help\n"));
}

TEST_F(CommandLine, ADatabaseThatIsNoFileIsNamedAsWhatItIs) {
#if defined(Q_OS_WIN)
    GTEST_SKIP() << "pipes and devices as files are POSIX's";
#else
    const QString fifo = dir.filePath(QStringLiteral("pipe.mdb"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        const char* kind;
    } cases[] = {
        {dir.path(), "ein Ordner"}, {fifo, "eine Pipe (FIFO)"}, {QStringLiteral("/dev/zero"), "ein Gerät"}};
    for (const auto& c : cases) {
        // Through the check of the commands that take the window's database, and through the
        // database's own open (tables and dump open it directly).
        for (const char* command : {"races", "tables"}) {
            const CliRun r = run({QStringLiteral("--db"), c.path, QLatin1String(command)}, 20000);
            EXPECT_EQ(r.exitCode, 1) << command << ' ' << c.path.toStdString();
            EXPECT_TRUE(
                r.err.contains(QStringLiteral("ist keine Datei, sondern %1.").arg(QString::fromUtf8(c.kind))))
                << r.err.toStdString();
        }
    }
#endif
}

} // namespace
