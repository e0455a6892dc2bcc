// The site command: every file of the export, the classic report and lap file of each race as
// the commands write them, a second run that writes only what changed, and a file that cannot
// be written while the others are.

#include "publish/site_files.h"
#include "report/report_fixture.h"
#include "server/server_fixture.h"
#include "support/cli_run.h"
#include "support/qstring_printer.h"
#include "web/links.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korax;
using korax::test::runCli;

namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below the folder, relative to it.
QSet<QString> filesIn(const QString& folder) {
    QSet<QString> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.insert(QDir(folder).relativeFilePath(it.next()));
    return out;
}

// Sets every file's time back a day; afterwards the files with a newer time were written.
void age(const QString& folder) {
    const QDateTime old = QDateTime::currentDateTime().addDays(-1);
    for (const QString& f : filesIn(folder)) {
        QFile file(QDir(folder).filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
}

QSet<QString> writtenSince(const QString& folder, const QDateTime& since) {
    QSet<QString> out;
    for (const QString& f : filesIn(folder))
        if (QFileInfo(QDir(folder).filePath(f)).lastModified() >= since)
            out.insert(f);
    return out;
}

QString database(const QString& folder, int extraLaps) {
    korax::test::RaceFixture f(2);
    server::test::addRaces(f, extraLaps);
    const QString target = QDir(folder).filePath(QStringLiteral("trakondatv1.mdb"));
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(f.write(), target));
    return target;
}

class SiteCommand : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid() && settings.isValid()); }
    korax::test::CliRun site(const QString& db) {
        return runCli({QStringLiteral("--db"), db, QStringLiteral("site"), QStringLiteral("--out"), out()},
                      dir.path(), settings.path());
    }
    QString out() const { return dir.filePath(QStringLiteral("site")); }
    // The folder holds what a first run into an empty folder writes, byte for byte.
    void expectAsFirstRun(const QString& db) {
        const QString fresh = dir.filePath(QStringLiteral("frisch"));
        QDir(fresh).removeRecursively();
        ASSERT_EQ(runCli({"--db", db, "site", "--out", fresh}, dir.path(), settings.path()).exitCode, 0);
        const QSet<QString> files = filesIn(fresh);
        EXPECT_EQ(filesIn(out()), files);
        for (const QString& f : files)
            EXPECT_EQ(bytesOf(QDir(out()).filePath(f)), bytesOf(QDir(fresh).filePath(f))) << f.toStdString();
        QDir(fresh).removeRecursively();
    }
    QTemporaryDir dir, settings;
};

TEST_F(SiteCommand, WritesEveryPageWithTheClassicFilesAsTheCommandsWriteThem) {
    const QString db = database(dir.path(), 0);
    const korax::test::CliRun r = site(db);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QSet<QString> files = filesIn(out());
    EXPECT_EQ(r.out, QStringLiteral("%1 Dateien geschrieben, 0 Dateien unverändert gelassen (%2).\n")
                         .arg(files.size() - 2) // the manifest and the kept lap figures are no pages
                         .arg(QDir::toNativeSeparators(out())));
    const web::Links links = web::Links::files(0);
    for (const QString& f :
         {QStringLiteral("index.html"), QStringLiteral("fahrer.html"), QStringLiteral("fahrer.csv"),
          QStringLiteral("bahnen.html"), QStringLiteral("bahnen.csv"), QStringLiteral("style.css"),
          QStringLiteral("app.js"), QStringLiteral("icon.svg"), QStringLiteral("farben.css"),
          QStringLiteral("wertung/2018.html"), QStringLiteral("wertung/2019/wertung.csv"),
          QStringLiteral("bahnen/holzbahn.html"), QStringLiteral("bahnen/holzbahn/rekorde.csv"),
          QStringLiteral("rennen/20.html"),
          QStringLiteral("fahrer/") + links.segment(server::test::kOutsideBmp) + QStringLiteral(".html"),
          QStringLiteral("korax2web-manifest.txt"), QStringLiteral("korax2web-rundenwerte.dat")})
        EXPECT_TRUE(files.contains(f)) << f.toStdString();
    EXPECT_FALSE(files.contains(QStringLiteral("live.html")));
    // The track list links every track's page, relative to itself.
    const QByteArray trackList = bytesOf(out() + QStringLiteral("/bahnen.html"));
    for (const QString& track : {QStringLiteral("holzbahn"), links.segment(server::test::kJsonBreak)})
        EXPECT_TRUE(trackList.contains("href=\"bahnen/" + track.toUtf8() + ".html\"")) << track.toStdString();

    // The classic report and the lap file, byte for byte as `report` and `srt` write them.
    const QString classic = dir.filePath(QStringLiteral("classic"));
    for (const char* race : {"17", "20"}) {
        ASSERT_TRUE(QDir().mkpath(classic));
        ASSERT_EQ(
            runCli({"--db", db, "report", "--race", race, "--out", classic}, dir.path(), settings.path())
                .exitCode,
            0);
        ASSERT_EQ(runCli({"--db", db, "srt", "--race", race, "--out", classic}, dir.path(), settings.path())
                      .exitCode,
                  0);
        const QString base = out() + QStringLiteral("/rennen/") + QLatin1String(race);
        const QStringList reports =
            QDir(classic).entryList({QStringLiteral("*.htm*")}, QDir::Files, QDir::Time);
        ASSERT_FALSE(reports.isEmpty());
        EXPECT_EQ(bytesOf(base + QStringLiteral("/bericht.htm")),
                  bytesOf(QDir(classic).filePath(reports.front())));
        EXPECT_EQ(bytesOf(base + QStringLiteral("/Korax2Web.srt")),
                  bytesOf(classic + QStringLiteral("/Korax2Web.srt")));
        QDir(classic).removeRecursively();
    }
    // Pages link relative to themselves: nothing starts at the root of a host.
    for (const QString& f : files) {
        if (f.endsWith(QLatin1String(".html"))) {
            EXPECT_FALSE(bytesOf(QDir(out()).filePath(f)).contains("=\"/")) << f.toStdString();
        }
    }
}

