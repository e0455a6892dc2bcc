#include "base/db_error.h"
#include "export/lap_file.h"
#include "race/race_file.h"
#include "support/path_form.h"
#include "support/qstring_printer.h"
#include "support/race_fixture.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>

namespace korax::exporter {
namespace {

using test::RaceFixture;

const QString kHeader = QStringLiteral(
    "Fahrer\tAuto\tStrecke\tRunde\tUhr\tZeit\tRennZeit\tGesamt\tRennInfo\tBahn\tRennName\tRennArt");

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Runs the lap file on the fixture's database into a folder of its own.
class LapFileRun {
public:
    explicit LapFileRun(RaceFixture& f, QChar separator = QLatin1Char('.'), qint32 race = 17) {
        const QString db = f.write();
        file.setDatabaseName(db);
        file.detectKoraxVers();
        in.ausgabePfad = out.path();
        in.rStart = QStringLiteral("2006.05.13 14:30:00");
        in.strecke = QStringLiteral("Clubbahn");
        in.raceId = race;
        in.decimalSeparator = separator;
    }

    QString write() { return writeLapFile(in, file); }

    // The file's lines, decoded from Windows-1252; fails the test when a line lacks its CR.
    QStringList lines() {
        const QByteArray bytes = readAll(path());
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        QStringDecoder windows1252("windows-1252");
        QStringList result = QString(windows1252(bytes)).split(u'\n');
        result.removeLast();
        for (QString& l : result) {
            EXPECT_TRUE(l.endsWith(u'\r')) << l.toStdString();
            l.chop(1);
        }
        return result;
    }
    QString path() const { return QDir(out.path()).filePath(QStringLiteral("Korax2Web.srt")); }

    QTemporaryDir out;
    race::RaceFile file;
    LapFileInputs in;
};

QString field(const QString& line, int index) {
    return line.split(u'\t').value(index);
}

class LapFileByVersionAndSeparator : public ::testing::TestWithParam<std::tuple<int, char>> {};

// One race with every stint rule at once: the order heat, run, lane; the spelt-out driver; the
// four car forms; a stint without laps; the running total per stint; the clock across stints;
// a race of another id that must stay out; both decimal separators.
TEST_P(LapFileByVersionAndSeparator, WritesEveryLapOfTheRaceInStintOrder) {
    const auto [version, sep] = GetParam();
    RaceFixture f(version);
    f.race(17, "Clubrennen", "13.05.2006", "14:30:00");
    f.stintWithLaps(17, 2, 1, 1, "straße", {4.5}).set("Auto", "  ");
    f.stintWithLaps(17, 1, 2, 1, "ärger", {5.12, 4.98}).setNull("Auto");
    f.stintWithLaps(17, 1, 1, 2, "Öz", {6.0}).set("Auto", " ");
    f.stint(17, 1, 1, 1, "Ülf").set("Auto", "");
    f.stintWithLaps(17, 2, 2, 1, "zoë", {7.0}).set("Auto", "Łada Käfer");
    f.stintWithLaps(18, 1, 1, 1, "fremd", {3.0}).set("Auto", "X");

    LapFileRun run(f, QLatin1Char(sep));
    EXPECT_EQ(korax::test::pathForm(run.write()), korax::test::pathForm(run.path()));

    const QString lane1 = version == 1 ? QStringLiteral(" 1") : QStringLiteral("1");
    const QString lane2 = version == 1 ? QStringLiteral(" 2") : QStringLiteral("2");
    // "0.000" with every "," removed: thousandths under a comma, the point kept otherwise.
    const auto t = [sep = sep](QString s) { return sep == ',' ? s.remove(u'.') : s; };
    const QString tail = QStringLiteral("\t-\t%1\tClubbahn\tRennen");
    const QStringList expected = {
        kHeader,
        "Oez\t-\tClubbahn\t1\t13.05.2006 00:00:00\t" + t("6.000") + "\t13.05.2006 14:01:01\t" + t("6.000") +
            tail.arg(lane2),
        "Aerger\t-\tClubbahn\t1\t13.05.2006 00:00:01\t" + t("5.120") + "\t13.05.2006 14:02:01\t" +
            t("5.120") + tail.arg(lane1),
        "Aerger\t-\tClubbahn\t2\t13.05.2006 00:00:02\t" + t("4.980") + "\t13.05.2006 14:02:01\t" +
            t("10.100") + tail.arg(lane1),
        "Strasse\t  \tClubbahn\t1\t13.05.2006 00:00:03\t" + t("4.500") + "\t13.05.2006 14:01:01\t" +
            t("4.500") + tail.arg(lane1),
        "Zoë\t?ada Käfer\tClubbahn\t1\t13.05.2006 00:00:04\t" + t("7.000") + "\t13.05.2006 14:02:01\t" +
            t("7.000") + tail.arg(lane1),
    };
    EXPECT_EQ(run.lines(), expected);
    // Windows-1252: one byte per umlaut, "?" for what the code page cannot hold.
    EXPECT_TRUE(readAll(run.path())
                    .contains("\t?ada K\xE4"
                              "fer\t"));
}

INSTANTIATE_TEST_SUITE_P(, LapFileByVersionAndSeparator,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values('.', ',')),
                         [](const auto& info) {
                             return "Version" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == ',' ? "Comma" : "Point");
                         });

