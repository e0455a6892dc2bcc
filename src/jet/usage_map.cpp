/*
 * Turns a usage map row into page numbers. usageMapPages picks the form by the row's first byte
 * and hands each bitmap, with the page its first bit stands for, to addBits, which appends to one
 * shared vector. A FormatError midway discards the pages gathered so far.
 */
#include "jet/usage_map.h"

#include "jet/jet_file.h"

namespace korax::jet {
namespace {

void addBits(ByteView bitmap, std::uint64_t firstPage, std::uint32_t pageCount,
             std::vector<std::uint32_t>& out) {
    for (std::size_t i = 0; i < bitmap.size(); ++i) {
        const std::uint8_t byte = bitmap.data()[i];
        if (!byte)
            continue;
        for (int bit = 0; bit < 8; ++bit) {
            if (!(byte & (1u << bit)))
                continue;
            // Lowest bit first: with firstPage 100, bit 3 of byte 1 gives page 111. The sum is
            // 64-bit so that it cannot wrap past the range check.
            const std::uint64_t page = firstPage + i * 8 + std::uint64_t(bit);
            if (page >= pageCount)
                throw FormatError{"usage map marks a page past the end of the file"};
            out.push_back(std::uint32_t(page));
        }
    }
}

} // namespace

std::vector<std::uint32_t> usageMapPages(const JetFile& file, ByteView map, std::uint32_t pageCount) {
    std::vector<std::uint32_t> pages;
    switch (map.u8(0)) {
    case 0: {
        const std::uint32_t start = map.u32(1);
        addBits(map.sub(5, map.size() - 5), start, pageCount, pages);
        break;
    }
    case 1: {
        const std::uint64_t perPage = std::uint64_t(file.pageSize() - 4) * 8;
        for (std::size_t i = 0; 1 + 4 * i + 4 <= map.size(); ++i) {
            const std::uint32_t mapPage = map.u32(1 + 4 * i);
            // A zero entry marks no pages but still takes up its range, as the base comes from i:
            // with 4096-byte pages, entry 2 starts at page 65472.
            if (mapPage == 0)
                continue;
            if (mapPage >= pageCount)
                throw FormatError{"usage map page past the end of the file"};
            const QByteArray bytes = file.readPage(mapPage);
            const ByteView view(bytes);
            if (view.u8(0) != kPageUsageMap)
                throw FormatError{"usage map page of the wrong type"};
            addBits(view.sub(4, view.size() - 4), perPage * i, pageCount, pages);
        }
        break;
    }
    default:
        throw FormatError{"unknown usage map type"};
    }
    // Both forms yield ascending pages already (bits in order, map pages by their range).
    return pages;
}

} // namespace korax::jet
