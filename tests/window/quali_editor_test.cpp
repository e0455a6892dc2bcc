// The double click on a result list: diaQuali with the selected row, the detail view filled
// again afterwards, and nothing at all while the warning Label6 shows.

#include "support/race_fixture.h"
#include "window/core_services.h"
#include "window/main_window.h"
#include "window/quali_dialog.h"
#include "window_test_support.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace korax;
using window::Form1;

// Drives Form1 through a double click on a result list and checks what reaches diaQuali and how
// the view looks afterwards. ScriptedCore supplies the race and its rows, and RecordingPrompts
// hands the dialog to the onModal callback instead of running it, so a test sets that callback
// before it emits itemDoubleClicked. The last test swaps the scripted core for CoreServices and a
// database written by RaceFixture. init() renews the shared members before each test function.
class QualiEditorTest : public QObject {
    Q_OBJECT

    window::test::ScriptedCore core;
    window::test::RecordingPrompts prompts;
    std::unique_ptr<window::test::TestStore> settings;

    // The race is selected as it is added, so load() goes on to fill the detail view and the lists
    // have rows to click on. Entry i of rows becomes list i of lbErgebnis, and one position across
    // the lists belongs to one driver.
    void fillTwoResults() {
        core.races = [](browser::RaceList& list) {
            list.select(list.add("2018.12.24 - 14:30  - Winterpokal", 17));
        };
        core.detail = [](browser::RaceDetail& view, const browser::DetailInputs&) {
            const QStringList rows[11] = {{"1", "2"},       {"- Jörg Müller", "- Anna Weiß"},
                                          {"- A", "- B"},   {"- 10,", "- 11,"},
                                          {"- 1,", "- 2,"}, {"- ,", "- ,"},
                                          {"- ,", "- ,"},   {"5,5", "5,25"},
                                          {"1", "2"},       {"2", "1"},
                                          {"10", "11"}};
            for (std::size_t i = 0; i < 11; ++i)
                view.lbErgebnis[i] = rows[i];
        };
    }

private slots:
    void init() {
        core = {};
        prompts = {};
        settings = std::make_unique<window::test::TestStore>();
        // Comes after core = {}, which also wipes the races and detail callbacks.
        fillTwoResults();
    }

    void opensWithTheSelectedRowAndFillsTheViewAgain() {
        Form1 form(core, settings->store, prompts);
        QVERIFY(form.load({}));
        // Only list 3 gets its row set; the dialog still has to show the values the other lists
        // hold at row 1.
        window::test::controls(form).lbErgebnis[3]->setCurrentRow(1);
        QStringList fields;
        prompts.onModal = [&](QDialog& d) {
            auto& q = static_cast<browser::diaQuali&>(d);
            QCOMPARE(q.parentWidget(), &form);
            fields = {q.txtName->text(),  q.txtQPos->text(),    q.txtID->text(),
                      q.txtQZeit->text(), q.txtQRunden->text(), q.txtQTyp->text()};
            q.CancelButton->click();
        };
        // Taken after load(), which has already filled the view, so that only the refill behind
        // the dialog counts. The callback clicks Cancel, and the refill happens all the same.
        const int fills = core.calls.count("felderFuellen");
        emit window::test::controls(form).lbErgebnis[3]->itemDoubleClicked(
            window::test::controls(form).lbErgebnis[3]->item(1));
        QCOMPARE(prompts.modalTitles, std::vector<QString>{"Quali Daten eingeben"});
        // Row 1 of the lists: the name from list 1, position 1 from list 9, 5,25 from list 7 with
        // its comma, 11 from list 10.
        QCOMPARE(fields, QStringList({"- Anna Weiß", "1", "2", "5,25", "11", "0"}));
        // Filled again, and no row selected afterwards.
        QCOMPARE(core.calls.count("felderFuellen"), fills + 1);
        QVERIFY(window::test::controls(form).lbErgebnis[3]->selectedItems().isEmpty());
    }

