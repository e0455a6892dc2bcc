/*
 * Runs the command line program on small generated databases and compares its exit code, standard
 * output and standard error with exact expectations. The parameterised tests build their database
 * from the test parameter, then check the race list and the printout of one race. The error test
 * runs a table of bad calls in a folder that holds no database. Each test has its own settings
 * folder, so stored settings cannot leak between tests.
 */
#include "support/cli_run.h"
#include "support/race_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using korax::test::RaceFixture;
using korax::test::runCli;

namespace {

// Only race 18, the later one, gets a result, a stint and a lap. Race 17 stays bare, so a test can
// tell which race was printed and what empty sections look like.
QString fixtureDatabase(RaceFixture& f) {
    f.race(17, "Club Cup", "24.12.2018", "14:30");
    f.race(18, "Nachtrennen", "25.12.2018", "20:00");
    f.result(18, "Anna", 1, 25, 251.3).set("Auto", "Kadett");
    f.stint(18, 1, 1, 1, "Anna");
    f.lap(18, 1, 1, 1, 1, 5.1);
    return f.write();
}

class BrowserCli : public ::testing::TestWithParam<int> {
protected:
    QTemporaryDir settings;
};

} // namespace

TEST_P(BrowserCli, RacesListsEntriesWithTheirIds) {
    RaceFixture f(GetParam());
    const QString db = fixtureDatabase(f);
    const auto r = runCli({"--db", db, "races"}, f.folder(), settings.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "2018.12.24 - 14:30  - Club Cup\t17\n2018.12.25 - 20:00  - Nachtrennen\t18\n");
}

TEST_P(BrowserCli, ShowPrintsTheNewestRaceWithTheStoredLaneCountOverridden) {
    RaceFixture f(GetParam());
    fixtureDatabase(f);
    // Without --db: the window's database in the current folder, whatever the case of its name.
    QFile::rename(f.folder() + "/trakondatv1.mdb", f.folder() + "/TrakonDatV1.mdb");
    // The second argument is the folder the program starts in, which is how it finds the database
    // without a path. The German locale is why 251.3 is expected as "251,3" and 5.1 as "05,100".
    const auto r = runCli({"show", "--set", "Spuren=1"}, f.folder(), settings.path(), "de_DE.UTF-8");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n');
    EXPECT_EQ(lines.front(), "[RennInfo]");
    EXPECT_TRUE(lines.contains("Name\t- Nachtrennen"));
    EXPECT_TRUE(lines.contains("RStart\t2018.12.25 20:00"));
    EXPECT_TRUE(lines.contains("RennID\t18"));
    EXPECT_TRUE(lines.contains("1\t- Anna\t- Kadett\t- 25,\t- 251,3\t- ,\t- ,\t,\t1\t0\t0"))
        << r.out.toStdString();
    const auto top = lines.indexOf("[Top10]");
    // indexOf gives -1 for a missing heading, and mid(0) would then compare the whole output, so
    // the test stops here first.
    ASSERT_GT(top, 0);
    // The closing empty string comes from splitting after the final newline, so this also proves
    // that nothing follows the lap table.
    EXPECT_EQ(lines.mid(top + 1),
              QStringList({"Lauf Spur Runde Zeit    Fahrer", "01   01   001   05,100  Anna", ""}));
    // --set is for this run only.
    EXPECT_TRUE(QDir(settings.path()).entryList(QDir::Files).isEmpty());
}

TEST_P(BrowserCli, ShowOfAGivenRace) {
    RaceFixture f(GetParam());
    const QString db = fixtureDatabase(f);
    const auto r = runCli({"--db", db, "show", "--race", "17"}, f.folder(), settings.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("RennName\tClub Cup\n"));
    // Race 17 has no results, so the two headings must follow each other directly.
    EXPECT_TRUE(r.out.contains("[Ergebnis]\n[Top10]\n"));
}

INSTANTIATE_TEST_SUITE_P(Schema, BrowserCli, ::testing::Values(1, 2));

TEST(BrowserCliErrors, ClearMessagesAndExitCodes) {
    RaceFixture f(2);
    const QString db = fixtureDatabase(f);
    QTemporaryDir settings;
    QTemporaryDir empty;
    QFile junk(empty.path() + "/junk.mdb");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, 'x'));
    // Closing flushes the bytes to disk before the program opens the file.
    junk.close();
    struct Case {
        QStringList args;
        // Well-formed arguments that lead to no data end in 1, unusable arguments in 2: race "99"
        // is a number without a race, "x" is no number.
        int exitCode;
        const char* message;
    } cases[] = {
        {{"races"}, 1, "nicht gefunden"},
        {{"--db", junk.fileName(), "races"}, 1, "junk.mdb"},
        {{"--db", db, "show", "--race", "99"}, 1, "Kein Rennen mit der ID 99"},
        {{"--db", db, "show", "--race", "x"}, 2, "Renn-ID"},
        {{"--db", db, "show", "--set", "Unsinn"}, 2, ""},
        {{"--db", db, "show", "--set", "CHK4=7"}, 2, ""},
        {{"--db", db, "frobnicate"}, 2, "Unbekannter Befehl"},
    };
    for (const auto& c : cases) {
        const auto r = runCli(c.args, empty.path(), settings.path());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // Checked after all the cases: none of the failed runs may leave a file in the folder it
    // started in.
    EXPECT_EQ(QDir(empty.path()).entryList(QDir::Files), QStringList({"junk.mdb"}));
}
