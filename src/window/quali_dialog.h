#pragma once

#include "browser/quali_row.h"
#include "race/qualification_update.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace korax::browser {

// How the editor reaches the database and the user. The two waits are seams: tests answer
// them without blocking.
struct QualiEditor {
    QString databasePath;                      // the file the window's data sources are bound to
    QChar decimalSeparator = QLatin1Char('.'); // the user's regional one
    // The write behind "OK"; unset: db::updateQualification on databasePath. Its failures are
    // those of db::updateQualification.
    std::function<void(qint64 rowId, const race::QualiTexts& texts)> update;
    // Shows the dialog modally and returns once it is closed; unset: QDialog::exec().
    std::function<void(QDialog&)> runModal;
    // A message box with an OK button captioned "Korax2WEB"; unset: QMessageBox.
    std::function<void(QWidget* parent, const QString& text)> message;
};

// diaQuali: the qualification data of one result row. "OK" writes them into the database
// and closes the dialog; a typed text that is no number keeps it open for the user to
// correct, as does a database that another user holds open. "Abbrechen" writes nothing.
// Neither Enter nor Escape does anything.
class diaQuali : public QDialog {
    Q_OBJECT
public:
    diaQuali(const QualiEditor& editor, QWidget* owner = nullptr);

    // Puts the row's texts into the fields; txtQTyp keeps "0".
    void fill(const QualiRow& row);

    QLabel* txtName = nullptr;
    QLineEdit* txtQPos = nullptr;
    QLabel* txtID = nullptr;
    QLineEdit* txtQZeit = nullptr;
    QLineEdit* txtQRunden = nullptr;
    QLineEdit* txtQTyp = nullptr; // hidden
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OKButton_Click();
    void showMessage(const QString& text);

    QualiEditor editor_;
};

// The double click on a result list, after the window's own check of its warning: opens
// diaQuali owned by `owner` with the selected row, waits until it is closed and then lets the
// window fill its detail view again (`refill`), whether it was closed by "OK" or "Abbrechen".
void openQualiEditor(QWidget* owner, const QualiRow& selected, const QualiEditor& editor,
                     const std::function<void()>& refill);

} // namespace korax::browser