TEST_F(SiteCommand, ASecondRunWritesOnlyWhatChanged) {
    ASSERT_EQ(site(database(dir.path(), 0)).exitCode, 0);
    const int all = filesIn(out()).size() - 2;
    age(out());
    korax::test::CliRun r = site(database(dir.path(), 0)); // the same rows, written anew
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(
        r.out.startsWith(QStringLiteral("0 Dateien geschrieben, %1 Dateien unverändert gelassen").arg(all)))
        << r.out.toStdString();

    // More laps in the run under way of race 20 (2019, its track the JSON-breaking name, its
    // drivers the three hostile names): its files, the archive, the driver and track lists, its
    // drivers, its season and its track; nothing of 2018's races on the Holzbahn.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    r = site(database(dir.path(), 4));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const web::Links links = web::Links::files(0);
    QSet<QString> expected{QStringLiteral("index.html"),
                           QStringLiteral("archiv.csv"),
                           QStringLiteral("fahrer.html"),
                           QStringLiteral("fahrer.csv"),
                           QStringLiteral("bahnen.html"),
                           QStringLiteral("bahnen.csv"),
                           QStringLiteral("rennen/20.html"),
                           QStringLiteral("rennen/20/bericht.htm"),
                           QStringLiteral("rennen/20/Korax2Web.srt"),
                           QStringLiteral("rennen/20/runden.csv"),
                           QStringLiteral("rennen/20/wertung.csv"),
                           QStringLiteral("rennen/20/qualifikation.csv"),
                           QStringLiteral("rennen/20/stints.csv"),
                           QStringLiteral("rennen/20/schnellste.csv"),
                           QStringLiteral("wertung/2019.html"),
                           QStringLiteral("wertung/2019/wertung.csv"),
                           QStringLiteral("korax2web-manifest.txt"),
                           QStringLiteral("korax2web-rundenwerte.dat")};
    const QString track = QStringLiteral("bahnen/") + links.segment(server::test::kJsonBreak);
    expected += {track + QStringLiteral(".html"), track + QStringLiteral("/spuren.csv"),
                 track + QStringLiteral("/rekorde.csv")};
    for (const QString& name : {server::test::kScript, server::test::kJsonBreak, server::test::kOutsideBmp}) {
        const QString base = QStringLiteral("fahrer/") + links.segment(name);
        expected += {base + QStringLiteral(".html"), base + QStringLiteral("/rennen.csv"),
                     base + QStringLiteral("/bestzeiten.csv")};
    }
    for (const QString& f : QSet<QString>(expected)) // each download's spreadsheet form beside it
        if (f.endsWith(QLatin1String(".csv")))
            expected.insert(web::spreadsheetFile(f));
    for (const QString& f : filesIn(out())) // its charts
        if (f.startsWith(QLatin1String("rennen/20/")) && f.endsWith(QLatin1String(".svg")))
            expected.insert(f);
    EXPECT_EQ(writtenSince(out(), before), expected);
    EXPECT_EQ(r.out, QStringLiteral("%1 Dateien geschrieben, %2 Dateien unverändert gelassen (%3).\n")
                         .arg(expected.size() - 2)
                         .arg(all - (expected.size() - 2))
                         .arg(QDir::toNativeSeparators(out())));
    // The driver pages were made from the other races' kept lap figures: as a first run makes them.
    expectAsFirstRun(database(dir.path(), 4));

    // A result corrected in place (the qualification dialog's update): the race's page, tables,
    // report and lap files, its drivers, its season and the lists are written again; its charts
    // and its track's page, which show only the laps driven, are left.
    {
        const QString db = dir.filePath(QStringLiteral("trakondatv1.mdb"));
        const korax::test::CliRun rows =
            runCli({"--db", db, "dump", "ergebnis"}, dir.path(), settings.path());
        ASSERT_EQ(rows.exitCode, 0) << rows.err.toStdString();
        const QStringList lines = rows.out.split(u'\n', Qt::SkipEmptyParts);
        const QStringList header = lines.value(0).split(u',');
        const qsizetype raceColumn = header.indexOf(QStringLiteral("RennenID"));
        ASSERT_GE(raceColumn, 0) << lines.value(0).toStdString();
        QString id;
        for (const QString& line : lines.mid(1)) {
            const QStringList cells = line.split(u',');
            if (cells.value(raceColumn) == QLatin1String("20")) {
                id = cells.value(0);
                break;
            }
        }
        ASSERT_FALSE(id.isEmpty());
        ASSERT_EQ(runCli({"--db", db, "quali", "--id", id, "--pos", "9", "--zeit", "12.5", "--runden", "3"},
                         dir.path(), settings.path())
                      .exitCode,
                  0);
        const QDateTime since = QDateTime::currentDateTime().addSecs(-1);
        age(out());
        r = site(db);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QSet<QString> written = writtenSince(out(), since);
        for (const QString& f :
             {QStringLiteral("rennen/20.html"), QStringLiteral("rennen/20/qualifikation.csv"),
              QStringLiteral("rennen/20/bericht.htm"), QStringLiteral("wertung/2019.html"),
              QStringLiteral("index.html")})
            EXPECT_TRUE(written.contains(f)) << f.toStdString();
        for (const QString& f : written)
            EXPECT_FALSE(f.endsWith(QLatin1String(".svg")) || f.startsWith(track)) << f.toStdString();
        expectAsFirstRun(db);
    }

    // A race gone from the database takes its files along, and only what the export names: a
    // manifest line pointing outside the folder removes nothing.
    {
        QFile outside(dir.filePath(QStringLiteral("draussen.txt")));
        ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
        QFile manifest(out() + QStringLiteral("/korax2web-manifest.txt"));
        ASSERT_TRUE(manifest.open(QIODevice::Append));
        manifest.write("0000000000000000\t0\t../draussen.txt\n0000000000000000\t0\t" +
                       outside.fileName().toUtf8() + "\n");
    }
    korax::test::RaceFixture fewer(2);
    report::test::addClubCup(fewer);
    const QString smaller = dir.filePath(QStringLiteral("kleiner.mdb"));
    ASSERT_TRUE(QFile::copy(fewer.write(), smaller));
    r = site(smaller);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("entfernt"))) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(out() + QStringLiteral("/rennen/20.html")));
    EXPECT_FALSE(QFile::exists(out() + QStringLiteral("/rennen/20/bericht.htm")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("draussen.txt"))));

    // A file removed by hand is made again, and so is one cut short (as a crash right after a
    // run can leave one that was not yet on the disk): its size is not the one written.
    ASSERT_TRUE(QFile::remove(out() + QStringLiteral("/rennen/17.html")));
    const QString report = out() + QStringLiteral("/rennen/17/bericht.htm");
    const QByteArray whole = bytesOf(report);
    ASSERT_TRUE(QFile::resize(report, whole.size() / 2));
    // Kept lap figures cut short are none: every race's laps are walked again.
    const QString figures = out() + QStringLiteral("/korax2web-rundenwerte.dat");
    ASSERT_TRUE(QFile::resize(figures, QFileInfo(figures).size() - 3));
    r = site(smaller);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("2 Dateien geschrieben"))) << r.out.toStdString();
    EXPECT_TRUE(QFile::exists(out() + QStringLiteral("/rennen/17.html")));
    EXPECT_EQ(bytesOf(report), whole);
    expectAsFirstRun(smaller);
    // Every file was written beside its place and renamed there: no temporary one is left.
    for (const QString& f : filesIn(out()))
        EXPECT_FALSE(QFileInfo(f).fileName().startsWith(u'.')) << f.toStdString();
}

