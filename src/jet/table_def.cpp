/*
 * Finds columns by name, ignoring case, and gives the byte width of stored column values.
 */
#include "jet/table_def.h"

namespace korax::jet {

int TableDef::columnIndex(QStringView wanted) const {
    for (int i = 0; i < columns.size(); ++i)
        if (QStringView(columns[i].name).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Only the default branch, text for one, heeds the last two arguments: size 20 gives 20 with the
// flag set, -1 without.
int fixedSizeOf(ColumnType type, int declaredSize, bool fixedFlag) noexcept {
    switch (type) {
    // The value is the column's null-mask bit, so it takes no bytes.
    case ColumnType::Boolean:
        return 0;
    case ColumnType::Byte:
        return 1;
    case ColumnType::Integer:
        return 2;
    case ColumnType::LongInteger:
    case ColumnType::Single:
    case ColumnType::Complex:
        return 4;
    case ColumnType::Currency:
    case ColumnType::Double:
    case ColumnType::DateTime:
        return 8;
    case ColumnType::Guid:
        return 16;
    case ColumnType::Decimal:
        return 17;
    default:
        return fixedFlag ? declaredSize : -1;
    }
}

} // namespace korax::jet
