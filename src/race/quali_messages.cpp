#include "race/quali_messages.h"

#include "jet/message_text.h"

namespace korax::race {

QString qualiFieldCaption(db::QualiField field) {
    switch (field) {
    case db::QualiField::Zeit:
        return QStringLiteral("Quali Zeit");
    case db::QualiField::Runden:
        return QStringLiteral("Quali Runden");
    case db::QualiField::Typ:
        return QStringLiteral("Quali Typ");
    case db::QualiField::Pos:
        return QStringLiteral("Quali Position");
    }
    return {};
}

QString databaseInUseMessage() {
    return QStringLiteral("ACHTUNG: Datenbank noch geöffnet. Bitte KORAX Programm schließen.");
}

QString qualiMessage(const db::DbError& error) {
    if (dynamic_cast<const db::DatabaseInUseError*>(&error))
        return databaseInUseMessage();
    const auto* input = dynamic_cast<const db::QualiInputError*>(&error);
    if (!input)
        return error.message();
    const QString caption = qualiFieldCaption(input->field());
    const QString typed = db::forMessage(input->text());
    switch (input->problem()) {
    case db::QualiInputError::Problem::NoNumber:
        return QStringLiteral("Das Feld „%1“ enthält keine Zahl: „%2“.").arg(caption, typed);
    case db::QualiInputError::Problem::NoWholeNumber:
        return QStringLiteral("Das Feld „%1“ enthält keine ganze Zahl: „%2“.").arg(caption, typed);
    case db::QualiInputError::Problem::OutOfRange:
        break;
    }
    return QStringLiteral("Die Zahl im Feld „%1“ passt nicht in die Spalte „%2“: „%3“.")
        .arg(caption, input->column(), typed);
}

} // namespace korax::race
