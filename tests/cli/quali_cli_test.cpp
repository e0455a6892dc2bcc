// korax2web-cli quali: the update of the dialog's "OK" from the command line.

#include "support/cli_run.h"
#include "support/corpus.h"
#include "support/mdb_tools.h"
#include "support/qstring_printer.h"
#include "support/race_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

using korax::test::RaceFixture;
using korax::test::runCli;

namespace {

// Gives row 0 (Anna) quali values that differ from what the tests write, 5.5 and type 3, so an
// update that did nothing would be noticed. Row 1 (Bert) gets none.
QString database(RaceFixture& f) {
    f.race(18, "Nachtrennen");
    f.result(18, "Anna", 1, 25, 251.3).set("qualizeit", 5.5).set("qualityp", 3);
    f.result(18, "Bert", 2, 24, 251.3);
    return f.write();
}

// Reads through the mdbtools export and not through the program's own reader, so a mistake shared
// by its writer and reader cannot hide. A column the header lacks gives index -1, which as
// std::size_t lies far beyond the row. An empty optional equals no expected string.
std::optional<QString> cell(const QString& file, std::size_t row, const char* column) {
    const auto x = korax::test::mdbExport(file, "ergebnis");
    return x.rows.at(row).at(std::size_t(x.header.indexOf(column)));
}

// The parameter is the schema version handed to RaceFixture.
class QualiCli : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so cell() is not reached without the
        // tools.
        if (!korax::test::mdbToolsAvailable())
            GTEST_SKIP() << "mdbtools are not installed";
    }
    // A fresh folder for each test keeps the runs apart from the user's own settings.
    QTemporaryDir settings;
};

} // namespace

TEST_P(QualiCli, WritesTheRowAndCountsIt) {
    RaceFixture f(GetParam());
    // The first run names no --db and has to find this database in the folder it is started in;
    // the second names it.
    const QString db = database(f);
    // The window's database in the current folder; the user's decimal comma.
    auto r = runCli({"quali", "--id", "1", "--pos", "2", "--zeit", "9,875", "--runden", "14"}, f.folder(),
                    settings.path(), "de_DE.UTF-8");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Geänderte Zeilen: 1\n");
    // The German "9,875" has to arrive as a number: the export shows it with a point.
    EXPECT_EQ(cell(db, 0, "qualizeit"), "9.875");
    EXPECT_EQ(cell(db, 0, "qualirunden"), "14");
    EXPECT_EQ(cell(db, 0, "qualiplazierung"), "2");
    // No option sets the type; the update itself turns the fixture's 3 into 0.
    EXPECT_EQ(cell(db, 0, "qualityp"), "0");
    EXPECT_EQ(cell(db, 1, "qualityp"), "0");

    // No row has id 77. That is no failure: exit code 0 and a count of zero. The three empty
    // values are accepted as well and not refused as bad numbers.
    r = runCli({"--db", db, "quali", "--id", "77", "--pos", "", "--zeit", "", "--runden", ""}, f.folder(),
               settings.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Geänderte Zeilen: 0\n");
}

// Each case ends with a comparison of the whole database, byte by byte, so even a write that
// changes no visible value would fail it.
TEST_P(QualiCli, FailuresWriteNothing) {
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        QString err; // a part of it
        // Off by default, so the cases that leave it out run without a lock file.
        bool lockFile = false;
    };
    // Exit code 1 stands for a value or database that quali refuses, 2 for a command line that is
    // incomplete or has an unusable id.
    const std::vector<Case> cases = {
        {"no number", {"--id", "1", "--pos", "2", "--zeit", "9.5", "--runden", "viele"}, 1, "„Quali Runden“"},
        // The C locale's decimal separator is the point alone.
        {"comma under a point locale",
         {"--id", "1", "--pos", "2", "--zeit", "9,5", "--runden", "3"},
         1,
         "Das Feld „Quali Zeit“ enthält keine Zahl: „9,5“."},
        {"in use",
         {"--id", "1", "--pos", "2", "--zeit", "9.5", "--runden", "3"},
         1,
         "ACHTUNG: Datenbank noch geöffnet. Bitte KORAX Programm schließen.",
         true},
        {"option missing", {"--id", "1", "--pos", "2", "--zeit", "9.5"}, 2, "--runden"},
        {"id no number", {"--id", "eins", "--pos", "2", "--zeit", "9.5", "--runden", "3"}, 2, "eins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so a lock file or a stray write of one case cannot decide the
        // next.
        RaceFixture f(GetParam());
        const QString db = database(f);
        if (c.lockFile)
            korax::test::writeFileBytes(f.folder() + "/trakondatv1.LDB", QByteArray(64, ' '));
        // Taken after the fixture is complete and directly before the run, so any difference comes
        // from the command.
        const QByteArray before = korax::test::readFileBytes(db);
        const auto r = runCli(QStringList{"--db", db, "quali"} + c.args, f.folder(), settings.path());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        // Compared inside EXPECT_TRUE, so a mismatch does not print two whole databases.
        EXPECT_TRUE(korax::test::readFileBytes(db) == before);
    }
}

#ifdef Q_OS_WIN
// Another program holds the database open and shares no writing (an engine that opened it for
// itself alone): quali and simulate find the file cannot be opened for writing, and write
// nothing.
TEST_P(QualiCli, RefusesWhileAnotherProgramHoldsTheFile) {
    RaceFixture f(GetParam());
    for (int spur = 1; spur <= 4; ++spur)
        f.trackRecord(QStringLiteral("Clubbahn"), spur, 4.3, QStringLiteral("01.02.2019"),
                      QStringLiteral("Anna"), QStringLiteral("Lotus 72"));
    const QString db = database(f);
    const QByteArray before = korax::test::readFileBytes(db);
    // FILE_SHARE_READ alone makes Windows refuse every later open that asks for write access, as
    // long as this handle lives. The pointer from utf16() stays valid through the call because the
    // temporary string lives until the end of the full expression.
    const HANDLE held = CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(db).utf16()),
                                    GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without the handle both commands could write and the checks below would mean nothing.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto quali =
        runCli({"--db", db, "quali", "--id", "1", "--pos", "2", "--zeit", "9.5", "--runden", "3"}, f.folder(),
               settings.path());
    const auto simulate =
        runCli({"--db", db, "simulate", "--lanes", "2", "--minutes", "1", "--speed", "5000"}, f.folder(),
               settings.path());
    // Released before the checks, so that the database is read back with no one holding it and a
    // failing check cannot leave it locked.
    CloseHandle(held);
    for (const auto* r : {&quali, &simulate}) {
        EXPECT_EQ(r->exitCode, 1) << r->err.toStdString();
        EXPECT_TRUE(r->err.contains("kann nicht zum Schreiben geöffnet werden")) << r->err.toStdString();
    }
    EXPECT_TRUE(korax::test::readFileBytes(db) == before);
    // A simulate that is refused must not leave a lock file, which would block the following runs.
    EXPECT_FALSE(QFileInfo::exists(f.folder() + "/trakondatv1.LDB")) << "the lock file stayed";
}
#endif

// Runs each test above once per schema version.
INSTANTIATE_TEST_SUITE_P(BothSchemaVersions, QualiCli, ::testing::Values(1, 2));
