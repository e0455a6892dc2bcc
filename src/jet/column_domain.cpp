/*
 * Sorts column types into comparison domains; a type not listed in the switch counts as a number.
 */
#include "jet/column_domain.h"

namespace korax::jet {

base::Domain domainOf(ColumnType type) {
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return base::Domain::Text;
    case ColumnType::Binary:
    case ColumnType::Ole:
    case ColumnType::Guid:
    case ColumnType::Complex:
        return base::Domain::Bytes;
    default:
        return base::Domain::Number;
    }
}

bool holdsFixedNumbers(const ColumnDef& column) {
    // Boolean is accepted by its type alone, before fixedSizeOf is asked for a size above 0.
    return domainOf(column.type) == base::Domain::Number &&
           (column.type == ColumnType::Boolean || fixedSizeOf(column.type, column.size, true) > 0);
}

} // namespace korax::jet
