// korax2web-cli simulate: a race written into the database while it runs, the lock file it
// keeps meanwhile, its end on SIGTERM (on Windows Ctrl+C), and readers that follow it (a data
// source as the window holds one, and the command line).

#include "base/db_error.h"
#include "db/data_source.h"
#include "db/database.h"
#include "db/query.h"
#include "race/lock_file.h"
#include "support/cli_run.h"
#include "support/corpus.h"
#include "support/mdb_compare.h"
#include "support/mdb_tools.h"
#include "support/qstring_printer.h"
#include "support/race_fixture.h"
#include "support/stop_request.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace korax;
using test::RaceFixture;
using test::runCli;

namespace {

// The settings folder belongs to one test, and the background simulation and the commands run
// beside it use the same one.
class SimulateCli : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::mdbToolsAvailable())
            GTEST_SKIP() << "mdbtools are not installed";
    }
    QTemporaryDir settings;
};

// The file already holds race 1, so a simulated race is stored as number 2, which the tests below
// look for. Lanes 1 to 4 get a track record of 4.3 each, enough for the largest number of lanes
// simulated on this file.
QString raceFile(RaceFixture& f) {
    f.race(1, "Winterpokal");
    f.result(1, "Jörg Müller", 1, 12.5, 60.0);
    f.stintWithLaps(1, 1, 1, 1, "Jörg Müller", {5.1, 5.0});
    for (int spur = 1; spur <= 4; ++spur)
        f.trackRecord(QStringLiteral("Clubbahn"), spur, 4.3, QStringLiteral("01.02.2019"),
                      QStringLiteral("Jörg Müller"), QStringLiteral("Lotus 72"));
    return f.write();
}

// Started in the background, with the settings of the test.
std::unique_ptr<QProcess> startCli(const QStringList& args, const QString& settingsDir) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORAX2WEB_SETTINGS_DIR"), settingsDir);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p->setProcessEnvironment(env);
    test::allowStopRequests(*p);
    p->start(QStringLiteral(KORAX_CLI_PATH), args);
    p->waitForStarted();
    return p;
}

void expectEveryTableAsMdbtoolsReadsIt(const QString& path) {
    db::Database db(path);
    test::MdbCompareStats stats;
    for (const QString& t : db.tableNames())
        // The simulated race's row bears the clock time of its start.
        if (t != QLatin1String("rennen") || test::mdbToolsReadThisRun())
            test::compareWithMdbExport(db, t, stats);
}

TEST_F(SimulateCli, ANewDemoDatabaseAndOneLinePerRun) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("neu.mdb"));
    const auto r =
        runCli({"--db", path, "simulate", "--lanes", "3", "--minutes", "1", "--runs", "2", "--speed", "5000"},
               dir.path(), settings.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Neue Demo-Datenbank: "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Rennen 7, Lauf 1 von 2: "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Rennen 7, Lauf 2 von 2: "))) << lines[2].toStdString();
    EXPECT_FALSE(QFileInfo::exists(race::lockFileName(path))) << "the lock file stayed";
    expectEveryTableAsMdbtoolsReadsIt(path);

    // The report and the lap file of the simulated race.
    QTemporaryDir out;
    const auto report =
        runCli({"--db", path, "report", "--race", "7", "--out", out.path(), "--set", "CHK8=1"}, dir.path(),
               settings.path());
    ASSERT_EQ(report.exitCode, 0) << report.err.toStdString();
    const QByteArray html = test::readFileBytes(report.out.trimmed());
    EXPECT_TRUE(html.trimmed().endsWith("</html>"));
    EXPECT_TRUE(html.contains("Simulation 7"));
    const auto srt =
        runCli({"--db", path, "srt", "--race", "7", "--out", out.path()}, dir.path(), settings.path());
    ASSERT_EQ(srt.exitCode, 0) << srt.err.toStdString();
    const QList<QByteArray> lapLines = test::readFileBytes(srt.out.trimmed()).split('\n');
    qint64 laps = 0;
    db::Database db(path);
    const auto zeittab = db.snapshot(u"zeittab");
    for (qsizetype i = 0; i < zeittab->rowCount(); ++i)
        laps += zeittab->value(i, 0).toDouble() == 7;
    EXPECT_GT(laps, 2 * 3 * 8);
    EXPECT_EQ(qint64(lapLines.size()) - 2, laps) << "header, one line per lap, and the final line end";
    for (qsizetype i = 1; i + 1 < lapLines.size(); ++i)
        ASSERT_EQ(lapLines[i].count('\t'), lapLines[0].count('\t')) << "line " << i;
}

