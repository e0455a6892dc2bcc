/*
 * Runs the srt command from end to end and checks the lap file it leaves on disk. The fixture
 * database holds two races that differ in date, track and driver, so the fields of the first lap
 * tell which race was written. The target folder comes from --out or from the stored settings, and
 * calls that fail must leave it empty.
 */
#include "session/settings_store.h"
#include "support/cli_run.h"
#include "support/qstring_printer.h"
#include "support/race_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korax::cli {
namespace {

using test::CliRun;

// korax2web-cli with its own settings folder and a German decimal separator.
CliRun runCli(const QStringList& args, const QString& settingsDir) {
    return test::runCli(args, settingsDir, settingsDir, QStringLiteral("de_DE.UTF-8"));
}

// Skips the first line and splits the second at its tabs; trimming drops the CR of a CR LF line
// end. A file that cannot be opened or has no second line gives an empty list, so the comparison
// fails without reading past the end.
QStringList fieldsOfFirstLap(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    return lines.size() > 1 ? QString::fromLatin1(lines[1].trimmed()).split(u'\t') : QStringList();
}

class CliSrt : public ::testing::Test {
protected:
    void SetUp() override {
        f.race(17, "Herbstpreis", "13.05.2006", "14:30:00").set("BahnName", "Ringbahn");
        f.race(12, "Frühjahr", "01.04.2006", "09:15:00").set("BahnName", "Kellerbahn");
        f.stintWithLaps(17, 1, 3, 1, "anna", {5.12});
        f.stintWithLaps(12, 1, 1, 1, "bernd", {6.5});
        db = f.write();
        target = QDir(out.path()).filePath("Korax2Web.srt");
    }

    test::RaceFixture f{1};
    QString db;
    QTemporaryDir out;
    QTemporaryDir settings;
    QString target;
};

// The newest race by default, its track and start time from the race row, the German separator.
TEST_F(CliSrt, WritesTheNewestRaceIntoTheGivenFolder) {
    const CliRun r = runCli({"--db", db, "srt", "--out", out.path()}, settings.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QDir::toNativeSeparators(target) + "\n");
    // The fixture's lap of 5.12 seconds is expected as 5120, in milliseconds.
    EXPECT_EQ(fieldsOfFirstLap(target),
              QStringList({"Anna", "-", "Ringbahn", "1", "13.05.2006 00:00:00", "5120", "13.05.2006 14:03:01",
                           "5120", "-", " 1", "Ringbahn", "Rennen"}));
}

TEST_F(CliSrt, ANamedRaceAndTheStoredOutputFolder) {
    // No --out is passed below, so the folder must be stored before the command starts.
    session::SettingsStore::inFolder(settings.path()).write("KORAX2WEB", "Parameter", "Ordner", out.path());
    const CliRun r = runCli({"--db", db, "srt", "--race", "12"}, settings.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QDir::toNativeSeparators(target) + "\n");
    const QStringList lap = fieldsOfFirstLap(target);
    ASSERT_EQ(lap.size(), 12);
    EXPECT_EQ(lap[0], "Bernd");
    EXPECT_EQ(lap[2], "Kellerbahn");
    EXPECT_EQ(lap[6], "01.04.2006 09:01:01");
}

TEST_F(CliSrt, FailuresGiveAMessageAndNoFile) {
    // Code 1 is for a well-formed call that cannot be carried out (no race 99, no such folder, no
    // database), 2 for a command line that is itself wrong.
    const struct {
        QStringList args;
        int exitCode;
    } cases[] = {
        {{"--db", db, "srt", "--race", "99", "--out", out.path()}, 1},
        {{"--db", db, "srt", "--out", QDir(out.path()).filePath("fehlt")}, 1},
        {{"--db", QDir(out.path()).filePath("keine.mdb"), "srt", "--out", out.path()}, 1},
        {{"--db", db, "srt", "--race", "x"}, 2},
        {{"--db", db, "srt", "--bahn"}, 2},
    };
    for (const auto& c : cases) {
        const CliRun r = runCli(c.args, settings.path());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_FALSE(r.err.trimmed().isEmpty()) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // The folder fehlt would lie in here, so this also shows that a missing target folder is not
    // created.
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

} // namespace
} // namespace korax::cli