TEST_F(SiteCommand, AFileThatCannotBeWrittenIsReportedAndTheOthersAreWritten) {
    const QString db = database(dir.path(), 0);
    // A folder where the driver list's CSV belongs.
    ASSERT_TRUE(QDir().mkpath(out() + QStringLiteral("/fahrer.csv/blockiert")));
    korax::test::CliRun r = site(db);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("fahrer.csv"))) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(out() + QStringLiteral("/fahrer.html")));
    EXPECT_TRUE(QFile::exists(out() + QStringLiteral("/rennen/20.html")));
    // Once the way is free, the next run writes it and only it.
    ASSERT_TRUE(QDir(out() + QStringLiteral("/fahrer.csv")).removeRecursively());
    r = site(db);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("1 Datei geschrieben"))) << r.out.toStdString();

    // Another points table scores the seasons anew: their standings are written, the races left.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    age(out());
    r = runCli({"--db", db, "site", "--out", out(), "--points", "3,2,1", "--drop", "1"}, dir.path(),
               settings.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QSet<QString> written = writtenSince(out(), before);
    EXPECT_TRUE(written.contains(QStringLiteral("wertung/2018.html")));
    // One race each of the two in 2018: the race not driven is the one dropped.
    EXPECT_TRUE(bytesOf(out() + QStringLiteral("/wertung/2018/wertung.csv"))
                    .contains("\n1,\"Fremder\",3,1,1,1,4,,3\r\n"));

    for (const QStringList& bad : {QStringList{"--db", db, "site"},
                                   QStringList{"--db", db, "site", "--out", out(), "--points", "10,x"},
                                   QStringList{"--db", db, "site", "--out", out(), "--drop", "-1"}})
        EXPECT_EQ(runCli(bad, dir.path(), settings.path()).exitCode, 2) << bad.join(u' ').toStdString();
}

} // namespace