// While the race runs: quali refuses, a data source sees the laps grow and every lap whole, the
// command line shows the race; at the end a fresh open reads what the data source followed.
TEST_F(SimulateCli, ReadersFollowARunningRace) {
    RaceFixture f(2);
    const QString path = raceFile(f);
    const auto sim = startCli({"--db", path, "simulate", "--lanes", "4", "--minutes", "1", "--runs", "2",
                               "--speed", "50", "--seed", "3"},
                              settings.path());
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(race::lockFileName(path)) && waited.elapsed() < 10000)
        QThread::msleep(5);
    ASSERT_TRUE(QFileInfo::exists(race::lockFileName(path))) << "no lock file while it runs";
    const auto quali =
        runCli({"--db", path, "quali", "--id", "1", "--pos", "1", "--zeit", "5", "--runden", "3"}, f.folder(),
               settings.path());
    EXPECT_EQ(quali.exitCode, 1);
    EXPECT_TRUE(quali.err.contains(QStringLiteral("ACHTUNG"))) << quali.err.toStdString();

    db::DataSource laps;
    laps.setDatabaseName(path);
    const db::Query ofRace =
        db::Query::from(QStringLiteral("zeittab")).where(QStringLiteral("RennenID"), base::Value::int32(2));
    qsizetype seen = 0;
    int rounds = 0;
    int grew = 0;
    int failed = 0;
    int shown = 0;
    // A QProcess learns of its end only when asked.
    while (!sim->waitForFinished(20)) {
        laps.setRecordSource(ofRace);
        try {
            laps.refresh();
        } catch (const base::DbError&) {
            ++failed; // a page caught in the middle of its write: the next refresh tries again
            continue;
        }
        qsizetype now = 0;
        for (; !laps.eof(); laps.moveNext(), ++now) {
            const base::Value zeit = laps.field(u"RundenZeit");
            ASSERT_TRUE(laps.field(u"LaufNr").isInteger() && laps.field(u"SpurNr").isInteger() &&
                        laps.field(u"Runde").isInteger() && zeit.isNumber())
                << "a lap with a key missing";
            ASSERT_TRUE(zeit.toDouble() > 3.5 && zeit.toDouble() < 20) << "a lap time of " << zeit.toDouble();
        }
        EXPECT_GE(now, seen) << "laps went missing";
        grew += now > seen;
        seen = now;
        ++rounds;
        if (rounds % 10 == 0) {
            const auto show = runCli({"--db", path, "show", "--race", "2"}, f.folder(), settings.path());
            EXPECT_TRUE(show.exitCode == 0 || show.exitCode == 1) << "show ended with " << show.exitCode;
            shown += show.exitCode == 0;
        }
    }
    EXPECT_EQ(sim->exitCode(), 0) << sim->readAllStandardError().toStdString();
    std::printf("[ following  ] %d refreshes, %d saw more laps, %d failed cleanly, %d shows\n", rounds, grew,
                failed, shown);
    EXPECT_GE(grew, 5) << "the reader hardly saw the race go on";
    EXPECT_FALSE(QFileInfo::exists(race::lockFileName(path)));

    // Every lap as the data source that followed the race reads it, and as a fresh open does.
    const auto lapsOf = [&](db::DataSource& ds) {
        ds.setRecordSource(ofRace);
        ds.refresh();
        std::vector<QString> rows;
        for (; !ds.eof(); ds.moveNext()) {
            QStringList cells;
            for (const auto& [name, value] : ds.fields())
                cells << name + u'=' + QString::number(value.toDouble(), 'g', 17);
            rows.push_back(cells.join(u';'));
        }
        return rows;
    };
    const std::vector<QString> followed = lapsOf(laps);
    db::DataSource fresh;
    fresh.setDatabaseName(path);
    const std::vector<QString> opened = lapsOf(fresh);
    EXPECT_EQ(followed, opened);
    EXPECT_GT(opened.size(), std::size_t(2 * 4 * 8));
    expectEveryTableAsMdbtoolsReadsIt(path);
}

TEST_F(SimulateCli, SigtermEndsTheRaceCleanlyAndAKillLeavesTheLockFile) {
    RaceFixture f(1);
    const QString path = raceFile(f);
    const QStringList args{"--db", path, "simulate", "--lanes", "2", "--minutes", "30", "--speed", "20"};
    auto sim = startCli(args, settings.path());
    QThread::msleep(1500);
    ASSERT_TRUE(test::requestStop(sim->processId(), SIGTERM)); // on Windows Ctrl+C
    ASSERT_TRUE(sim->waitForFinished(10000));
    EXPECT_EQ(sim->exitCode(), 0) << sim->readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(sim->readAllStandardOutput());
    EXPECT_TRUE(out.startsWith(QStringLiteral("Rennen 2, Lauf 1 von 2 (abgebrochen): ")))
        << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(race::lockFileName(path)));
    // What the race wrote depends on the moment of the stop.
    if (test::mdbToolsReadThisRun())
        expectEveryTableAsMdbtoolsReadsIt(path);

    // A killed simulation leaves its lock file behind, as the race program would: the next one
    // refuses until it is deleted.
    sim = startCli(args, settings.path());
    QThread::msleep(1000);
    sim->kill();
    sim->waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(race::lockFileName(path)));
    const auto again = runCli(args, f.folder(), settings.path());
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QFileInfo(race::lockFileName(path)).fileName()))
        << again.err.toStdString();
    if (test::mdbToolsReadThisRun())
        expectEveryTableAsMdbtoolsReadsIt(path);
    QFile::remove(race::lockFileName(path));
    const auto cleared =
        runCli({"--db", path, "simulate", "--lanes", "2", "--minutes", "1", "--speed", "5000"}, f.folder(),
               settings.path());
    EXPECT_EQ(cleared.exitCode, 0) << cleared.err.toStdString();
}

} // namespace
