// diaQuali: its form, the fields filled from the result lists, Enter and Escape doing nothing,
// "OK" writing (and staying open for a field to correct), "Abbrechen" writing nothing.

#include "browser/race_detail.h"
#include "db/database.h"
#include "race/schema.h"
#include "support/corpus.h"
#include "support/race_fixture.h"
#include "window/quali_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace korax;
using browser::diaQuali;
using browser::QualiRow;

namespace {

namespace e = race::schema::ergebnis;

// The qualification columns of the ergebnis row with this id, as our reader finds them.
QStringList stored(const QString& path, int id) {
    // Opened afresh on each call, so the values come from the file as it stands and not from an
    // earlier reading.
    db::Database d(path);
    const auto t = d.snapshot(e::table);
    const auto& def = t->def();
    for (qsizetype r = 0; r < t->rowCount(); ++r) {
        if (t->value(r, def.columnIndex(e::id)).integer() != id)
            continue;
        QStringList out;
        // This order fixes how expected lists are written: time, laps, type, position. {"4.875",
        // "12", "0", "Null"} therefore means an empty position.
        for (const QString& c : {e::qualizeit, e::qualirunden, e::qualityp, e::qualiplazierung}) {
            const base::Value v = t->value(r, def.columnIndex(c));
            // Null gets its own word so that it cannot be mistaken for a stored 0. Numbers come
            // out with a point whatever the locale: 5.25 gives "5.25", 10 gives "10".
            out << (v.isNull() ? QStringLiteral("Null") : QString::number(v.toDouble()));
        }
        return out;
    }
    // An unknown id gives an empty list, which fails against any expected list of four values.
    return {};
}

// Couples a database of two drivers with an editor whose modal loop is replaced by a function
// call. A test sets user, calls open() and, once that returns, reads result, messages and refills.
struct Editor {
    test::RaceFixture fixture{2};
    QString path;
    QStringList messages;
    int refills = 0;
    std::function<void(diaQuali&)> user; // what the user does while the dialog is open
    // Stays empty if the dialog is still open when user returns, so comparing it with Accepted or
    // Rejected also proves that the dialog closed.
    std::optional<int> result;

    // Jörg Müller gets id 1 and Anna Weiß id 2, the ids that stored() is asked for. Both start
    // with type 4, so a written 0 can be told from an untouched row.
    Editor() {
        fixture.race(17, "Winterpokal");
        fixture.result(17, "Jörg Müller")
            .set("qualizeit", 5.5)
            .set("qualirunden", 10)
            .set("qualiplazierung", 2)
            .set("qualityp", 4);
        fixture.result(17, "Anna Weiß")
            .set("qualizeit", 5.25)
            .set("qualirunden", 11)
            .set("qualiplazierung", 1)
            .set("qualityp", 4);
        path = fixture.write();
    }

    // The callbacks keep a pointer to this object, so it has to outlive the editor and must not
    // move meanwhile. The path is copied in at this moment: a test that changes path has to do so
    // before open().
    browser::QualiEditor editor() {
        browser::QualiEditor ed;
        ed.databasePath = path;
        ed.decimalSeparator = u',';
        ed.message = [this](QWidget*, const QString& text) { messages << text; };
        // Runs the user's steps straight through without an event loop of its own, so open()
        // returns only after they are done.
        ed.runModal = [this](QDialog& d) {
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            // The cast is unchecked and relies on the editor passing in a diaQuali.
            if (user)
                user(static_cast<diaQuali&>(d));
            if (!d.isVisible())
                result = d.result();
        };
        return ed;
    }

    void open(const QualiRow& row) {
        browser::openQualiEditor(nullptr, row, editor(), [this] { ++refills; });
    }
};

// Name, position, row id, time and laps as the lists show them. They match the stored row with id
// 2, where "5,25" stands for 5.25, so an unchanged "OK" alters only the type, from 4 to 0.
const QualiRow kAnna{"- Anna Weiß", "1", "2", "5,25", "11"};

} // namespace

// The first two tests use the dialog directly; the others go through openQualiEditor. Where
// nothing may be written, the whole file is compared byte for byte, which would also show a change
// outside the four qualification columns.
class QualiDialogTest : public QObject {
    Q_OBJECT

private slots:
    void form() {
        diaQuali d(browser::QualiEditor{});
        QCOMPARE(d.windowTitle(), "Quali Daten eingeben");
        QCOMPARE(d.size(), QSize(270, 215));
        QCOMPARE(d.minimumSize(), d.maximumSize());
        QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(d.isModal());
        // The design values, before an opening replaces the visible ones.
        QCOMPARE(d.txtName->text(), "Name");
        QCOMPARE(d.txtQPos->text(), "000");
        QCOMPARE(d.txtID->text(), "ID");
        QCOMPARE(d.txtQZeit->text(), "0,000");
        QCOMPARE(d.txtQRunden->text(), "000");
        QCOMPARE(d.txtQTyp->text(), "0");
        QVERIFY(d.txtQTyp->isHidden());
        QCOMPARE(d.OKButton->text(), "OK");
        QCOMPARE(d.CancelButton->text(), "Abbrechen");
        // A default or auto-default button would be pressed by Enter, even from a text field, and
        // store a half-finished entry.
        for (QPushButton* b : {d.OKButton, d.CancelButton})
            QVERIFY(!b->isDefault() && !b->autoDefault());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Side by side, OK at the left; the name two lines high.
        QCOMPARE(d.OKButton->y(), d.CancelButton->y());
        QVERIFY(d.OKButton->x() < d.CancelButton->x());
        QVERIFY(d.txtName->height() >= 2 * d.txtName->fontMetrics().lineSpacing());
        QVERIFY(d.txtID->x() > d.txtQPos->x());
    }