class LapFileByVersion : public ::testing::TestWithParam<int> {};

TEST_P(LapFileByVersion, ARaceWithoutStintsGivesTheHeaderAlone) {
    RaceFixture f(GetParam());
    f.race(17, "Leer");
    f.stintWithLaps(18, 1, 1, 1, "anna", {5.0});
    LapFileRun run(f);
    run.write();
    EXPECT_EQ(readAll(run.path()), (kHeader + "\r\n").toLatin1());
}

// Runs 1 to 9 get their leading zero in the run stamp, run 10 its two digits. The old schema
// keeps runs as text, so there run " 10" sorts before " 9", as the race program's engine sorts.
TEST_P(LapFileByVersion, RunStampsAndTheOrderOfRuns) {
    RaceFixture f(GetParam());
    for (int lauf : {10, 1, 9})
        f.stintWithLaps(17, 1, lauf, 1, "anna", {5.0});
    LapFileRun run(f);
    run.write();
    QStringList stamps;
    for (const QString& line : run.lines().mid(1))
        stamps << field(line, 6);
    if (GetParam() == 1)
        EXPECT_EQ(stamps, QStringList({"13.05.2006 14:01:01", "13.05.2006 14:10:01", "13.05.2006 14:09:01"}));
    else
        EXPECT_EQ(stamps, QStringList({"13.05.2006 14:01:01", "13.05.2006 14:09:01", "13.05.2006 14:10:01"}));
}

// A Null driver is the empty name; a Null heat matches no lap, and the file goes on after it.
TEST_P(LapFileByVersion, NullDriverAndNullHeatDoNotStopTheFile) {
    RaceFixture f(GetParam());
    f.stintWithLaps(17, 1, 1, 1, "x", {5.0}).setNull("Fahrer").set("Auto", "Opel");
    f.stintWithLaps(17, 1, 1, 2, "anna", {6.0}).setNull("Durchgang");
    f.stintWithLaps(17, 2, 1, 1, "bernd", {7.0});
    LapFileRun run(f);
    run.write();
    const QStringList lines = run.lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("\tOpel\tClubbahn\t1\t13.05.2006 00:00:00\t")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("Bernd\t-\tClubbahn\t1\t13.05.2006 00:00:01\t"))
        << lines[2].toStdString();
}