TEST_F(SiteCommand, APlantedLinkIsReplacedNotWrittenThroughAndLongNamesGetTheirPages) {
    korax::test::RaceFixture f(2);
    server::test::addRaces(f);
    server::test::addHostileRaces(f);
    const QString db = dir.filePath(QStringLiteral("trakondatv1.mdb"));
    ASSERT_TRUE(QFile::copy(f.write(), db));
    // Links planted in a folder that others can write in: at the final name of the archive,
    // at the name the temporary file had once, and in place of the track folder.
    const QString victim = dir.filePath(QStringLiteral("fremd.txt"));
    const QString victimFolder = dir.filePath(QStringLiteral("fremder-ordner"));
    ASSERT_TRUE(QDir().mkpath(out()) && QDir().mkpath(victimFolder));
    {
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly) && v.write("unberührt") == 10);
    }
    ASSERT_TRUE(QFile::link(victim, out() + QStringLiteral("/index.html")));
    ASSERT_TRUE(QFile::link(victim, out() + QStringLiteral("/fahrer.html.korax2web-neu")));
    ASSERT_TRUE(QFile::link(victimFolder, out() + QStringLiteral("/bahnen")));

    korax::test::CliRun r = site(db);
    EXPECT_EQ(r.exitCode, 1); // the track pages cannot go through the link
    EXPECT_TRUE(r.err.contains(QStringLiteral("bahnen"))) << r.err.toStdString();
    EXPECT_EQ(bytesOf(victim), QByteArray("unberührt"));
    EXPECT_TRUE(QDir(victimFolder).isEmpty());
    const QFileInfo index(out() + QStringLiteral("/index.html"));
    EXPECT_TRUE(index.isFile() && !index.isSymLink());
    EXPECT_TRUE(bytesOf(index.filePath()).startsWith("<!DOCTYPE html>"));

    // Names of 50 two-byte letters: each its own file, short enough for any file system, and
    // linked from the driver list.
    const web::Links links = web::Links::files(0);
    const QString first = links.segment(server::test::kLongName),
                  second = links.segment(server::test::kLongOther);
    EXPECT_NE(first, second);
    const QByteArray list = bytesOf(out() + QStringLiteral("/fahrer.html"));
    for (const QString& segment : {first, second}) {
        EXPECT_LE(segment.size(), 140);
        EXPECT_TRUE(
            QFileInfo(out() + QStringLiteral("/fahrer/") + segment + QStringLiteral(".html")).isFile());
        EXPECT_TRUE(list.contains("href=\"fahrer/" + segment.toUtf8() + ".html\"")) << segment.toStdString();
    }

    // A manifest that someone made name a file behind the folder link: it is not removed.
    const QString behind = victimFolder + QStringLiteral("/opfer.html");
    {
        QFile v(behind), manifest(out() + QStringLiteral("/korax2web-manifest.txt"));
        ASSERT_TRUE(v.open(QIODevice::WriteOnly) && manifest.open(QIODevice::Append));
        ASSERT_EQ(manifest.write("0000000000000000\t0\tbahnen/opfer.html\n"), 37);
    }
    r = site(db);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QFile::exists(behind));
    ASSERT_TRUE(QFile::remove(behind));

    // With the folder link gone, the next run writes the tracks and ends well.
    ASSERT_TRUE(QFile::remove(out() + QStringLiteral("/bahnen")));
    r = site(db);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const QString& f : filesIn(out()))
        EXPECT_FALSE(QFileInfo(f).fileName().startsWith(u'.')) << f.toStdString();
}

