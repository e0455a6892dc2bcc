#include "jet/column_domain.h"

namespace korax::db {

Domain domainOf(ColumnType type) {
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return Domain::Text;
    case ColumnType::Binary:
    case ColumnType::Ole:
    case ColumnType::Guid:
    case ColumnType::Complex:
        return Domain::Bytes;
    default:
        return Domain::Number;
    }
}

bool holdsFixedNumbers(const ColumnDef& column) {
    return domainOf(column.type) == Domain::Number &&
           (column.type == ColumnType::Boolean || fixedSizeOf(column.type, column.size, true) > 0);
}

} // namespace korax::db
