// The rules the window keeps by itself: the switch rule, the three-state "Top 20 Zeiten", the
// two Validate rules, the row synchronisation and the lane colours.

#include "window/focus_guard.h"
#include "window/main_window.h"
#include "window/number_rules.h"
#include "window/switch_box.h"
#include "window_test_support.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

using namespace korax;
using window::Form1;

namespace {

using window::test::rows;
using window::test::selected;

// Fills a list without a loaded race. The blocker holds back the list's own signals until the
// function ends, so the window's selection handlers do not run while rows come and go. The model
// is a separate object and still reports the new rows to the view.
void fill(QListWidget* list, int count) {
    const QSignalBlocker quiet(list);
    list->clear();
    for (int i = 0; i < count; ++i)
        list->addItem(QString::number(i));
}

} // namespace

// Tests what the form does on its own, with a scripted core in place of a database. Most cases use
// the controls as they are built and call no load(); only the lane colours need one. The accepted
// number format comes from environment variables, so init() fixes LC_ALL before each case and the
// locale tests set it themselves before they build a form.
class FormRulesTest : public QObject {
    Q_OBJECT

    window::test::ScriptedCore core;
    window::test::RecordingPrompts prompts;
    std::unique_ptr<window::test::TestStore> settings;

private slots:
    void init() {
        core = {};
        prompts = {};
        settings = std::make_unique<window::test::TestStore>();
        // Fixes the number format, so the results do not depend on the locale of the machine.
        qputenv("LC_ALL", "C");
    }

    void switchRule() {
        Form1 form(core, settings->store, prompts);
        // These are pointers to the form's own boxes, valid as long as the form lives.
        const auto chk = window::test::controls(form).chkAusgabe;
        QVERIFY(chk[5]->isEnabled());
        chk[5]->click();
        QCOMPARE(chk[5]->value(), 1); // toggles while "Stintübersicht" is checked
        chk[2]->click();
        QCOMPARE(chk[2]->value(), 0);
        // Switch 5 depends on switch 2: clearing 2 both disables 5 and takes its check away, so a
        // disabled switch cannot stay on unseen.
        QVERIFY(!chk[5]->isEnabled());
        QCOMPARE(chk[5]->value(), 0);
        chk[2]->click();
        QVERIFY(chk[5]->isEnabled());
        QCOMPARE(chk[5]->value(), 0); // enabled again, but not checked again
        // A value set in code runs the same rule.
        chk[5]->setValue(1);
        // The grayed value 2 is not enough to keep switch 5 enabled; only the checked value 1 is.
        chk[2]->setValue(2);
        QVERIFY(!chk[5]->isEnabled());
        QCOMPARE(chk[5]->value(), 0);
    }

    void topZeitenThreeStates() {
        Form1 form(core, settings->store, prompts);
        window::SwitchBox* top = window::test::controls(form).chkAusgabe[4];
        QCOMPARE(top->value(), 0);
        QList<int> seen;
        // Four clicks make two full rounds. A plain three-state QCheckBox would go from unchecked
        // to grayed first, so the expected 1, 0, 1, 0 shows that the box picks its next state by
        // its own rule.
        for (int i = 0; i < 4; ++i) {
            top->click();
            seen << top->value();
        }
        QCOMPARE(seen, (QList<int>{1, 0, 1, 0})); // a click never grays it
        // The grayed state can be set from code, as happens with a stored setting of 2.
        top->setValue(2);
        QCOMPARE(top->checkState(), Qt::PartiallyChecked);
        top->click();
        QCOMPARE(top->value(), 1); // the next click leaves the grayed state
        top->click();
        QCOMPARE(top->value(), 0);
    }