// What a run that was killed left of its temporary files goes with the next run, and only that:
// names that merely look like them (Windows tells no case apart in names), a link of such a
// name, a folder not of the site, and the files of a run that holds the folder now stay.
TEST_F(SiteCommand, TheNextRunRemovesTheTemporaryFilesThatAKilledRunLeft) {
    const QString db = database(dir.path(), 0);
    ASSERT_EQ(site(db).exitCode, 0);
    const QString victim = dir.filePath(QStringLiteral("fremd.txt"));
    const auto plant = [&](const QStringList& names) {
        for (const QString& name : names) {
            QFile f(QDir(out()).filePath(name));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(f).path()) && f.open(QIODevice::WriteOnly) &&
                        f.write("x") == 1);
        }
        age(out()); // where the system holds no folder, only files an hour old are taken as left
    };
    const QStringList ours{QStringLiteral(".index.html.neu-abc123xyz0"),
                           QStringLiteral("rennen/20/.wertung.csv.neu-0123456789"),
                           QStringLiteral(".korax2web-manifest.txt.neu-zzzzzzzzzz")};
    const QStringList others{
        QStringLiteral(".index.html.neu-ABCDEFGHIJ"),  QStringLiteral(".index.html.neu-abc123"),
        QStringLiteral(".index.html.neu-abc123xyz00"), QStringLiteral("index.html.neu-abc123xyz0"),
        QStringLiteral(".index.html.alt-abc123xyz0"),  QStringLiteral("anderes/.x.html.neu-abc123xyz0")};
    plant(ours + others);
    {
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly) && v.write("unberührt") == 10);
    }
    ASSERT_TRUE(QFile::link(victim, out() + QStringLiteral("/.fahrer.html.neu-aaaaaaaaaa")));
#ifndef Q_OS_WIN
    {
        // Another run writes in the folder: its files are under way.
        publish::FolderRun other(out());
        other.removeLeftovers({});
        ASSERT_EQ(site(db).exitCode, 0);
        for (const QString& name : ours)
            EXPECT_TRUE(QFile::exists(QDir(out()).filePath(name))) << name.toStdString();
    }
#endif
    korax::test::CliRun r = site(db);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("0 Dateien geschrieben"))) << r.out.toStdString();
    for (const QString& name : ours)
        EXPECT_FALSE(QFile::exists(QDir(out()).filePath(name))) << name.toStdString();
    for (const QString& name : others)
        EXPECT_TRUE(QFile::exists(QDir(out()).filePath(name))) << name.toStdString();
#ifndef Q_OS_WIN // there a shortcut, a file of its own
    EXPECT_TRUE(QFileInfo(out() + QStringLiteral("/.fahrer.html.neu-aaaaaaaaaa")).isSymLink());
#endif
    EXPECT_EQ(bytesOf(victim), QByteArray("unberührt"));
}