INSTANTIATE_TEST_SUITE_P(, LapFileByVersion, ::testing::Values(1, 2),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

// One second per lap, never reset between stints: across a minute inside the second stint and
// across the first hour; the running total starts again with the second stint.
TEST(LapFile, TheClockRunsOnAcrossStintsAndTheTotalStartsAgain) {
    RaceFixture f(2);
    f.stint(17, 1, 1, 1, "anna");
    f.stint(17, 1, 1, 2, "bernd");
    for (int runde = 1; runde <= 40; ++runde)
        f.lap(17, 1, 1, 1, runde, 5.0);
    for (int runde = 1; runde <= 3570; ++runde)
        f.lap(17, 1, 1, 2, runde, 5.0);
    LapFileRun run(f);
    run.write();
    const QStringList lines = run.lines();
    ASSERT_EQ(lines.size(), 1 + 3610);
    const auto clock = [&](int lap) { return field(lines[lap], 4); };
    EXPECT_EQ(clock(1), "13.05.2006 00:00:00");
    EXPECT_EQ(clock(60), "13.05.2006 00:00:59");
    EXPECT_EQ(clock(61), "13.05.2006 00:01:00");
    EXPECT_EQ(clock(3600), "13.05.2006 00:59:59");
    EXPECT_EQ(clock(3601), "13.05.2006 01:00:00");
    EXPECT_EQ(clock(3610), "13.05.2006 01:00:09");
    EXPECT_EQ(field(lines[40], 7), "200.000");
    EXPECT_EQ(field(lines[41], 7), "5.000");
    EXPECT_EQ(field(lines[41], 0), "Bernd");
}

TEST(LapFile, AnExistingFileIsReplacedWhole) {
    RaceFixture f(2);
    f.stintWithLaps(17, 1, 1, 1, "anna", {5.0});
    LapFileRun run(f);
    {
        QFile old(run.path());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
    }
    run.write();
    EXPECT_EQ(run.lines().size(), 2);
    EXPECT_EQ(QDir(run.out.path()).entryList(QDir::Files), QStringList({"Korax2Web.srt"}));
}

// The file cannot be created: a clear message, and neither a lap file nor a stray temporary one.
TEST(LapFile, AFolderThatCannotTakeTheFileFailsWithAMessage) {
    RaceFixture f(2);
    f.stintWithLaps(17, 1, 1, 1, "anna", {5.0});
    LapFileRun run(f);
    const QString missing = QDir(run.out.path()).filePath("fehlt");
    QFile plainFile(QDir(run.out.path()).filePath("datei"));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    for (const QString& folder : {missing, plainFile.fileName()}) {
        run.in.ausgabePfad = folder;
        try {
            run.write();
            ADD_FAILURE() << "no failure for " << folder.toStdString();
        } catch (const base::DbError& e) {
            EXPECT_TRUE(e.message().contains("Korax2Web.srt")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("kann nicht geschrieben werden")) << e.message().toStdString();
        }
    }
    EXPECT_EQ(QDir(run.out.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({"datei"}));
}

TEST(LapFile, NoRaceSelectedWritesNothing) {
    RaceFixture f(2);
    LapFileRun run(f);
    run.in.raceId.reset();
    try {
        run.write();
        ADD_FAILURE() << "no failure";
    } catch (const base::DbError& e) {
        EXPECT_EQ(e.message(), "Kein Rennen ausgewählt.");
    }
    EXPECT_FALSE(QFile::exists(run.path()));
}

// The folder in the platform's own form without a final separator (on Windows "C:\\...\\Rennen"):
// the lap file lands in it.
TEST(LapFile, TheFolderInThePlatformsFormTakesTheFile) {
    RaceFixture f(2);
    f.stintWithLaps(17, 1, 1, 1, "anna", {5.0});
    LapFileRun run(f);
    run.in.ausgabePfad = QDir::toNativeSeparators(run.out.path());
    EXPECT_EQ(run.write(), run.in.ausgabePfad + QDir::separator() + QStringLiteral("Korax2Web.srt"));
    EXPECT_EQ(run.lines().size(), 2);
    EXPECT_EQ(QDir(run.out.path()).entryList(QDir::Files), QStringList{"Korax2Web.srt"});
}

TEST(LapFilePath, AddsTheSeparatorOnlyWhereTheFolderLacksOne) {
    EXPECT_EQ(lapFilePath("out"), "out" + QString(QDir::separator()) + "Korax2Web.srt");
    EXPECT_EQ(lapFilePath("out/"), "out/Korax2Web.srt");
    EXPECT_EQ(lapFilePath("C:\\Rennen\\"), "C:\\Rennen\\Korax2Web.srt");
}

} // namespace
} // namespace korax::exporter
