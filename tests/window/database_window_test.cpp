// The window on real race databases, built with the fixture writer: start-up with both schema
// versions, the race list and detail view, the database switch, the report and the lap file.

#include "support/path_form.h"
#include "support/race_fixture.h"
#include "window/core_services.h"
#include "window/main_window.h"
#include "window_test_support.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace korax;
using window::Form1;

namespace {

using window::test::rows;
using window::test::selected;

// Two races, the newer one first in the table, each with a result and a few laps.
void twoRaces(test::RaceFixture& f) {
    // Race 18 names its track and has two results and five laps on two lanes. Race 17 names no
    // track and has one result and no laps. The tests below rely on these numbers, for example in
    // the row counts of List2 and the line count of the lap file.
    f.race(18, "Frühjahrspreis", "01.02.2019", "10:00").set("BahnName", "Holzbahn");
    f.race(17, "Winterpokal", "24.12.2018", "14:30");
    f.result(17, "Anna", 1, 25.0, 251.3);
    f.result(18, "Bernd", 1, 30.0, 300.0);
    f.result(18, "Carla", 2, 29.5, 300.2);
    f.stintWithLaps(18, 1, 1, 1, "Bernd", {5.1, 4.9, 5.0});
    f.stintWithLaps(18, 1, 1, 2, "Carla", {5.3, 5.2});
}

} // namespace

// Runs the window with the real CoreServices on database files that each test writes into a
// fixture folder. The window finds its database through the current directory, which is shared by
// the whole process, so start() moves there and cleanup() moves back. Messages go to the recording
// prompts and opened reports to the URL handler, so no test waits for a user.
class DatabaseWindowTest : public QObject {
    Q_OBJECT

    window::test::RecordingPrompts prompts;
    std::unique_ptr<window::test::TestStore> settings;
    QString previousFolder;
    QList<QUrl> opened;

    // Starts the window in the fixture's folder.
    std::unique_ptr<Form1> start(window::CoreServices& core, const QString& folder,
                                 const QStringList& args = {}) {
        // Must come before load(), which looks for the database in the current directory. The
        // result of load() is not passed on; callers see a failed start in prompts.messages.
        QDir::setCurrent(folder);
        auto form = std::make_unique<Form1>(core, settings->store, prompts);
        form->load(args);
        return form;
    }

public slots:
    void openFile(const QUrl& url) { opened << url; }

private slots:
    void initTestCase() {
        previousFolder = QDir::currentPath();
        QDesktopServices::setUrlHandler("file", this, "openFile");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("file"); }
    void init() {
        prompts = {};
        settings = std::make_unique<window::test::TestStore>();
        opened.clear();
    }
    // Qt Test runs cleanup() after a failed test function too, so a failure does not leave the
    // next one in the wrong folder.
    void cleanup() { QDir::setCurrent(previousFolder); }

    void startShowsTheNewestRace_data() {
        QTest::addColumn<int>("version");
        // Both schema versions must give the same lists and texts; only the version in the title
        // differs.
        QTest::addRow("version 2") << 2;
        QTest::addRow("version 1") << 1;
    }
    void startShowsTheNewestRace() {
        QFETCH(int, version);
        test::RaceFixture f(version);
        twoRaces(f);
        f.write();
        window::CoreServices core;
        auto form = start(core, f.folder());
        QVERIFY2(prompts.messages.empty(), qPrintable(prompts.lastText()));
        QCOMPARE(form->windowTitle(),
                 QString("KORAX 2 WEB KoraxVers: %1 -  0 Benutzer angemeldet").arg(version));
        QVERIFY(window::test::controls(*form).Label6->isHidden());
        // The list runs from the oldest race to the newest, although the fixture adds race 18
        // first. The newest race is therefore the last row, and that is the one selected at the
        // start.
        QCOMPARE(rows(window::test::controls(*form).lbRennen),
                 (QStringList{"2018.12.24 - 14:30  - Winterpokal", "2019.02.01 - 10:00  - Frühjahrspreis"}));
        // The row carries the race id as user data, so the id does not have to be read back from
        // the text.
        QCOMPARE(window::test::controls(*form).lbRennen->item(1)->data(Qt::UserRole).toInt(), 18);
        QCOMPARE(selected(window::test::controls(*form).lbRennen), 1);
        // The selection filled the detail view.
        QCOMPARE(window::test::controls(*form).Strecke->text(), "Holzbahn");
        QCOMPARE(window::test::controls(*form).RStart->text(), "2019.02.01 10:00");
        QCOMPARE(form->detail().rennName, "Frühjahrspreis");
        QCOMPARE(rows(window::test::controls(*form).lbErgebnis[1]), (QStringList{"- Bernd", "- Carla"}));
        // A header appears for each of the four lanes, also for lanes 3 and 4, which have no laps.
        QCOMPARE(window::test::controls(*form).List2->count(), 4 + 3 + 2); // four lane headers, then the laps
        // The row after the first header is the fastest lap of lane 1: of 5.1, 4.9 and 5.0 seconds
        // it is the second, hence Runde 002 with 04.900.
        QCOMPARE(window::test::controls(*form).List2->item(1)->text(), "01   01   002   04.900  Bernd");

        // Another race, picked by the user.
        window::test::controls(*form).lbRennen->setCurrentRow(0);
        // Race 17 was written without a BahnName, so this text comes from the fixture and not from
        // twoRaces().
        QCOMPARE(window::test::controls(*form).Strecke->text(), "Clubbahn");
        QCOMPARE(window::test::controls(*form).RStart->text(), "2018.12.24 14:30");
        // A whole lap count keeps its decimal point with nothing after it: 25.0 becomes "25.".
        QCOMPARE(rows(window::test::controls(*form).lbErgebnis[3]), (QStringList{"- 25."}));
        // Race 17 has no laps, so only the four headers are left.
        QCOMPARE(rows(window::test::controls(*form).List2),
                 (QStringList(4, "Lauf Spur Runde Zeit    Fahrer")));
    }

