/*
 * Turns a failed qualification update into the German text the user sees. qualiMessage picks the
 * words by the error's dynamic type and, for a typing mistake, fills a sentence with the field's
 * caption and the typed text.
 */
#include "race/quali_messages.h"

#include "base/message_text.h"

namespace korax::race {

QString qualiFieldCaption(race::QualiField field) {
    switch (field) {
    case race::QualiField::Zeit:
        return QStringLiteral("Quali Zeit");
    case race::QualiField::Runden:
        return QStringLiteral("Quali Runden");
    case race::QualiField::Typ:
        return QStringLiteral("Quali Typ");
    case race::QualiField::Pos:
        return QStringLiteral("Quali Position");
    }
    return {};
}

QString databaseInUseMessage() {
    return QStringLiteral("ACHTUNG: Datenbank noch geöffnet. Bitte KORAX Programm schließen.");
}

QString qualiMessage(const base::DbError& error) {
    // updateQualification throws DatabaseInUseError with an empty string, and QualiInputError has
    // an empty base text, so both are sorted out before error.message() is used.
    if (dynamic_cast<const base::DatabaseInUseError*>(&error))
        return databaseInUseMessage();
    const auto* input = dynamic_cast<const race::QualiInputError*>(&error);
    if (!input)
        return error.message();
    const QString caption = qualiFieldCaption(input->field());
    const QString typed = base::forMessage(input->text());
    switch (input->problem()) {
    case race::QualiInputError::Problem::NoNumber:
        return QStringLiteral("Das Feld „%1“ enthält keine Zahl: „%2“.").arg(caption, typed);
    case race::QualiInputError::Problem::NoWholeNumber:
        return QStringLiteral("Das Feld „%1“ enthält keine ganze Zahl: „%2“.").arg(caption, typed);
    case race::QualiInputError::Problem::OutOfRange:
        // Leaves the switch for the sentence below, which also names the column.
        break;
    }
    return QStringLiteral("Die Zahl im Feld „%1“ passt nicht in die Spalte „%2“: „%3“.")
        .arg(caption, input->column(), typed);
}

} // namespace korax::race
