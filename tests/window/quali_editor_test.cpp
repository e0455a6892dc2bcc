// The double click on a result list: diaQuali with the selected row, the detail view filled
// again afterwards, and nothing at all while the warning Label6 shows.

#include "app/main_window.h"
#include "browser/quali_dialog.h"
#include "window_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace korax;
using app::Form1;

class QualiEditorTest : public QObject {
    Q_OBJECT

    test::ScriptedCore core;
    test::RecordingPrompts prompts;
    std::unique_ptr<test::TestStore> settings;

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
        settings = std::make_unique<test::TestStore>();
        fillTwoResults();
    }

    void opensWithTheSelectedRowAndFillsTheViewAgain() {
        Form1 form(core, settings->store, prompts);
        QVERIFY(form.load({}));
        form.lbErgebnis[3]->setCurrentRow(1);
        QStringList fields;
        prompts.onModal = [&](QDialog& d) {
            auto& q = static_cast<browser::diaQuali&>(d);
            QCOMPARE(q.parentWidget(), &form);
            fields = {q.txtName->text(),  q.txtQPos->text(),    q.txtID->text(),
                      q.txtQZeit->text(), q.txtQRunden->text(), q.txtQTyp->text()};
            q.CancelButton->click();
        };
        const int fills = core.calls.count("felderFuellen");
        emit form.lbErgebnis[3]->itemDoubleClicked(form.lbErgebnis[3]->item(1));
        QCOMPARE(prompts.modalTitles, std::vector<QString>{"Quali Daten eingeben"});
        QCOMPARE(fields, QStringList({"- Anna Weiß", "1", "2", "5,25", "11", "0"}));
        // Filled again, and no row selected afterwards.
        QCOMPARE(core.calls.count("felderFuellen"), fills + 1);
        QVERIFY(form.lbErgebnis[3]->selectedItems().isEmpty());
    }

    void withoutASelectedRowTheFieldsAreEmpty() {
        Form1 form(core, settings->store, prompts);
        QVERIFY(form.load({}));
        QStringList fields;
        prompts.onModal = [&](QDialog& d) {
            auto& q = static_cast<browser::diaQuali&>(d);
            fields = {q.txtName->text(), q.txtQPos->text(), q.txtID->text(), q.txtQZeit->text(),
                      q.txtQRunden->text()};
        };
        emit form.lbErgebnis[0]->itemDoubleClicked(form.lbErgebnis[0]->item(0));
        QCOMPARE(fields, QStringList({"", "", "", "", ""}));
    }

    void nothingWhileTheWarningShows() {
        Form1 form(core, settings->store, prompts);
        QVERIFY(form.load({}));
        form.Label6->show();
        const int fills = core.calls.count("felderFuellen");
        emit form.lbErgebnis[1]->itemDoubleClicked(form.lbErgebnis[1]->item(0));
        QVERIFY(prompts.modalTitles.empty());
        QVERIFY(prompts.messages.empty());
        QCOMPARE(core.calls.count("felderFuellen"), fills);
    }
};

KORAX_WINDOW_TEST_MAIN(QualiEditorTest)
#include "quali_editor_test.moc"
