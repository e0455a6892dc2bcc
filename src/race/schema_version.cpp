/*
 * Reads a column's type from the table definition and derives the schema version from it. A
 * missing table or column throws, so it is never mistaken for version 1.
 */
#include "db/database.h"
#include "db/name_errors.h"
#include "race/schema.h"

namespace korax::db {

ColumnType columnType(Database& db, const QString& table, const QString& column) {
    const TableDef* def = db.table(table);
    if (!def)
        throw tableNotFound(table);
    const ColumnDef* col = def->column(column);
    if (!col)
        throw columnNotFound(def->name.isEmpty() ? table : def->name, column);
    return col->type;
}

qint16 detectKoraxVers(Database& db) {
    return columnType(db, QStringLiteral("Ergebnis"), schema::ergebnis::rennenId) == ColumnType::LongInteger
               ? 2
               : 1;
}

} // namespace korax::db
