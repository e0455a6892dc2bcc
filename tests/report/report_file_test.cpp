/*
 * Writes reports of the Club Cup race into a temporary folder and checks what is left on disk:
 * file names, complete contents, the state after a failure, and the page as a browser parses it.
 * SetUp stores the race in a database and keeps its name; write() opens that database anew for
 * each report and lets base::DbError pass through to the test. Tests that write more than once
 * change single fields of the inputs between the writes, so a difference in the outcome comes from
 * those fields.
 */
#include "base/db_error.h"
#include "report_fixture.h"
#include "report_harness.h"
#include "support/headless_browser.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <gtest/gtest.h>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace korax;
using namespace korax::report;
using namespace korax::report::test;

namespace {

class ReportFile : public ::testing::Test {
protected:
    void SetUp() override {
        addClubCup(fixture_);
        db_ = fixture_.write();
        // A fatal failure in SetUp keeps the test body from running without an output folder.
        ASSERT_TRUE(out_.isValid());
    }

    // The database name goes in first and the version is detected before the report is written;
    // render() in the harness keeps the same order.
    ReportResult write(const ReportInputs& in) {
        race::RaceFile file;
        file.setDatabaseName(db_);
        file.detectKoraxVers();
        return writeReport(in, file);
    }

    // Hidden files count as well, so a leftover beside the report would show. entryList() sorts by
    // name.
    QStringList files() const { return QDir(out_.path()).entryList(QDir::Files | QDir::Hidden); }

