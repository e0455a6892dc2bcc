/*
 * Builds the fixed-size modal editor for one result row's qualification data and runs it. The
 * opener creates the dialog, fills it from the selected row, waits until it is closed and then
 * refills the caller's view. On OK the field texts go unparsed to the update, whose exceptions
 * decide what follows: bad input or a database in use keeps the dialog open, other standard
 * exceptions close it as rejected. Callbacks in the editor settings, where set, replace the
 * update, the message box and the modal run.
 */
#include "window/quali_dialog.h"

#include "race/quali_messages.h"
#include "race/qualification_update.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace korax::browser {
namespace {

QLabel* caption(const char* text, QWidget* parent) {
    return new QLabel(QString::fromUtf8(text), parent);
}

QLineEdit* field(const char* name, const char* design, QWidget* parent) {
    auto* edit = new QLineEdit(QString::fromUtf8(design), parent);
    edit->setObjectName(QString::fromUtf8(name));
    return edit;
}

// Neither button reacts to Enter, not even while it has the focus.
QPushButton* button(const char* name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

// Keeps its own copy of the editor settings, so the caller's object need not outlive the
// constructor. Until fill() has run, the fields show their design texts and the ID label names no
// row.
diaQuali::diaQuali(const QualiEditor& editor, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      editor_(editor) {
    setObjectName(QStringLiteral("diaQuali"));
    setWindowTitle(QStringLiteral("Quali Daten eingeben"));
    setModal(true);

    txtName = new QLabel(QStringLiteral("Name"), this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setWordWrap(true);
    txtName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for two wrapped lines of a long name plus 4 pixels, computed from the label's font.
    txtName->setFixedHeight(2 * txtName->fontMetrics().lineSpacing() + 4);
    txtQPos = field("txtQPos", "000", this);
    txtID = new QLabel(QStringLiteral("ID"), this);
    txtID->setObjectName(QStringLiteral("txtID"));
    txtQZeit = field("txtQZeit", "0,000", this);
    txtQRunden = field("txtQRunden", "000", this);
    txtQTyp = field("txtQTyp", "0", this);
    OKButton = button("OKButton", QStringLiteral("OK"), this);
    CancelButton = button("CancelButton", QStringLiteral("Abbrechen"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(caption("Name: ", this), 0, 0, Qt::AlignTop);
    grid->addWidget(txtName, 0, 1, 1, 3);
    grid->addWidget(caption("Quali Position: ", this), 1, 0);
    grid->addWidget(txtQPos, 1, 1);
    grid->addWidget(caption("ID: ", this), 1, 2, Qt::AlignRight);
    grid->addWidget(txtID, 1, 3);
    grid->addWidget(caption("Quali Zeit: ", this), 2, 0);
    grid->addWidget(txtQZeit, 2, 1);
    grid->addWidget(caption("Quali Runden: ", this), 3, 0);
    grid->addWidget(txtQRunden, 3, 1);
    QLabel* typCaption = caption("Quali Typ: ", this);
    grid->addWidget(typCaption, 4, 0);
    grid->addWidget(txtQTyp, 4, 1);
    // Hidden but not removed: OKButton_Click still reads this field, so its text goes into the
    // update with the others.
    typCaption->hide();
    txtQTyp->hide();
    grid->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setFixedSize(270, 215);

    connect(OKButton, &QPushButton::clicked, this, &diaQuali::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void diaQuali::fill(const QualiRow& row) {
    txtName->setText(row.name);
    // OK takes the row to write from this label: rowIdFromCaption reads the text back, so a change
    // to how the id is shown here also changes which row is updated.
    txtID->setText(row.id);
    txtQPos->setText(row.qPos);
    txtQZeit->setText(row.qZeit);
    txtQRunden->setText(row.qRunden);
}

void diaQuali::keyPressEvent(QKeyEvent* event) {
    // QDialog would close on Escape and press a default button on Enter; this one has neither.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void diaQuali::showMessage(const QString& text) {
    if (editor_.message) {
        editor_.message(this, text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Korax2WEB"), text, QMessageBox::Ok, this);
    box.exec();
}

void diaQuali::OKButton_Click() {
    // The texts are passed on as typed; one that is no number comes back as a QualiInputError that
    // names its field.
    const race::QualiTexts texts{txtQZeit->text(), txtQRunden->text(), txtQTyp->text(), txtQPos->text()};
    const qint64 rowId = race::rowIdFromCaption(txtID->text());
    try {
        if (editor_.update)
            editor_.update(rowId, texts);
        else
            race::updateQualification(editor_.databasePath, rowId, texts, editor_.decimalSeparator);
    } catch (const race::QualiInputError& e) {
        showMessage(race::qualiMessage(e));
        // Straight back to the field to correct.
        const std::pair<race::QualiField, QLineEdit*> fields[] = {{race::QualiField::Zeit, txtQZeit},
                                                                  {race::QualiField::Runden, txtQRunden},
                                                                  {race::QualiField::Typ, txtQTyp},
                                                                  {race::QualiField::Pos, txtQPos}};
        for (const auto& [field, edit] : fields) {
            // A hidden field cannot take the focus, so an error in txtQTyp only shows the message
            // and leaves the focus alone.
            if (e.field() == field && !edit->isHidden()) {
                edit->setFocus();
                edit->selectAll();
            }
        }
        // Returning without accept() or reject() keeps the dialog and the typed texts for another
        // try.
        return;
    } catch (const base::DatabaseInUseError& e) {
        // Once the race program is closed, "OK" can be pressed again.
        showMessage(race::qualiMessage(e));
        return;
    } catch (const std::exception& e) {
        // A refused layout or a file that cannot be written: nothing to correct here.
        const auto* dbError = dynamic_cast<const base::DbError*>(&e);
        // An exception that is no DbError offers only what(), which is read in the local 8-bit
        // encoding.
        showMessage(dbError ? dbError->message() : QString::fromLocal8Bit(e.what()));
        // Closes the dialog just as "Abbrechen" does; the caller's refill still follows.
        reject();
        return;
    }
    QCoreApplication::processEvents();
    accept();
}

void openQualiEditor(QWidget* owner, const QualiRow& selected, const QualiEditor& editor,
                     const std::function<void()>& refill) {
    // Created afresh from its design values at every opening.
    diaQuali dialog(editor, owner);
    dialog.fill(selected);
    // Either way has to block until the dialog is closed, because the dialog lives on this stack
    // frame and the refill comes next.
    if (editor.runModal)
        editor.runModal(dialog);
    else
        dialog.exec();
    if (refill)
        refill();
}

} // namespace korax::browser
