#include "db/name_errors.h"

#include "base/message_text.h"

namespace korax::db {

DbError tableNotFound(QStringView table) {
    return DbError(QStringLiteral("Tabelle „%1“ nicht gefunden").arg(forMessage(table)));
}

DbError columnNotFound(QStringView table, QStringView column) {
    return DbError(QStringLiteral("Spalte „%1“ in Tabelle „%2“ nicht gefunden")
                       .arg(forMessage(column), forMessage(table)));
}

} // namespace korax::db
