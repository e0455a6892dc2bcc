/*
 * Looks up a column's position by name, ignoring case; the first match wins.
 */
#include "db/table_def.h"

namespace korax::db {

int TableDef::columnIndex(QStringView wanted) const {
    for (int i = 0; i < columns.size(); ++i)
        if (QStringView(columns[i].name).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace korax::db
