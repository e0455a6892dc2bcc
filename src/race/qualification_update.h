#pragma once

#include "jet/db_error.h"

#include <QChar>
#include <QString>
#include <QStringView>

namespace korax::db {

// The four texts of the qualification editor exactly as they stand in its fields.
struct QualiTexts {
    QString zeit;   // txtQZeit  -> qualizeit
    QString runden; // txtQRunden -> qualirunden
    QString typ;    // txtQTyp   -> qualityp
    QString pos;    // txtQPos   -> qualiplazierung
};

// A typed text that is no value for its column; the message names the field as the dialog
// shows it ("Quali Zeit" ...). The user can correct it and try again.
class QualiInputError : public DbError {
public:
    QualiInputError(const QString& message, QString field) : DbError(message), field_(std::move(field)) {}
    // "Quali Zeit", "Quali Runden", "Quali Typ" or "Quali Position".
    const QString& field() const noexcept { return field_; }

private:
    QString field_;
};

// The row id from the caption of txtID: the whole number it holds, or 0 when it holds none.
qint64 rowIdFromCaption(QStringView caption);

// The qualification data of the ergebnis rows whose id equals rowId, written into the file
// itself: qualizeit from the time (a real number with the user's decimal separator, "." read
// as well), qualirunden, qualityp and qualiplazierung from whole numbers, each converted to
// its column's actual type; an empty text gives Null. Right before the write the lock file is
// read again. Answers the number of rows changed (0 when no row has that id: nothing is
// written and that is no failure).
//
// Throws, and then writes nothing: QualiInputError for a text that is no number of its kind
// or lies outside its column's range (none of the four values is written); DatabaseInUseError
// with "ACHTUNG: Datenbank noch geöffnet. Bitte KORAX Programm schließen." when the lock file
// shows a user; DbError for a layout that cannot be patched in place (see RowPatcher) and for
// a file that cannot be read or written.
int updateQualification(const QString& databasePath, qint64 rowId, const QualiTexts& texts,
                        QChar decimalSeparator);

// The warning of the main window, also the refusal when the database is in use.
QString databaseInUseMessage();

} // namespace korax::db
