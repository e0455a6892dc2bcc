#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace korax::jet {

class TableData;

// MSysObjects names every object of the database; its definition is always on page 2.
inline constexpr std::uint32_t kCatalogPage = 2;

struct CatalogEntry {
    QString name;
    std::uint32_t tdefPage = 0;
};

// The user tables among the catalog's rows, in catalog order: type 1 (a local table), no
// system flag, and no "MSys" name.
std::vector<CatalogEntry> userTables(const TableData& catalog);

} // namespace korax::jet
