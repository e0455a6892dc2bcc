// The start-up: database choice, the lock-file check with the title and the warning, the
// failed start, the database switch and the single instance.

#include "race/lock_file.h"
#include "window/main_window.h"
#include "window/startup.h"
#include "window_test_support.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

using namespace korax;
using window::Form1;

// Exercises Form1::load() and the steps around it: which database name the arguments lead to, what
// a lock file does to the title and to Label6, and how failures in the core are reported. No
// database is opened, since ScriptedCore only records calls and throws at the one named in failOn;
// the lock files are real. init() therefore makes a fresh temporary folder the working folder for
// each test function, and cleanup() puts the old one back. SingleInstance and the lock file
// functions are tested directly, without a window.
class StartupTest : public QObject {
    Q_OBJECT

    window::test::ScriptedCore core;
    window::test::RecordingPrompts prompts;
    std::unique_ptr<window::test::TestStore> settings;
    std::unique_ptr<QTemporaryDir> folder;
    QString previousFolder;

    // Only the size matters to the user count, so the content is zero bytes. The file closes when
    // f goes out of scope, which puts its full length on disk before the caller loads the form.
    void writeLockFile(const QString& name, int bytes) {
        QFile f(QDir(folder->path()).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, '\0'));
    }

private slots:
    void init() {
        core = {};
        prompts = {};
        settings = std::make_unique<window::test::TestStore>();
        folder = std::make_unique<QTemporaryDir>();
        // Remembered before the change, as cleanup() needs it. load() finds the lock file through
        // the working folder.
        previousFolder = QDir::currentPath();
        QDir::setCurrent(folder->path());
    }
    void cleanup() {
        // Leaves the folder before reset() deletes it, as a system may refuse to remove a working
        // folder that is in use.
        QDir::setCurrent(previousFolder);
        folder.reset();
    }

    void databaseByArgument_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("database");
        QTest::addRow("none") << QStringList{} << "trakondatv1.mdb";
        // Only a single argument of exactly "1" picks trakondat.mdb. The rows below show that a
        // second argument or a leading zero leads back to the default.
        QTest::addRow("1") << QStringList{"1"} << "trakondat.mdb";
        QTest::addRow("2") << QStringList{"2"} << "trakondatv1.mdb";
        QTest::addRow("1 1") << QStringList{"1", "1"} << "trakondatv1.mdb";
        QTest::addRow("01") << QStringList{"01"} << "trakondatv1.mdb";
    }
    void databaseByArgument() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, database);
        Form1 form(core, settings->store, prompts);
        QVERIFY(form.load(arguments));
        QCOMPARE(window::test::controls(form).cbDatenbank->currentText(), database);
        QCOMPARE(core.databaseName, database);
        QCOMPARE(window::test::controls(form).cbDatenbank->count(), 2);
        QCOMPARE(window::test::controls(form).cbDatenbank->itemText(0), "trakondat.mdb");
        // Item 1 is spelt TrakonDatV1.mdb, while the name in use and the box's text stay in lower
        // case.
        QCOMPARE(window::test::controls(form).cbDatenbank->itemText(1), "TrakonDatV1.mdb");
        QVERIFY(window::test::controls(form).cbDatenbank->isHidden());
    }

    void sequence() {
        Form1 form(core, settings->store, prompts);
        QCOMPARE(form.windowTitle(), "KORAX 2 WEB KoraxVers: ");
        QVERIFY(form.load({}));
        // Compares the order and also what is absent: refreshDataKorax1 isn't called at start-up,
        // and with no race in the list there is no felderFuellen.
        QCOMPARE(core.calls, (QStringList{"setDatabaseName", "probeDatabase", "refreshDataKorax",
                                          "detectKoraxVers", "rennenFuellen"}));
    }

    // The lock file lies beside the database, in whatever case its name is spelt.
    void titleAndWarningByLockFile_data() {
        QTest::addColumn<QString>("lockName");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("koraxVers");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("warning");
        QTest::addRow("none") << QString() << 0 << 2 << "KORAX 2 WEB KoraxVers: 2 -  0 Benutzer angemeldet"
                              << false;
        QTest::addRow("0 bytes") << "trakondatv1.LDB" << 0 << 2
                                 << "KORAX 2 WEB KoraxVers: 2 -  0 Benutzer angemeldet" << false;
        // One user per full 64 bytes: 63 / 64 gives 0 and no warning, 128 / 64 gives 2 and the
        // warning.
        QTest::addRow("63 bytes") << "trakondatv1.ldb" << 63 << 1
                                  << "KORAX 2 WEB KoraxVers: 1 -  0 Benutzer angemeldet" << false;
        QTest::addRow("128 bytes") << "TRAKONDATV1.ldb" << 128 << 2
                                   << "KORAX 2 WEB KoraxVers: 2 -  2 Benutzer angemeldet" << true;
        QTest::addRow("other database")
            << "trakondat.LDB" << 128 << 2 << "KORAX 2 WEB KoraxVers: 2 -  0 Benutzer angemeldet" << false;
    }
    void titleAndWarningByLockFile() {
        QFETCH(QString, lockName);
        QFETCH(int, bytes);
        QFETCH(int, koraxVers);
        QFETCH(QString, title);
        QFETCH(bool, warning);
        if (!lockName.isEmpty())
            writeLockFile(lockName, bytes);
        core.koraxVers = koraxVers;
        Form1 form(core, settings->store, prompts);
        QVERIFY(form.load({}));
        QCOMPARE(form.windowTitle(), title);
        // isHidden() asks for the label's own state; isVisible() would also depend on its parents
        // being shown.
        QCOMPARE(window::test::controls(form).Label6->isHidden(), !warning);
        QVERIFY(prompts.messages.empty());
    }

    // While the warning shows, a double click on the results opens no editor.
    void doubleClickOnlyWithoutWarning() {
        writeLockFile("trakondatv1.LDB", 64);
        Form1 form(core, settings->store, prompts);
        QVERIFY(form.load({}));
        QVERIFY(!window::test::controls(form).Label6->isHidden());
        core.calls.clear();
        // The scripted core supplies no result rows here, so one is added for item(0) to return.
        window::test::controls(form).lbErgebnis[7]->addItem("12.345");
        emit window::test::controls(form).lbErgebnis[7]->itemDoubleClicked(
            window::test::controls(form).lbErgebnis[7]->item(0));
        QVERIFY(core.calls.isEmpty());
    }

    void databaseThatCannotOpen() {
        // The core throws from this call after recording it; load() turns that into a message and
        // returns false.
        core.failOn = "refreshDataKorax";
        Form1 form(core, settings->store, prompts);
        QVERIFY(!form.load({}));
        QCOMPARE(prompts.messages.size(), std::size_t(1));
        QCOMPARE(prompts.lastText(), "Fehler in refreshDataKorax");
        form.close();
        QCOMPARE(settings->ownOnDisk("Anomalie"), "<absent>"); // ends without saving
    }

    void closingSavesTheTextsUnchecked() {
        Form1 form(core, settings->store, prompts);
        QVERIFY(form.load({}));
        window::test::controls(form).txtAnomalie->setText("abc");
        window::test::controls(form).txtSpuren->setText("6");
        form.close();
        QCOMPARE(settings->ownOnDisk("Anomalie"), "abc");
        QCOMPARE(settings->ownOnDisk("Spuren"), "6");
        QCOMPARE(settings->ownOnDisk("Farbe1"), "#FFFF00");
    }

    void databaseSwitch() {
        // Only trakondatv1 has a lock file, and 192 / 64 gives 3 users. A recount after the switch
        // to trakondat.mdb would give 0, so the 3 in the later title shows that the number of the
        // start is kept.
        writeLockFile("trakondatv1.LDB", 192);
        Form1 form(core, settings->store, prompts);
        QVERIFY(form.load({}));
        core.calls.clear();
        core.koraxVers = 1;
        window::test::controls(form).cbDatenbank->setCurrentIndex(0);
        // The open sources are closed before the name changes. A switch refreshes both of them and
        // skips probeDatabase, unlike the start.
        QCOMPARE(core.calls, (QStringList{"closeDataSources", "setDatabaseName", "refreshDataKorax",
                                          "refreshDataKorax1", "detectKoraxVers", "rennenFuellen"}));
        QCOMPARE(core.databaseName, "trakondat.mdb");
        // The new version, the user count of the start.
        QCOMPARE(form.windowTitle(), "KORAX 2 WEB KoraxVers: 1 -  3 Benutzer angemeldet");

        // A refill that breaks off: the list shows what was read, and nothing is selected.
        core.races = [](browser::RaceList& list) {
            // Added but not selected before the throw, so the one row has to survive while
            // selected() stays empty.
            list.add("2019.01.01 - 10:00  - Neujahr", 3);
            throw std::runtime_error("Tabelle rennen beschädigt");
        };
        window::test::controls(form).cbDatenbank->setCurrentIndex(1);
        QCOMPARE(prompts.lastText(), "Tabelle rennen beschädigt");
        QCOMPARE(window::test::controls(form).lbRennen->count(), 1);
        QVERIFY(window::test::controls(form).lbRennen->selectedItems().isEmpty());
        QVERIFY(!form.raceList().selected());
        core.races = nullptr;

        // A switch that fails shows its message and the window goes on.
        core.failOn = "refreshDataKorax";
        window::test::controls(form).cbDatenbank->setCurrentIndex(0);
        QCOMPARE(prompts.lastText(), "Fehler in refreshDataKorax");
        QCOMPARE(prompts.messages.back().icon, window::Prompts::Icon::Warning);
    }

    void singleInstance() {
        const QString lockPath = QDir(folder->path()).filePath("instance.lock");
        {
            window::SingleInstance first(lockPath);
            QVERIFY(first.isFirst());
            // Refused while first is alive, even within one process; leaving the block frees the
            // path.
            window::SingleInstance second(lockPath);
            QVERIFY(!second.isFirst());
        }
        window::SingleInstance again(lockPath);
        QVERIFY(again.isFirst()); // the first run's lock went with it
        QVERIFY(!window::SingleInstance::defaultLockPath().isEmpty());
    }

    void lockFileArithmetic() {
        QCOMPARE(race::lockFileName("trakondatv1.mdb"), "trakondatv1.LDB");
        QCOMPARE(race::usersFromLockSize(0), 0);
        QCOMPARE(race::usersFromLockSize(63), 0);
        QCOMPARE(race::usersFromLockSize(64), 1);
        QCOMPARE(race::usersFromLockSize(128), 2);
        // The leading space adds to the one after the dash, which gives the two spaces in the
        // window titles.
        QCOMPARE(window::angemeldeteUser(0), " 0 Benutzer angemeldet");
    }
};

KORAX_WINDOW_TEST_MAIN(StartupTest)
#include "startup_test.moc"
