/*
 * Runs the command line's report command as a separate process and checks its exit code, its
 * output and the HTML it leaves behind. The fixture class writes a database with two races, starts
 * the command with a German locale and private settings, and lists what landed in the output
 * folder. The tests cover a named race with switches overridden on the command line, the choices
 * made when no race or database is named, and input that must fail without writing. On success
 * standard output holds just the path of the report, so the tests compare it whole.
 */
#include "support/cli_run.h"
#include "support/path_form.h"
#include "support/race_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using korax::test::CliRun;
using korax::test::RaceFixture;
using korax::test::runCli;

namespace {

class ReportCli : public ::testing::Test {
protected:
    void SetUp() override {
        // An invalid QTemporaryDir has no usable path, and the runs would then read or write
        // elsewhere.
        ASSERT_TRUE(settings_.isValid());
        ASSERT_TRUE(out_.isValid());
    }

    // Race 18 is the newer one by number and by date, so it is the one a report without --race
    // must choose. The fixture is kept in a member so that it outlives this call; a second call
    // replaces it.
    QString writeRaces(int version) {
        fixture_ = std::make_unique<RaceFixture>(version);
        fixture_->race(17, "Club Cup", "24.12.2018", "14:30");
        fixture_->race(18, "Zweites Rennen", "25.12.2018", "10:00");
        fixture_->result(17, QString::fromUtf8("Jürgen Müller"), 1, 123, 300.5).set("Auto", "Kadett");
        fixture_->stintWithLaps(17, 1, 1, 1, QString::fromUtf8("Jürgen Müller"), {5.1, 9.5});
        fixture_->stintWithLaps(18, 1, 1, 1, "Anna", {6.0});
        return fixture_->write();
    }

    // Without a folder of its own the command starts in the output folder. The locale is fixed
    // because the expected numbers have a decimal comma.
    CliRun run(const QStringList& args, const QString& dir = {}) {
        return runCli(args, dir.isEmpty() ? out_.path() : dir, settings_.path(), "de_DE.UTF-8");
    }

    QStringList written() const { return QDir(out_.path()).entryList(QDir::Files); }

    std::unique_ptr<RaceFixture> fixture_;
    QTemporaryDir settings_;
    QTemporaryDir out_;
};

// The reports are decoded as Latin-1, so umlauts match only if they were written that way. A file
// that cannot be opened gives an empty string, on which the checks for expected text fail.
QString latin1File(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

} // namespace

TEST_F(ReportCli, WritesTheNamedRaceWithStoredSwitchesAndOverrides) {
    for (int version : {2, 1}) {
        SCOPED_TRACE(version);
        const QString db = writeRaces(version);
        // "Stint Details" asked for, but the overview switched off: the switch rule clears it.
        const CliRun r = run({"--db", db, "report", "--race", "17", "--out", out_.path(), "--set", "CHK5=1",
                              "--set", "chk2=0", "--set", "Spuren=1"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString file = out_.path() + "/Club-Cup-17.htm";
        // Both sides are brought to one path form first, so only a different file, or more than
        // one line, counts as a difference.
        EXPECT_EQ(korax::test::pathForm(r.out), korax::test::pathForm(file + "\n"));
        const QString html = latin1File(file);
        EXPECT_TRUE(html.contains(QString::fromUtf8("<td>Jürgen Müller</td>")));
        EXPECT_TRUE(html.contains("<td>Kadett-</td>"));
        // The German separator of the locale, the default sections of the stored settings.
        EXPECT_TRUE(html.contains("<td>123,00</td>"));
        EXPECT_TRUE(html.contains(QString::fromUtf8("Spurübersicht")));
        // "chk2=0" switches this section off, which also shows that switch names are taken in any
        // case. "Stint Details" must then be missing although CHK5 was set to 1.
        EXPECT_FALSE(html.contains(QString::fromUtf8("Stintübersicht")));
        EXPECT_FALSE(html.contains("Stint Details"));
        EXPECT_FALSE(html.contains("Top 20 Statistiken"));
        // Both rounds write the same name; removing it makes sure the second round reads its own
        // report.
        QFile::remove(file);
    }
    // Nothing went into the settings store.
    EXPECT_TRUE(QDir(settings_.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ReportCli, DefaultsToTheNewestRaceOfTheDatabaseInTheCurrentFolder) {
    const QString db = writeRaces(2);
    QTemporaryDir cwd;
    // No --db is given below, so the database must lie in the current folder under this name.
    ASSERT_TRUE(QFile::copy(db, cwd.filePath("TrakonDatV1.mdb")));
    // The trailing slash must not end up doubled in the printed path. CHK5 works here because the
    // overview stays on, and it adds "-Details" to the name.
    const CliRun r = run({"report", "--out", out_.path() + "/", "--set", "CHK5=1"}, cwd.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(korax::test::pathForm(r.out),
              korax::test::pathForm(out_.path() + "/Zweites-Rennen-18-Details.htm\n"));
    EXPECT_TRUE(latin1File(out_.path() + "/Zweites-Rennen-18-Details.htm").contains("Stint Details"));
}

TEST_F(ReportCli, BadInputWritesNothing) {
    const QString db = writeRaces(2);
    RaceFixture empty(2);
    // A valid database without any race, as opposed to the missing one in the table below.
    const QString emptyDb = empty.write("leer.mdb");
    struct Case {
        QStringList args;
        // 2 is for arguments that cannot be understood, 1 for well-formed ones whose race,
        // database or folder fails.
        int exitCode;
        const char* message;
    } cases[] = {
        {{"--db", db, "report", "--race", "99", "--out", out_.path()}, 1, "99"},
        {{"--db", db, "report", "--race", "x", "--out", out_.path()}, 2, "x"},
        {{"--db", db, "report", "--set", "CHK5", "--out", out_.path()}, 2, "CHK5"},
        {{"--db", db, "report", "--set", "Farbe9=#FFFFFF", "--out", out_.path()}, 2, "Farbe9"},
        {{"--db", out_.filePath("fehlt.mdb"), "report", "--out", out_.path()}, 1, "fehlt.mdb"},
        {{"--db", emptyDb, "report", "--out", out_.path()}, 1, "Kein Rennen ausgewählt."},
        {{"--db", db, "report", "--out", out_.filePath("kein/Ordner")}, 1, "Zweites-Rennen-18.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        // A path on standard output would claim a report that was not written.
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(written().isEmpty()) << written().join(' ').toStdString();
    }
}
