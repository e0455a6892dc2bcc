/*
 * Filters the catalog's rows down to user tables: a row that fails a test on type, flags, name or
 * id is skipped without an error.
 */
#include "jet/catalog.h"

#include "jet/table_data.h"

namespace korax::jet {
namespace {

constexpr std::int64_t kTypeTable = 1;
constexpr std::uint32_t kSystemFlags = 0x80000002u;
constexpr std::uint32_t kPageMask = 0x00FFFFFFu;

} // namespace

std::vector<CatalogEntry> userTables(const TableData& catalog) {
    const TableDef& def = catalog.def();
    const int id = def.columnIndex(u"Id");
    const int name = def.columnIndex(u"Name");
    const int type = def.columnIndex(u"Type");
    const int flags = def.columnIndex(u"Flags");
    std::vector<CatalogEntry> out;
    // A missing Flags column is tolerated: the flag test then lets the row through.
    if (id < 0 || name < 0 || type < 0)
        return out;
    for (qsizetype r = 0; r < catalog.rowCount(); ++r) {
        const base::Value t = catalog.value(r, type);
        if (!t.isInteger() || t.integer() != kTypeTable)
            continue;
        const base::Value f = flags >= 0 ? catalog.value(r, flags) : base::Value();
        // The cast keeps the low 32 bits, so a negative -2147483648 still shows its top bit,
        // 0x80000000.
        if (f.isInteger() && (std::uint32_t(f.integer()) & kSystemFlags))
            continue;
        const base::Value n = catalog.value(r, name);
        if (!n.isText() || n.textValue().isEmpty() ||
            n.textValue().startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
            continue;
        const base::Value i = catalog.value(r, id);
        if (!i.isInteger())
            continue;
        // The low 24 bits give the page: 0x01000005 becomes page 5.
        out.push_back({n.textValue(), std::uint32_t(i.integer()) & kPageMask});
    }
    return out;
}

} // namespace korax::jet