    void filledFromTheSelectedRowOfTheLists() {
        browser::RaceDetail detail;
        const QStringList rows[11] = {{"1", "2"},  {"- Jörg Müller", "- Anna Weiß"},
                                      {},          {},
                                      {},          {},
                                      {},          {"5,5", "5,25"},
                                      {"1", "2"},  {"2", "1"},
                                      {"10", "11"}};
        for (int i = 0; i < 11; ++i)
            detail.lbErgebnis[std::size_t(i)] = rows[i];
        // Row 1 is the second entry of each list: name from list 1, time "5,25" from list 7,
        // position "1" from list 9 and laps "11" from list 10.
        const QualiRow anna = browser::qualiRowOf(detail, 1);
        diaQuali d(browser::QualiEditor{});
        d.fill(anna);
        QCOMPARE(d.txtName->text(), "- Anna Weiß");
        QCOMPARE(d.txtQPos->text(), "1");
        QCOMPARE(d.txtID->text(), "2");
        QCOMPARE(d.txtQZeit->text(), "5,25");
        QCOMPARE(d.txtQRunden->text(), "11");
        QCOMPARE(d.txtQTyp->text(), "0");
        // No row selected: every field empty.
        d.fill(browser::qualiRowOf(detail, -1));
        for (const QString& t : {d.txtName->text(), d.txtQPos->text(), d.txtID->text(), d.txtQZeit->text(),
                                 d.txtQRunden->text()})
            QVERIFY(t.isEmpty());
        // The hidden type field keeps its "0" even when the other fields are emptied.
        QCOMPARE(d.txtQTyp->text(), "0");
    }

    void enterAndEscapeDoNothing() {
        Editor ed;
        const QByteArray before = test::readFileBytes(ed.path);
        ed.user = [&](diaQuali& d) {
            // Each of the three keys is tried on a text field and on both buttons, nine presses in
            // all, since a focused button may treat keys differently from a field.
            for (QWidget* focus : {static_cast<QWidget*>(d.txtQZeit), static_cast<QWidget*>(d.OKButton),
                                   static_cast<QWidget*>(d.CancelButton)}) {
                focus->setFocus();
                for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
                    QTest::keyClick(focus, key);
            }
            QVERIFY(d.isVisible());
            // Ends the dialog in a regular way; without it result would stay empty.
            d.CancelButton->click();
        };
        ed.open(kAnna);
        QCOMPARE(ed.result, int(QDialog::Rejected));
        QVERIFY(test::readFileBytes(ed.path) == before);
        QVERIFY(ed.messages.isEmpty());
    }

    void okWritesTheFieldsAndCloses() {
        Editor ed;
        ed.user = [](diaQuali& d) {
            d.txtQZeit->setText("4,875");
            d.txtQRunden->setText("12");
            d.txtQPos->setText("");
            d.OKButton->click();
        };
        ed.open(kAnna);
        QCOMPARE(ed.result, int(QDialog::Accepted));
        QCOMPARE(ed.refills, 1);
        QVERIFY(ed.messages.isEmpty());
        // The hidden type field always writes 0; the empty position Null; row 1 keeps its values.
        QCOMPARE(stored(ed.path, 2), QStringList({"4.875", "12", "0", "Null"}));
        // Row 1 still holds its type 4, which shows that the update touched only the row with the
        // given id.
        QCOMPARE(stored(ed.path, 1), QStringList({"5.5", "10", "4", "2"}));
    }

