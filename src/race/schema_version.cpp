/*
 * Resolves a column's declared type through the table definition and derives the schema version
 * from one such type.
 */
#include "db/database.h"
#include "db/name_errors.h"
#include "race/schema.h"

namespace korax::race {

jet::ColumnType columnType(db::Database& db, const QString& table, const QString& column) {
    const jet::TableDef* def = db.table(table);
    if (!def)
        throw db::tableNotFound(table);
    const jet::ColumnDef* col = def->column(column);
    // The message prefers the definition's own name for the table and falls back to the caller's
    // spelling when that is empty.
    if (!col)
        throw db::columnNotFound(def->name.isEmpty() ? table : def->name, column);
    return col->type;
}

qint16 detectKoraxVers(db::Database& db) {
    return columnType(db, QStringLiteral("Ergebnis"), schema::ergebnis::rennenId) ==
                   jet::ColumnType::LongInteger
               ? 2
               : 1;
}

} // namespace korax::race
