#pragma once

#include "jet/byte_view.h"
#include "jet/jet_format.h"

#include <cstdint>
#include <vector>

namespace korax::jet {

class JetFile;

// The pages a usage map marks, in ascending order. `map` is the map's row: type 0 holds a
// start page and a bitmap; type 1 a list of usage-map pages (type 0x05), each a bitmap of
// (page size - 4) * 8 pages. Throws FormatError on an unknown type, a map page that is none,
// or a page past `pageCount`.
std::vector<std::uint32_t> usageMapPages(const JetFile& file, ByteView map, std::uint32_t pageCount);

} // namespace korax::jet