    void numberRules_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("anomalie"); // which box
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // The rows in this loop must give the same answer in both formats, so the bounds do not
        // move with the locale.
        for (const char* loc : {"en_US", "de_DE"}) {
            auto row = [&](bool anomalie, const char* text, bool ok) {
                QTest::addRow("%s %s '%s'", loc, anomalie ? "Anomalie" : "MinZeit", text)
                    << QString(loc) << anomalie << QString(text) << ok;
            };
            // The lower bound for Anomalie lies above 0.5, and 1 itself passes. Blanks around the
            // number do no harm.
            row(true, "1", true);
            row(true, "12", true);
            row(true, "0.5", false);
            row(true, "abc", false);
            row(true, "", false);
            row(true, " 8 ", true);
            row(true, "-3", false);
            // MinZeit must be greater than 0.1: 0.11 passes and 0.1 itself does not. The point
            // also works in the German format, where it is the group separator.
            row(false, "0.11", true);
            row(false, "0.2", true);
            row(false, "0.1", false);
            row(false, "0", false);
            row(false, "x", false);
            row(false, "0,5", false); // a number in both formats, but its value read with "." is 0
            row(false, "5x", false);
            row(false, ".", false);
        }
        // Only the regional separators count as part of a number.
        QTest::addRow("de_DE Anomalie '1,5'") << "de_DE" << true << "1,5" << true;
        QTest::addRow("en_US Anomalie '1;5'") << "en_US" << true << "1;5" << false;
        // In the German format a comma text counts as a number, but its value is read with "." and
        // so ends at the comma. "1,5" above gives 1, enough for Anomalie, while "0,2" gives 0, too
        // little for MinZeit.
        QTest::addRow("de_DE MinZeit '0,2'") << "de_DE" << false << "0,2" << false;
        // Both points are decimal separators here, and two of them do not make a number.
        QTest::addRow("en_US MinZeit '1.5.5'") << "en_US" << false << "1.5.5" << false;
    }

    void numberRules() {
        QFETCH(QString, locale);
        QFETCH(bool, anomalie);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        const QLocale l(locale);
        // The separators come straight from QLocale, so this test does not depend on the
        // environment.
        const window::RegionalNumberFormat format{l.decimalPoint(), l.groupSeparator()};
        QCOMPARE(anomalie ? window::anomalieAccepted(text, format) : window::minZeitAccepted(text, format),
                 accepted);
    }

    void userFormatFollowsTheEnvironment_data() {
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lcNumeric");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("group");
        QTest::addRow("C") << QByteArray("C") << QByteArray() << "."
                           << ",";
        QTest::addRow("German") << QByteArray("de_DE.UTF-8") << QByteArray() << ","
                                << ".";
        QTest::addRow("German with modifier") << QByteArray("de_DE@euro") << QByteArray() << ","
                                              << ".";
        // With LC_ALL unset, LC_NUMERIC decides.
        QTest::addRow("numbers alone") << QByteArray() << QByteArray("de_DE.UTF-8") << ","
                                       << ".";
        // Both are set and disagree: LC_ALL wins, so the result is the English point and not the
        // German comma.
        QTest::addRow("English") << QByteArray("en_GB.UTF-8") << QByteArray("de_DE") << "."
                                 << ",";
    }
    void userFormatFollowsTheEnvironment() {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lcNumeric);
        QFETCH(QString, decimal);
        QFETCH(QString, group);
        const QByteArray lang = qgetenv("LANG");
        // LANG is taken away so that the result can come only from the two variables under test.
        qunsetenv("LANG");
        // An empty column means that the variable is unset, which is not the same as set to an
        // empty text.
        lcAll.isEmpty() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", lcAll);
        lcNumeric.isEmpty() ? qunsetenv("LC_NUMERIC") : qputenv("LC_NUMERIC", lcNumeric);
        const window::RegionalNumberFormat format = window::userNumberFormat();
        // The environment is put back before the comparisons, because a failing QCOMPARE leaves
        // the function at once and would otherwise skip this.
        qunsetenv("LC_NUMERIC");
        qputenv("LC_ALL", "C");
        if (!lang.isEmpty())
            qputenv("LANG", lang);
        QCOMPARE(format.decimalSeparator, decimal);
        QCOMPARE(format.groupSeparator, group);
    }

    // The Validate rule in the window: a rejected text keeps the focus, the text and the
    // clicked button's work undone, and shows the message; an accepted one lets the click go.
    void validateKeepsFocus_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("anomalie");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // One refused and one accepted text for each box, the same in both locales.
        for (const char* loc : {"en_US", "de_DE"}) {
            QTest::addRow("%s Anomalie 0.5", loc) << QString(loc) << true << "0.5" << false;
            QTest::addRow("%s Anomalie 1", loc) << QString(loc) << true << "1" << true;
            QTest::addRow("%s MinZeit 0,5", loc) << QString(loc) << false << "0,5" << false;
            QTest::addRow("%s MinZeit 0.11", loc) << QString(loc) << false << "0.11" << true;
        }
    }

    void validateKeepsFocus() {
        QFETCH(QString, locale);
        QFETCH(bool, anomalie);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        // Set before the form is built, so the form works with this locale from the start; the
        // next line confirms that it took effect.
        qputenv("LC_ALL", (locale + ".UTF-8").toUtf8());
        QCOMPARE(window::userNumberFormat().decimalSeparator, locale == "de_DE" ? "," : ".");
        Form1 form(core, settings->store, prompts);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QLineEdit* box =
            anomalie ? window::test::controls(form).txtAnomalie : window::test::controls(form).txtMinZeit;
        box->setFocus();
        // The focus may arrive only after some events have run, so this waits for it instead of
        // checking once.
        QTRY_COMPARE(QApplication::focusWidget(), box);
        box->setText(text);

        // By mouse: the click on "HTML Ausgabe".
        QTest::mouseClick(window::test::controls(form).cmdAusgabe, Qt::LeftButton);
        // Lets queued events run, so the focus is compared after the guard has finished.
        QTest::qWait(0);
        if (accepted) {
            QCOMPARE(QApplication::focusWidget(), window::test::controls(form).cmdAusgabe);
            QCOMPARE(core.reports.size(), std::size_t(1));
            QVERIFY(prompts.messages.empty());
            return;
        }
        const QString message = anomalie ? window::anomalieMessage() : window::minZeitMessage();
        QCOMPARE(QApplication::focusWidget(), box);
        QCOMPARE(box->text(), text);
        QVERIFY(core.reports.empty());
        // Leaving the box and coming back must count as one attempt: a check at both moves would
        // show the message twice.
        QCOMPARE(prompts.messages.size(), std::size_t(1));
        QCOMPARE(prompts.lastText(), message);
        QCOMPARE(prompts.messages.back().icon, window::Prompts::Icon::None);

        // By keyboard: Tab.
        QTest::keyClick(box, Qt::Key_Tab);
        QTest::qWait(0);
        QCOMPARE(QApplication::focusWidget(), box);
        // The Tab key is a new attempt and brings a message of its own.
        QCOMPARE(prompts.messages.size(), std::size_t(2));

        // Once corrected, the next click goes through.
        box->setText("5");
        QTest::mouseClick(window::test::controls(form).cmdAusgabe, Qt::LeftButton);
        QTest::qWait(0);
        QCOMPARE(QApplication::focusWidget(), window::test::controls(form).cmdAusgabe);
        QCOMPARE(core.reports.size(), std::size_t(1));
        QCOMPARE(prompts.messages.size(), std::size_t(2));
    }

    // A control marked as causing no validation takes the focus without a check.
    void controlWithoutValidation() {
        Form1 form(core, settings->store, prompts);
        // Set before the focus moves, since the guard decides at the moment the box is left.
        window::FocusGuard::setCausesValidation(window::test::controls(form).Command2, false);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        window::test::controls(form).txtAnomalie->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), window::test::controls(form).txtAnomalie);
        window::test::controls(form).txtAnomalie->setText("abc");
        QTest::mouseClick(window::test::controls(form).Command2, Qt::LeftButton);
        QTest::qWait(0);
        // The box still holds "abc", yet the button has the focus and its click went through.
        QCOMPARE(QApplication::focusWidget(), window::test::controls(form).Command2);
        QVERIFY(prompts.messages.empty());
        QCOMPARE(prompts.modalTitles.size(), std::size_t(1)); // the about dialog
        // The next control that does validate meets the rule.
        QTest::mouseClick(window::test::controls(form).cmdAusgabe, Qt::LeftButton);
        QTest::qWait(0);
        QCOMPARE(QApplication::focusWidget(),
                 window::test::controls(form).cmdAusgabe); // the box had lost the focus already
    }

    void rowSynchronisation() {
        Form1 form(core, settings->store, prompts);
        // All lists need rows first, because a list without the wanted row could not follow the
        // selection.
        for (QListWidget* l : window::test::controls(form).lbErgebnis)
            fill(l, 5);
        for (QListWidget* l : window::test::controls(form).lbRennInfo)
            fill(l, 4);
        // Any list of the group can lead: row 3 set in one list appears in all the others, and the
        // next step repeats this from another list.
        window::test::controls(form).lbErgebnis[9]->setCurrentRow(3);
        for (QListWidget* l : window::test::controls(form).lbErgebnis)
            QCOMPARE(selected(l), 3); // the hidden id list too
        window::test::controls(form).lbErgebnis[8]->setCurrentRow(1);
        for (QListWidget* l : window::test::controls(form).lbErgebnis)
            QCOMPARE(selected(l), 1);
        // The two lbRennInfo lists form a group of their own and stay without a selection.
        for (QListWidget* l : window::test::controls(form).lbRennInfo)
            QCOMPARE(selected(l), -1);
        window::test::controls(form).lbRennInfo[0]->setCurrentRow(2);
        QCOMPARE(selected(window::test::controls(form).lbRennInfo[1]), 2);
        window::test::controls(form).lbRennInfo[1]->setCurrentRow(0);
        QCOMPARE(selected(window::test::controls(form).lbRennInfo[0]), 0);
        // The reverse also holds: moving the info lists leaves the result lists on row 1.
        QCOMPARE(selected(window::test::controls(form).lbErgebnis[0]), 1);
    }

    void resultListsScrollTogether() {
        Form1 form(core, settings->store, prompts);
        // 60 rows are far more than fit, which gives the scroll bars the range checked below.
        for (QListWidget* l : window::test::controls(form).lbErgebnis)
            fill(l, 60);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // This list shows the scroll bar for the group. The bars of the others are invisible but
        // still hold a position, so they can be compared.
        QScrollBar* bar = window::test::controls(form).lbErgebnis[10]->verticalScrollBar();
        QVERIFY(bar->maximum() > 20);
        QVERIFY(!window::test::controls(form).lbErgebnis[0]->verticalScrollBar()->isVisible());
        bar->setValue(20);
        for (QListWidget* l : window::test::controls(form).lbErgebnis)
            if (!l->isHidden()) // the hidden id list has nothing to show
                QCOMPARE(l->verticalScrollBar()->value(), 20);
        // Selecting a row far down in one list brings every list there.
        window::test::controls(form).lbErgebnis[1]->setCurrentRow(55);
        // How far the list scrolls depends on row height and window size, so the value is read
        // from the list and not written down. Being above 20 proves that the selection moved it.
        const int value = window::test::controls(form).lbErgebnis[1]->verticalScrollBar()->value();
        QVERIFY(value > 20);
        for (QListWidget* l : window::test::controls(form).lbErgebnis)
            if (!l->isHidden())
                QCOMPARE(l->verticalScrollBar()->value(), value);
    }

    void laneColours() {
        Form1 form(core, settings->store, prompts);
        // load() fills List1 and the colours; without it there would be no rows to compare.
        QVERIFY(form.load({}));
        QCOMPARE(rows(window::test::controls(form).List1),
                 (QStringList{"#FFFF00;Spur1", "#00AFFF;Spur2", "#FFFFFF;Spur3", "#FF0000;Spur4",
                              "#00FF00;Spur5", "#F0FF0F;Spur6", "#FFFF0F;Spur7", "#F0FF00;Spur8"}));
        QCOMPARE(selected(window::test::controls(form).List1), -1);
        // Without a selected lane there is nothing to recolour, so the button starts disabled.
        QVERIFY(!window::test::controls(form).Command3->isEnabled());

        window::test::controls(form).List1->setCurrentRow(1);
        // The colour text is read as red, green and blue: "#00AFFF" gives 0, AF = 175 and FF =
        // 255.
        QCOMPARE(form.command3Colour(), QColor(0, 175, 255));
        QVERIFY(window::test::controls(form).Command3->isEnabled());

        // Cancel changes nothing.
        prompts.colourAnswer.reset();
        window::test::controls(form).Command3->click();
        // The colour dialog starts from the colour of the selected lane.
        QCOMPARE(prompts.colourAskedWith, QColor(0, 175, 255));
        QCOMPARE(form.farben()[1], "#00AFFF");
        // After a cancel the lane stays selected and the button enabled, so the user can try again
        // at once.
        QCOMPARE(selected(window::test::controls(form).List1), 1);
        QVERIFY(window::test::controls(form).Command3->isEnabled());

        // A pick for lane 4: the colour value 1223476 (hexadecimal 12AB34) is #34AB12.
        window::test::controls(form).List1->setCurrentRow(3);
        // The colour value holds red in its lowest byte, so 12AB34 splits into red 34, green AB
        // and blue 12, the reverse of the order in the text.
        prompts.colourAnswer = QColor(0x34, 0xAB, 0x12);
        window::test::controls(form).Command3->click();
        QCOMPARE(form.farben()[3], "#34AB12");
        QCOMPARE(window::test::controls(form).List1->item(3)->text(), "#34AB12;Spur4");
        // An accepted pick ends the selection and disables the button, so the next one has to
        // start by choosing a lane.
        QCOMPARE(selected(window::test::controls(form).List1), -1);
        QVERIFY(!window::test::controls(form).Command3->isEnabled());
        QCOMPARE(form.command3Colour(), QColor(0x34, 0xAB, 0x12));

        // Pure red (colour value 255) and a small value (15).
        const std::pair<QColor, QString> picks[] = {{QColor(255, 0, 0), "#FF0000"},
                                                    {QColor(15, 0, 0), "#0F0000"}};
        // Value 15 has to be padded to "0F"; without the zero the text would be a digit short. The
        // row is selected anew in each round because the pick before cleared it.
        for (const auto& [colour, text] : picks) {
            window::test::controls(form).List1->setCurrentRow(0);
            prompts.colourAnswer = colour;
            window::test::controls(form).Command3->click();
            QCOMPARE(form.farben()[0], text);
        }
    }
};

KORAX_WINDOW_TEST_MAIN(FormRulesTest)
#include "form_rules_test.moc"
