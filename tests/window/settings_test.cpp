// The parameters between runs: restored into the controls at start-up, saved from them at
// closing, through the real settings store in a folder of the test's own.

#include "session/parameters.h"
#include "window/main_window.h"
#include "window/switch_box.h"
#include "window_test_support.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace korax;
using window::Form1;

// Checks that Form1 restores its parameters in load() and writes them back in close(), against a
// settings store in a temporary folder. A test can plant stored values with setOwn() or
// setRaceProgram() before it loads a form. Where the saved state matters, the form lives in a
// block of its own and is closed and gone before the result is read, either by ownOnDisk() through
// a second store or by a second form.
class SettingsTest : public QObject {
    Q_OBJECT

    window::test::ScriptedCore core;
    window::test::RecordingPrompts prompts;
    std::unique_ptr<window::test::TestStore> settings;

    // Values come out in index order, so position i stands for the stored key CHKi. A value is 0,
    // 1 or, for a grayed box, 2.
    static std::array<int, 9> switches(const Form1& form) {
        std::array<int, 9> v{};
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = window::test::controls(form).chkAusgabe[i]->value();
        return v;
    }

private slots:
    void init() {
        core = {};
        prompts = {};
        settings = std::make_unique<window::test::TestStore>();
    }

    void freshStoreGivesTheDefaults() {
        {
            Form1 form(core, settings->store, prompts);
            QVERIFY(form.load({}));
            QCOMPARE(window::test::controls(form).txtSpuren->text(), "4");
            QCOMPARE(window::test::controls(form).txtAnomalie->text(), "8");
            QCOMPARE(window::test::controls(form).txtMinZeit->text(), "0.2");
            QCOMPARE(window::test::controls(form).AusgabePfad->text(),
                     session::Parameters::defaultOutputFolder(QCoreApplication::applicationDirPath()));
            QCOMPARE(switches(form), (std::array<int, 9>{1, 1, 1, 1, 0, 0, 1, 1, 1}));
            // Rows count from 0 and the lane names from 1, so row 1 is Spur2.
            QCOMPARE(window::test::controls(form).List1->item(1)->text(), "#00AFFF;Spur2");
            form.close();
        }
        // Closing writes every key, the texts as they stand.
        const std::pair<const char*, const char*> written[] = {
            {"Spuren", "4"}, {"Anomalie", "8"}, {"MinZeit", "0.2"},    {"CHK0", "1"},         {"CHK4", "0"},
            {"CHK5", "0"},   {"CHK8", "1"},     {"Farbe1", "#FFFF00"}, {"Farbe8", "#F0FF00"},
        };
        // A key that was never written would read as the absent marker, so the "0" of CHK4 proves
        // that cleared switches are saved too.
        for (const auto& [key, value] : written)
            QCOMPARE(settings->ownOnDisk(key), QString(value));
    }

    void raceProgramsLaneCountWins() {
        // The two sections get different numbers, so that the 6 can only come from the race
        // program's. Closing then replaces the own 3 with that 6.
        settings->setRaceProgram("Spuren", "6");
        settings->setOwn("Spuren", "3");
        {
            Form1 form(core, settings->store, prompts);
            QVERIFY(form.load({}));
            QCOMPARE(window::test::controls(form).txtSpuren->text(), "6");
            form.close();
        }
        QCOMPARE(settings->ownOnDisk("Spuren"), "6");
    }

    void raceProgramsZeroFallsBackToOwn() {
        // Zero doesn't count as a lane count here: the own 3 applies.
        settings->setRaceProgram("Spuren", "0");
        settings->setOwn("Spuren", "3");
        Form1 form(core, settings->store, prompts);
        QVERIFY(form.load({}));
        QCOMPARE(window::test::controls(form).txtSpuren->text(), "3");
    }

    // A stored "CHK2" of "0" with "CHK5" of "1": the switch rule holds after the restore, and
    // the cleared "Stint Details" is what gets stored. A stored "2" grays "Top 20 Zeiten".
    void storedSwitchesRunTheRule() {
        settings->setOwn("CHK2", "0");
        // Stored as set, but switch 2 at 0 clears and disables switch 5 during load(), so closing
        // turns this 1 into 0 on disk.
        settings->setOwn("CHK5", "1");
        settings->setOwn("CHK4", "2");
        {
            Form1 form(core, settings->store, prompts);
            QVERIFY(form.load({}));
            QCOMPARE(window::test::controls(form).chkAusgabe[2]->value(), 0);
            QCOMPARE(window::test::controls(form).chkAusgabe[5]->value(), 0);
            QVERIFY(!window::test::controls(form).chkAusgabe[5]->isEnabled());
            QCOMPARE(window::test::controls(form).chkAusgabe[4]->checkState(), Qt::PartiallyChecked);
            form.close();
        }
        QCOMPARE(settings->ownOnDisk("CHK2"), "0");
        QCOMPARE(settings->ownOnDisk("CHK5"), "0");
        QCOMPARE(settings->ownOnDisk("CHK4"), "2");
    }

    void changedValuesComeBack() {
        {
            Form1 form(core, settings->store, prompts);
            QVERIFY(form.load({}));
            window::test::controls(form).txtAnomalie->setText("0,5"); // stored unchecked, as typed
            window::test::controls(form).AusgabePfad->setText("/srv/berichte/");
            // The default is 1, so one click makes it 0.
            window::test::controls(form).chkAusgabe[0]->click();
            window::test::controls(form).List1->setCurrentRow(2);
            // Must stand before the click on Command3: without an answer the prompt reports a
            // cancel. The colour goes to the row selected above, index 2, which is Spur3.
            prompts.colourAnswer = QColor(0x12, 0x34, 0x56);
            window::test::controls(form).Command3->click();
            form.close();
        }
        Form1 again(core, settings->store, prompts);
        QVERIFY(again.load({}));
        QCOMPARE(window::test::controls(again).txtAnomalie->text(), "0,5");
        QCOMPARE(window::test::controls(again).AusgabePfad->text(), "/srv/berichte/");
        QCOMPARE(window::test::controls(again).chkAusgabe[0]->value(), 0);
        QCOMPARE(again.farben()[2], "#123456");
        QCOMPARE(window::test::controls(again).List1->item(2)->text(), "#123456;Spur3");
    }
};

KORAX_WINDOW_TEST_MAIN(SettingsTest)
#include "settings_test.moc"