    void namesFoundWhateverTheirCase() {
        test::RaceFixture f(2);
        twoRaces(f);
        // The database and its lock file differ in case from each other and from the name the
        // window asks for. On a file system that tells case apart, a plain lookup would find
        // neither.
        f.write("TrakonDatV1.MDB");
        QFile lock(QDir(f.folder()).filePath("TRAKONDATV1.ldb"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // The number of users follows from the size of the lock file, at 64 bytes for each: 128
        // bytes give 2. The bytes are all zero, so the count does not depend on names in them.
        lock.write(QByteArray(128, '\0'));
        lock.close();
        window::CoreServices core;
        auto form = start(core, f.folder());
        QVERIFY2(prompts.messages.empty(), qPrintable(prompts.lastText()));
        QCOMPARE(form->windowTitle(), "KORAX 2 WEB KoraxVers: 2 -  2 Benutzer angemeldet");
        QVERIFY(!window::test::controls(*form).Label6->isHidden());
        QCOMPARE(window::test::controls(*form).lbRennen->count(), 2);
    }

    void missingDatabaseEndsTheStart() {
        test::RaceFixture f(2);
        twoRaces(f);
        f.write("trakondat.mdb"); // the other one
        window::CoreServices core;
        QDir::setCurrent(f.folder());
        Form1 form(core, settings->store, prompts);
        QVERIFY(!form.load({}));
        QCOMPARE(prompts.messages.size(), std::size_t(1));
        QVERIFY2(prompts.lastText().contains("trakondatv1.mdb"), qPrintable(prompts.lastText()));
        form.close();
        // A form whose start failed saves nothing when it closes, so controls that were never
        // filled cannot replace stored settings.
        QCOMPARE(settings->ownOnDisk("Anomalie"), "<absent>");

        // With the argument "1" it is the one that opens.
        Form1 other(core, settings->store, prompts);
        // The argument selects the other database for this start; the folder and its file are the
        // same as before.
        QVERIFY(other.load({"1"}));
        QCOMPARE(window::test::controls(other).lbRennen->count(), 2);
    }

    void databaseSwitch() {
        test::RaceFixture v2(2);
        twoRaces(v2);
        v2.write();
        test::RaceFixture v1(1);
        v1.race(5, "Altes Rennen", "03.03.2003", "09:00");
        // Both databases have to lie in one folder for the switch. write() returns the path of the
        // finished file, and QFile::copy() refuses to overwrite, so a file already there would
        // fail the test.
        QVERIFY(QFile::copy(v1.write("trakondat.mdb"), QDir(v2.folder()).filePath("trakondat.mdb")));
        window::CoreServices core;
        auto form = start(core, v2.folder());
        QCOMPARE(form->windowTitle(), "KORAX 2 WEB KoraxVers: 2 -  0 Benutzer angemeldet");
        // The combo box starts at index 1, so going to 0 is a real change and makes the window
        // load again. Setting the index it already has would send no signal.
        window::test::controls(*form).cbDatenbank->setCurrentIndex(0); // "trakondat.mdb"
        QVERIFY2(prompts.messages.empty(), qPrintable(prompts.lastText()));
        QCOMPARE(form->windowTitle(), "KORAX 2 WEB KoraxVers: 1 -  0 Benutzer angemeldet");
        QCOMPARE(rows(window::test::controls(*form).lbRennen),
                 (QStringList{"2003.03.03 - 09:00  - Altes Rennen"}));
        // The detail view must follow as well, not only the title and the race list.
        QCOMPARE(form->detail().rennName, "Altes Rennen");
        window::test::controls(*form).cbDatenbank->setCurrentIndex(1); // "TrakonDatV1.mdb", found in any case
        QCOMPARE(form->windowTitle(), "KORAX 2 WEB KoraxVers: 2 -  0 Benutzer angemeldet");
        QCOMPARE(window::test::controls(*form).lbRennen->count(), 2);
    }

    void reportAndLapFile() {
        test::RaceFixture f(2);
        twoRaces(f);
        f.write();
        QTemporaryDir out;
        // Stored before start(), so load() puts the folder into the box without any typing.
        settings->setOwn("Ordner", out.path());
        window::CoreServices core;
        auto form = start(core, f.folder());
        window::test::controls(*form).cmdAusgabe->click();
        QVERIFY2(prompts.messages.empty(), qPrintable(prompts.lastText()));
        QCOMPARE(korax::test::pathForm(window::test::controls(*form).AusgabePfad->text()),
                 korax::test::pathForm(out.path() + "/"));
        QCOMPARE(opened.size(), 1);
        const QString report = opened.front().toLocalFile();
        QVERIFY2(QFile::exists(report), qPrintable(report));
        QVERIFY(report.startsWith(out.path() + "/"));
        QVERIFY2(report.endsWith("-18.htm"), qPrintable(report)); // the selected race
        QFile written(report);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("Holzbahn"));

        window::test::controls(*form).Command1->click();
        QCOMPARE(prompts.lastText(), "SRT Datei erstellt!");
        QFile laps(QDir(out.path()).filePath("Korax2Web.srt"));
        QVERIFY(laps.open(QIODevice::ReadOnly));
        // Each line ends in CR LF, so counting the pairs counts the lines: one header plus three
        // laps by Bernd and two by Carla.
        QCOMPARE(laps.readAll().count("\r\n"), 1 + 5); // the header and the five laps of race 18

        // A folder that cannot take the files: the messages, and the window goes on.
        window::test::controls(*form).AusgabePfad->setText(QDir(out.path()).filePath("fehlt/nicht/da"));
        window::test::controls(*form).cmdAusgabe->click();
        // One message is already there from the lap file written above, so the failed report makes
        // it two and the failed lap file three.
        QCOMPARE(prompts.messages.size(), std::size_t(2));
        // Still the report from before: a failed one must not be opened.
        QCOMPARE(opened.size(), 1);
        window::test::controls(*form).Command1->click();
        QCOMPARE(prompts.messages.size(), std::size_t(3));
        QVERIFY(prompts.lastText() != "SRT Datei erstellt!");
        window::test::controls(*form).lbRennen->setCurrentRow(0);
        QCOMPARE(form->detail().rennName, "Winterpokal");
    }

    void qualiHookRefillsTheDetailView() {
        test::RaceFixture f(2);
        twoRaces(f);
        f.write();
        window::CoreServices core;
        auto form = start(core, f.folder());
        // Race 18 has two results, so row 1 exists. Selecting it here selects the same row in the
        // other result lists.
        window::test::controls(*form).lbErgebnis[9]->setCurrentRow(1);
        QCOMPARE(selected(window::test::controls(*form).lbErgebnis[1]), 1);
        // The signal is sent directly because the form is not shown and a real double click would
        // need a visible row.
        emit window::test::controls(*form).lbErgebnis[9]->itemDoubleClicked(
            window::test::controls(*form).lbErgebnis[9]->item(1));
        QCOMPARE(rows(window::test::controls(*form).lbErgebnis[1]), (QStringList{"- Bernd", "- Carla"}));
        // The refilled texts equal the old ones, so the lost selection is what proves that the
        // lists were filled again.
        QCOMPARE(selected(window::test::controls(*form).lbErgebnis[1]), -1); // refilled, nothing selected
    }
};

KORAX_WINDOW_TEST_MAIN(DatabaseWindowTest)
#include "database_window_test.moc"
