#pragma once

#include "base/db_error.h"

#include <QChar>
#include <QString>
#include <QStringView>

namespace korax::race {

// The four texts of the qualification editor exactly as they stand in its fields.
struct QualiTexts {
    QString zeit;   // txtQZeit  -> qualizeit
    QString runden; // txtQRunden -> qualirunden
    QString typ;    // txtQTyp   -> qualityp
    QString pos;    // txtQPos   -> qualiplazierung
};

// The four fields of the qualification editor, in the order of QualiTexts.
enum class QualiField { Zeit, Runden, Typ, Pos };

// A typed text that is no value for its column. The user can correct it and try again. It
// carries what went wrong, not the words: the window and the command line tell the user in
// the editor's terms (race/quali_messages.h).
class QualiInputError : public base::DbError {
public:
    enum class Problem {
        NoNumber,      // the time is no number
        NoWholeNumber, // the laps, the type or the position is no whole number
        OutOfRange,    // a number that the column's type cannot hold
    };
    QualiInputError(QualiField field, Problem problem, QString text, QString column)
        : base::DbError(QString()), field_(field), problem_(problem), text_(std::move(text)),
          column_(std::move(column)) {}
    QualiField field() const noexcept { return field_; }
    Problem problem() const noexcept { return problem_; }
    const QString& text() const noexcept { return text_; }     // as typed
    const QString& column() const noexcept { return column_; } // the column of ergebnis

private:
    QualiField field_;
    Problem problem_;
    QString text_;
    QString column_;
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
// when the lock file shows a user (without words: the front ends give the window's warning); DbError for a
// layout that cannot be patched in place (see RowPatcher) and for a file that cannot be read or written.
int updateQualification(const QString& databasePath, qint64 rowId, const QualiTexts& texts,
                        QChar decimalSeparator);

} // namespace korax::race