    void okHandsOverTheTextsAsTheyStandAndTheRowIdOfTheCaption() {
        struct Call {
            qint64 rowId;
            race::QualiTexts texts;
        };
        // A caption that is a number becomes that id, "17" giving 17; an empty one becomes 0.
        for (const auto& [caption, rowId] : std::vector<std::pair<QString, qint64>>{{"17", 17}, {"", 0}}) {
            std::vector<Call> calls;
            browser::QualiEditor ed;
            // Takes the place of the database write, so this test needs no file and sees exactly
            // what "OK" passes on.
            ed.update = [&](qint64 id, const race::QualiTexts& t) { calls.push_back({id, t}); };
            ed.runModal = [](QDialog& d) { static_cast<diaQuali&>(d).OKButton->click(); };
            browser::openQualiEditor(nullptr, {"- Anna", " 3", caption, "5,250", "x"}, ed, {});
            QCOMPARE(calls.size(), std::size_t(1));
            QCOMPARE(calls[0].rowId, rowId);
            // The texts arrive unparsed: "5,250" keeps its last zero, " 3" its leading blank, and
            // "x" is not refused at this stage.
            QCOMPARE(calls[0].texts.zeit, "5,250");
            QCOMPARE(calls[0].texts.runden, "x");
            QCOMPARE(calls[0].texts.typ, "0");
            QCOMPARE(calls[0].texts.pos, " 3");
        }
    }

    void aTypingMistakeKeepsTheDialogOpen() {
        Editor ed;
        const QByteArray before = test::readFileBytes(ed.path);
        // Both attempts happen within one opening: the first must leave the file alone and put the
        // focus in the faulty field, the second must succeed with the corrected text.
        ed.user = [&](diaQuali& d) {
            d.txtQRunden->setText("zwölf");
            d.OKButton->click();
            QVERIFY(d.isVisible());
            QCOMPARE(ed.messages,
                     QStringList({"Das Feld „Quali Runden“ enthält keine ganze Zahl: „zwölf“."}));
            QVERIFY(d.txtQRunden->hasFocus());
            QVERIFY(test::readFileBytes(ed.path) == before);
            d.txtQRunden->setText("12");
            d.OKButton->click();
        };
        ed.open(kAnna);
        QCOMPARE(ed.result, int(QDialog::Accepted));
        // Only the laps were typed; time and position come back as they were filled in, and the
        // type becomes 0.
        QCOMPARE(stored(ed.path, 2), QStringList({"5.25", "12", "0", "1"}));
    }

    void whileTheDatabaseIsInUseNothingIsWritten() {
        Editor ed;
        // The lock file beside the database is enough to count as "in use"; no other process takes
        // part. Its removal below is what lets the second click succeed.
        const QString lock = ed.fixture.folder() + "/trakondatv1.LDB";
        test::writeFileBytes(lock, QByteArray(64, ' '));
        const QByteArray before = test::readFileBytes(ed.path);
        ed.user = [&](diaQuali& d) {
            d.OKButton->click();
            QVERIFY(d.isVisible());
            QCOMPARE(ed.messages,
                     QStringList({"ACHTUNG: Datenbank noch geöffnet. Bitte KORAX Programm schließen."}));
            QVERIFY(test::readFileBytes(ed.path) == before);
            // The race program was closed: the same "OK" goes through.
            QFile::remove(lock);
            d.OKButton->click();
        };
        ed.open(kAnna);
        QCOMPARE(ed.result, int(QDialog::Accepted));
        QCOMPARE(stored(ed.path, 2), QStringList({"5.25", "11", "0", "1"}));
    }

    void cancelWritesNothingButTheViewIsFilledAgain() {
        Editor ed;
        const QByteArray before = test::readFileBytes(ed.path);
        ed.user = [](diaQuali& d) {
            d.txtQZeit->setText("1,5");
            d.CancelButton->click();
        };
        ed.open(kAnna);
        QCOMPARE(ed.result, int(QDialog::Rejected));
        // The refill follows the closing of the dialog whatever its result, so a cancelled opening
        // also counts one.
        QCOMPARE(ed.refills, 1);
        QVERIFY(test::readFileBytes(ed.path) == before);
    }

    void aRefusedLayoutIsShownAndCloses() {
        Editor ed;
        // Changes the column's type in the fixture and writes the file again, so the table no
        // longer has the layout the update expects.
        ed.fixture.table(e::table).column(e::qualityp).type = jet::ColumnType::Boolean;
        ed.path = ed.fixture.write();
        // Has to be read after the second write(), or the comparison below would be made with the
        // earlier layout.
        const QByteArray before = test::readFileBytes(ed.path);
        ed.user = [](diaQuali& d) { d.OKButton->click(); };
        ed.open(kAnna);
        // Unlike a typing mistake, no field could be corrected to cure this, so the dialog closes
        // by itself after its one message and counts as rejected.
        QCOMPARE(ed.result, int(QDialog::Rejected));
        QCOMPARE(ed.messages.size(), 1);
        QVERIFY(ed.messages.front().contains("„qualityp“"));
        QVERIFY(test::readFileBytes(ed.path) == before);
        QCOMPARE(ed.refills, 1);
    }
};

int main(int argc, char** argv) {
    // A platform chosen by the caller is kept; otherwise the tests run without a display. Both
    // variables have to be set before QApplication is constructed, because it reads them then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "C");
    QApplication app(argc, argv);
    QualiDialogTest tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "quali_dialog_test.moc"