    // The emitted signal carries item 0, but emitting selects nothing. The empty fields show that
    // the dialog goes by the selection and not by the item passed along.
    void withoutASelectedRowTheFieldsAreEmpty() {
        Form1 form(core, settings->store, prompts);
        QVERIFY(form.load({}));
        QStringList fields;
        prompts.onModal = [&](QDialog& d) {
            auto& q = static_cast<browser::diaQuali&>(d);
            fields = {q.txtName->text(), q.txtQPos->text(), q.txtID->text(), q.txtQZeit->text(),
                      q.txtQRunden->text()};
        };
        emit window::test::controls(form).lbErgebnis[0]->itemDoubleClicked(
            window::test::controls(form).lbErgebnis[0]->item(0));
        QCOMPARE(fields, QStringList({"", "", "", "", ""}));
    }

    void nothingWhileTheWarningShows() {
        Form1 form(core, settings->store, prompts);
        QVERIFY(form.load({}));
        // Set after load(), because load() decides on this label itself from the lock file.
        window::test::controls(form).Label6->show();
        const int fills = core.calls.count("felderFuellen");
        emit window::test::controls(form).lbErgebnis[1]->itemDoubleClicked(
            window::test::controls(form).lbErgebnis[1]->item(0));
        QVERIFY(prompts.modalTitles.empty());
        QVERIFY(prompts.messages.empty());
        QCOMPARE(core.calls.count("felderFuellen"), fills);
    }

    // The whole way on a real database: the dialog's "OK" writes the file, the refilled view
    // shows the stored values.
    void okOnARealDatabase() {
        test::RaceFixture f(1);
        f.race(18, "Frühjahrspreis");
        f.result(18, "Bernd", 1, 30.0, 300.0)
            .set("qualizeit", 5.25)
            .set("qualirunden", 3)
            .set("qualiplazierung", 2);
        f.result(18, "Carla", 2, 29.5, 300.2)
            .set("qualizeit", 5.5)
            .set("qualirunden", 3)
            .set("qualiplazierung", 1);
        f.write();
        // The database is looked up in the working folder, so that moves to the fixture's folder
        // until the edit is written.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(f.folder());
        window::CoreServices services;
        Form1 form(services, settings->store, prompts);
        QVERIFY(form.load({}));
        QVERIFY2(prompts.messages.empty(), qPrintable(prompts.lastText()));
        window::test::controls(form).lbErgebnis[1]->setCurrentRow(1);
        prompts.onModal = [](QDialog& d) {
            auto& q = static_cast<browser::diaQuali&>(d);
            QCOMPARE(q.txtName->text(), "- Carla");
            QCOMPARE(q.txtQZeit->text(), "5.5");
            q.txtQZeit->setText("4.1234");
            q.txtQRunden->setText("4");
            q.OKButton->click();
        };
        emit window::test::controls(form).lbErgebnis[1]->itemDoubleClicked(
            window::test::controls(form).lbErgebnis[1]->item(1));
        QDir::setCurrent(previous);
        QVERIFY2(prompts.messages.empty(), qPrintable(prompts.lastText()));
        QCOMPARE(window::test::controls(form).lbErgebnis[1]->item(1)->text(), "- Carla");
        // The view gives at most three decimals here: 4.1234 typed comes back as 4.123. Bernd's
        // 5.25 below must stay, since the edit concerns Carla's row alone.
        QCOMPARE(window::test::controls(form).lbErgebnis[7]->item(1)->text(), "4.123");
        QCOMPARE(window::test::controls(form).lbErgebnis[10]->item(1)->text(), "4");
        QCOMPARE(window::test::controls(form).lbErgebnis[7]->item(0)->text(), "5.25");
        QVERIFY(window::test::controls(form).lbErgebnis[1]->selectedItems().isEmpty());
    }
};

KORAX_WINDOW_TEST_MAIN(QualiEditorTest)
#include "quali_editor_test.moc"
