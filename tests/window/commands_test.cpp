// The commands of the window: the report, the hidden lap file, their failures and the
// progress dialog of long work.

#include "window/main_window.h"
#include "window/switch_box.h"
#include "window_test_support.h"

#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <thread>

using namespace korax;
using window::Form1;

// Drives the report and lap file commands through the controls of a Form1. The scripted core
// records what the window hands over and fails on demand, the prompts collect the messages, and
// the URL handler catches files meant for the browser. A typical case prepares core and settings,
// loads the form, clicks, and then compares these three records.
class CommandsTest : public QObject {
    Q_OBJECT

    window::test::ScriptedCore core;
    window::test::RecordingPrompts prompts;
    std::unique_ptr<window::test::TestStore> settings;
    QList<QUrl> opened;

public slots:
    void openFile(const QUrl& url) { opened << url; }

private slots:
    // Qt keeps URL handlers for the whole process and calls the slot by its name, so openFile must
    // stay an invokable slot. The handler is removed at the end because it points at this object.
    void initTestCase() { QDesktopServices::setUrlHandler("file", this, "openFile"); }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("file"); }
    void init() {
        // Fresh members before each test function: a leftover failOn, noBrowser or duringWrite
        // would change the next test.
        core = {};
        prompts = {};
        settings = std::make_unique<window::test::TestStore>();
        opened.clear();
    }

    void reportTakesTheWindowsValues() {
        // Stored before load(), which brings them into the controls.
        settings->setOwn("Ordner", "/tmp/berichte");
        settings->setOwn("CHK1", "0");
        settings->setOwn("CHK4", "2");
        settings->setOwn("CHK5", "1");
        settings->setOwn("CHK7", "0");
        core.reportFile = "/tmp/berichte/bericht.htm";
        Form1 form(core, settings->store, prompts);
        QVERIFY(form.load({}));
        // Set after load(), so the report can have these values only from the boxes as they stand
        // at the click.
        window::test::controls(form).txtMinZeit->setText("0.3");
        window::test::controls(form).txtAnomalie->setText("9");
        window::test::controls(form).txtSpuren->setText("6");
        window::test::controls(form).cmdAusgabe->click();
        QCOMPARE(core.reports.size(), std::size_t(1));
        const window::CommandInputs& in = core.reports.front();
        QCOMPARE(in.parameters.ordner, "/tmp/berichte");
        QCOMPARE(in.parameters.minZeit, "0.3");
        QCOMPARE(in.parameters.anomalie, "9");
        QCOMPARE(in.parameters.spuren, "6");
        // Entries 1, 4, 5 and 7 are the values stored above, with 2 as the grayed state of switch
        // 4. The other five are 1 although this test stored nothing for them.
        QCOMPARE(in.parameters.chk, (std::array<int, 9>{1, 0, 1, 1, 2, 1, 1, 0, 1}));
        QCOMPARE(in.race.strecke, form.detail().strecke);
        QCOMPARE(in.race.rennName, form.detail().rennName);
        // The colours count from 0, so entry 1 belongs to lane 2.
        QCOMPARE(in.parameters.farbe[1], "#00AFFF");
        // The completed folder shows in the box, the report opens in the browser.
        QCOMPARE(window::test::controls(form).AusgabePfad->text(), "/tmp/berichte/");
        QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile("/tmp/berichte/bericht.htm")}));

        // Switch 6 decides about opening alone: the second report is still written, while the list
        // of opened files stays at one.
        window::test::controls(form).chkAusgabe[6]->click();
        window::test::controls(form).cmdAusgabe->click();
        QCOMPARE(core.reports.size(), std::size_t(2));
        QCOMPARE(opened.size(), 1); // not opened while the switch is off
        QVERIFY(prompts.messages.empty());
    }

    // The report is written; that no browser could be started is said, naming the file.
    void reportWithoutBrowserSaysSo() {
        core.reportFile = "/tmp/berichte/bericht.htm";
        prompts.noBrowser = true;
        Form1 form(core, settings->store, prompts);
        QVERIFY(form.load({}));
        window::test::controls(form).cmdAusgabe->click();
        QCOMPARE(core.reports.size(), std::size_t(1));
        QCOMPARE(prompts.messages.size(), std::size_t(1));
        QCOMPARE(prompts.lastText(),
                 QStringLiteral("Der Bericht „%1“ ist geschrieben, aber kein Browser konnte ihn öffnen.")
                     .arg(QDir::toNativeSeparators(QStringLiteral("/tmp/berichte/bericht.htm"))));
        QCOMPARE(prompts.messages.back().icon, window::Prompts::Icon::Warning);
        // Switched off, nothing is opened and nothing said.
        window::test::controls(form).chkAusgabe[6]->click();
        window::test::controls(form).cmdAusgabe->click();
        // noBrowser is still set, so a second message would appear here if the window tried to
        // open the report.
        QCOMPARE(prompts.messages.size(), std::size_t(1));
    }

    void failingReportShowsItsMessageAndGoesOn() {
        Form1 form(core, settings->store, prompts);
        QVERIFY(form.load({}));
        window::test::controls(form).AusgabePfad->setText("/nirgends");
        // failOn names the core call that fails, and it keeps failing until the name is cleared.
        core.failOn = "writeReport";
        window::test::controls(form).cmdAusgabe->click();
        QCOMPARE(prompts.messages.size(), std::size_t(1));
        QCOMPARE(prompts.lastText(), "Fehler in writeReport");
        // The folder gets its closing slash only when the report succeeds. After a failure the box
        // keeps exactly what was typed.
        QCOMPARE(window::test::controls(form).AusgabePfad->text(), "/nirgends");
        QVERIFY(opened.isEmpty());
        // The window goes on, and closing still saves.
        core.failOn.clear();
        // The same folder again, now without the failure: this click adds the slash that the
        // closing form then saves.
        window::test::controls(form).cmdAusgabe->click();
        QCOMPARE(core.reports.size(), std::size_t(1));
        form.close();
        QCOMPARE(settings->ownOnDisk("Ordner"), "/nirgends/"); // as the completed folder
    }

    void lapFileByShortcutOnly() {
        Form1 form(core, settings->store, prompts);
        QVERIFY(form.load({}));
        form.show();
        form.activateWindow();
        // Qt delivers a shortcut only in the active window, so the key press has to wait for
        // activation.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The button is hidden, which leaves the shortcut as the user's way to this command.
        QVERIFY(window::test::controls(form).Command1->isHidden());
        QCOMPARE(window::test::controls(form).Command1->text(), "Erzeuge SRT Datei");
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(core.lapFiles.size(), std::size_t(1));
        QCOMPARE(prompts.lastText(), "SRT Datei erstellt!");

        core.failOn = "writeLapFile";
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(prompts.lastText(), "Fehler in writeLapFile"); // and no "SRT Datei erstellt!"
        // One message for the success and one for the failure; a third would mean that the failed
        // call still reported a finished file.
        QCOMPARE(prompts.messages.size(), std::size_t(2));
    }

    // Long work shows a progress dialog after half a second; quick work never does.
    void progressDialogForLongWork() {
        Form1 form(core, settings->store, prompts);
        QVERIFY(form.load({}));
        form.show();
        // The progress dialog is not among the form's controls, so it is looked for among all
        // top-level widgets of the application.
        auto progressShown = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QProgressDialog*>(w) && w->isVisible())
                    return true;
            return false;
        };
        // Both flags start with the wrong answer, so a timer that never fires fails the test
        // instead of passing it.
        bool seenEarly = true, seenLate = false;
        QTimer early, late;
        early.setSingleShot(true);
        late.setSingleShot(true);
        connect(&early, &QTimer::timeout, [&] { seenEarly = progressShown(); });
        connect(&late, &QTimer::timeout, [&] { seenLate = progressShown(); });
        // The write takes 1200 ms. The first look at 200 ms falls before the half second, the
        // second at 900 ms after it but before the end. Both timers can fire in time only if the
        // event loop keeps running during the write, so this also shows that the window stays
        // responsive.
        early.start(200);
        late.start(900);
        core.duringWrite = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1200)); };
        window::test::controls(form).cmdAusgabe->click();
        QVERIFY(!seenEarly);
        QVERIFY(seenLate);
        // The dialog must be gone by the time click() returns.
        QVERIFY(!progressShown());
        QCOMPARE(core.reports.size(), std::size_t(1));
    }
};

KORAX_WINDOW_TEST_MAIN(CommandsTest)
#include "commands_test.moc"