    korax::test::RaceFixture fixture_{2};
    QString db_;
    QTemporaryDir out_;
};

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(ReportFile, FolderIsCompletedAndNamesTheFile) {
    ReportInputs in = baseInputs(17, out_.path());
    in.chkAusgabe[6] = 1;
    const ReportResult r = write(in);
    EXPECT_EQ(r.ausgabePfad, out_.path() + QDir::separator());
    // The blank in "Club Cup" turns into a hyphen, and the race number 17 follows.
    EXPECT_EQ(r.filePath, out_.path() + QDir::separator() + "Club-Cup-17.htm");
    EXPECT_TRUE(r.openInBrowser);
    EXPECT_EQ(files(), QStringList{"Club-Cup-17.htm"});

    // The stint details go to a file of their own; the first stays as it was.
    const QByteArray first = contents(r.filePath);
    // The completed folder goes back in and must come out unchanged, without a second separator.
    in.ausgabePfad = r.ausgabePfad;
    in.chkAusgabe[6] = 0;
    in.chkAusgabe[2] = 1;
    // Switch 5 brings the "-Details" name; switch 2 alone keeps the plain one, as the overwriting
    // test below shows.
    in.chkAusgabe[5] = 1;
    const ReportResult details = write(in);
    EXPECT_EQ(details.ausgabePfad, in.ausgabePfad);
    EXPECT_FALSE(details.openInBrowser);
    EXPECT_EQ(files(), QStringList({"Club-Cup-17-Details.htm", "Club-Cup-17.htm"}));
    EXPECT_EQ(contents(r.filePath), first);
}

// The folder as the user types it into the box: in the platform's own form, with or without a
// final separator of either kind, with umlauts and blanks; the report lands in that folder.
TEST_F(ReportFile, TheFolderTextInEveryFormNamesTheSameFolder) {
    const QString folder = out_.filePath(QStringLiteral("Größe 2024"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString native = QDir::toNativeSeparators(folder);
    const QString sep = QDir::separator();
    // The text as typed and the folder expected back: a separator is added only where none ends
    // the text, and the typed ones stay as they are.
    struct Case {
        QString text, completed;
    } cases[] = {
        {native, native + sep},
        {native + sep, native + sep},
        {folder + u'/', folder + u'/'},
#ifdef Q_OS_WIN
        {native + u'\\', native + u'\\'},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const ReportResult r = write(baseInputs(17, c.text));
        EXPECT_EQ(r.ausgabePfad, c.completed);
        EXPECT_EQ(r.filePath, c.completed + QStringLiteral("Club-Cup-17.htm"));
        // Looked up through the test's own path, so a report put into another folder cannot pass.
        const QFileInfo written(folder + QStringLiteral("/Club-Cup-17.htm"));
        EXPECT_TRUE(written.isFile() && written.size() > 0);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Club-Cup-17.htm"});
        // Otherwise the next case could pass on the file of this one.
        EXPECT_TRUE(QFile::remove(written.filePath()));
    }
}

TEST_F(ReportFile, OverwritesCompletelyAndKeepsTheOldReportOnFailure) {
    ReportInputs in = baseInputs(17, out_.path());
    in.chkAusgabe[2] = 1;
    const ReportResult r = write(in);
    const QByteArray withOverview = contents(r.filePath);

    in.chkAusgabe[2] = 0;
    write(in);
    const QByteArray without = contents(r.filePath);
    // The shorter report goes to the same name; no tail of the longer one may remain behind it.
    EXPECT_LT(without.size(), withOverview.size());
    EXPECT_TRUE(without.endsWith("</html>\r\n"));

    // A minimum time that is no number stops the report in the middle of the top 20.
    in.chkAusgabe[2] = 1;
    in.chkAusgabe[4] = 1;
    in.txtMinZeit = "0,2x";
    try {
        write(in);
        FAIL() << "a report with an unreadable minimum time was written";
    } catch (const base::DbError& e) {
        EXPECT_TRUE(e.message().contains("0,2x")) << e.message().toStdString();
    }
    // The failed write must leave the former bytes in place and no half-written file next to them.
    EXPECT_EQ(contents(r.filePath), without);
    EXPECT_EQ(files(), QStringList{"Club-Cup-17.htm"});
}

TEST_F(ReportFile, NoRaceSelectedWritesNothing) {
    ReportInputs in = baseInputs(17, out_.path());
    // rennID still holds 17, so the refusal must come from the empty raceId alone.
    in.raceId.reset();
    try {
        write(in);
        FAIL() << "a report without a race was written";
    } catch (const base::DbError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Kein Rennen ausgewählt."));
    }
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(ReportFile, MissingFolderIsAFailureNamingTheFile) {
    // Nobody creates "fehlt", and the writer must not fall back to the parent folder, which
    // files() lists below.
    ReportInputs in = baseInputs(17, out_.filePath("fehlt"));
    try {
        write(in);
        FAIL() << "written into a folder that does not exist";
    } catch (const base::DbError& e) {
        EXPECT_TRUE(e.message().contains("Club-Cup-17.htm")) << e.message().toStdString();
    }
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(ReportFile, RendersInABrowser) {
    ReportInputs in = baseInputs(17, out_.path());
    // Everything but switch 6; the 1 at index 4 selects the top 20, where a 2 would select the
    // track records.
    in.chkAusgabe = {1, 1, 1, 1, 1, 1, 0, 1, 1};
    const ReportResult r = write(in);
    const std::optional<korax::test::BrowserRun> browser =
        korax::test::dumpDom(QUrl::fromLocalFile(r.filePath).toString());
    if (!browser)
        GTEST_SKIP() << "chromium is not installed";
    // Only a missing browser skips the test; one that ran and failed shows its log here.
    ASSERT_EQ(browser->exitCode, 0) << browser->log.toStdString();
    const QString& dom = browser->dom;

    // The Windows-1252 bytes come through as the umlauts they stand for.
    EXPECT_TRUE(dom.contains(QString::fromUtf8("Stintübersicht")));
    EXPECT_TRUE(dom.contains(QString::fromUtf8("<td>Jürgen Müller</td>")));
    EXPECT_TRUE(dom.contains(QString::fromUtf8("<td>Björn Weiß</td>")));
    EXPECT_TRUE(dom.contains("Top 20 Statistiken"));
    EXPECT_TRUE(dom.contains("Stint Details"));
    EXPECT_GE(dom.count("<table"), 10);
    // The lap of 5.1 seconds appears in the top 20 and again in the stint details.
    EXPECT_GE(dom.count("<td>5.100</td>"), 2);
}
