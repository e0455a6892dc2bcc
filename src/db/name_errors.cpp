/*
 * Puts missing names into German error texts and returns the errors unthrown, leaving the throw to
 * the caller.
 */
#include "db/name_errors.h"

#include "base/message_text.h"

namespace korax::db {

base::DbError tableNotFound(QStringView table) {
    return base::DbError(QStringLiteral("Tabelle „%1“ nicht gefunden").arg(base::forMessage(table)));
}

base::DbError columnNotFound(QStringView table, QStringView column) {
    // The column fills %1 although it is the second parameter; a single arg() call keeps a "%2"
    // within its name from being replaced.
    return base::DbError(QStringLiteral("Spalte „%1“ in Tabelle „%2“ nicht gefunden")
                             .arg(base::forMessage(column), base::forMessage(table)));
}

} // namespace korax::db
