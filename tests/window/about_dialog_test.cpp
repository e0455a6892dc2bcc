// frmAbout: its texts, and Enter and Escape close it like "OK".

#include "window/about_dialog.h"
#include "window/main_window.h"
#include "window_test_support.h"

#include <QLabel>
#include <QPushButton>

using namespace korax;

// Checks the about dialog first on its own, through its public labels and button, then as the
// window opens it. The direct cases need no core or settings; infoButtonOpensItModal builds a
// whole Form1 and looks at the dialog through the prompts' callback.
class AboutDialogTest : public QObject {
    Q_OBJECT

private slots:
    void texts() {
        window::AboutDialog about;
        QCOMPARE(about.windowTitle(), "Info zu Korax2WEB");
        QCOMPARE(about.lblTitle->text(), "Korax2WEB");
        QCOMPARE(about.lblVersion->text(), "Version 1.0.3");
        // isHidden() works here although the dialog was never shown; isVisible() would be false
        // for both labels.
        QVERIFY(!about.lblDescription[0]->isHidden());
        QVERIFY(about.lblDescription[1]->isHidden());
        QVERIFY(about.lblDescription[0]->text().startsWith("Erstellt aus den KORAX Racedaten"));
        QVERIFY(!about.lblDisclaimer->text().isEmpty());
        QCOMPARE(about.size(), QSize(380, 240));
        QCOMPARE(about.minimumSize(), about.maximumSize());
        QVERIFY(about.cmdOK->isDefault());
    }

    void enterAndEscapeClose_data() {
        QTest::addColumn<int>("key");
        QTest::addRow("Enter") << int(Qt::Key_Return);
        QTest::addRow("Escape") << int(Qt::Key_Escape);
    }
    void enterAndEscapeClose() {
        QFETCH(int, key);
        window::AboutDialog about;
        about.show();
        // The dialog must really be open first, or the check after the key press would pass
        // without proving anything.
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QTest::keyClick(&about, Qt::Key(key));
        QVERIFY(!about.isVisible());
    }

    void infoButtonOpensItModal() {
        window::test::ScriptedCore core;
        window::test::RecordingPrompts prompts;
        window::test::TestStore settings;
        bool modal = false;
        // The flag is set while the dialog is handed over, so it stays false if none arrives.
        prompts.onModal = [&](QDialog& d) { modal = d.isModal() && d.parentWidget() != nullptr; };
        window::Form1 form(core, settings.store, prompts);
        window::test::controls(form).Command2->click();
        QCOMPARE(prompts.modalTitles, (std::vector<QString>{"Info zu Korax2WEB"}));
        QVERIFY(modal);
    }
};

KORAX_WINDOW_TEST_MAIN(AboutDialogTest)
#include "about_dialog_test.moc"
