#pragma once

#include "jet/byte_view.h"
#include "jet/jet_format.h"

#include <cstdint>

namespace korax::jet {

// A row pointer as Jet stores it in four bytes: row number in the low byte, page above it.
struct RowPointer {
    std::uint32_t page = 0;
    int row = 0;
    static RowPointer decode(std::uint32_t raw) noexcept { return {raw >> 8, int(raw & 0xFF)}; }
};

// One entry of a data page's row offset table.
struct RowSlot {
    std::uint16_t start = 0;
    std::uint16_t end = 0; // one past the row's last byte
    std::uint16_t flags = 0;
    bool deleted() const noexcept { return flags & kRowDeleted; }
    bool overflow() const noexcept { return flags & kRowOverflow; }
};

// The row table of a data page (type 0x01, also long-value pages). Rows are stored from the
// end of the page downwards: row i ends where row i-1 starts, row 0 at the page end.
class DataPage {
public:
    static constexpr std::size_t kFreeSpaceOffset = 2;

    DataPage(ByteView page, const JetFormat& format) noexcept : page_(page), format_(&format) {}

    bool isData() const { return page_.size() > 0 && page_.u8(0) == kPageData; }
    // The bytes between the row table and the lowest row, as the page header counts them.
    int freeSpace() const { return page_.u16(kFreeSpaceOffset); }
    std::uint32_t owner() const { return page_.u32(4); }
    // The header ends with the row count; the row table follows it.
    std::size_t rowCountOffset() const noexcept { return std::size_t(format_->dataRowCountOffset); }
    int rowCount() const { return page_.u16(rowCountOffset()); }
    // Where the row table holds the offset of `row`; rowEntryOffset(rowCount()) is the first
    // byte after the table, where a writer puts the entry of a row it adds.
    std::size_t rowEntryOffset(int row) const noexcept { return rowCountOffset() + 2 + 2 * std::size_t(row); }
    std::size_t rowTableEnd() const { return rowEntryOffset(rowCount()); }
    // Throws FormatError when the slot or the bounds it gives lie outside the page.
    RowSlot slot(int row) const;
    // The bytes of a slot.
    ByteView rowBytes(const RowSlot& s) const { return page_.sub(s.start, std::size_t(s.end - s.start)); }
    ByteView bytes() const noexcept { return page_; }

    // Calls `row(RowSlot)` for every entry of the row table that is not deleted, in table
    // order, reading the table straight: this runs once for every row of a lap table. Throws
    // FormatError when the table or a row's bounds do not fit the page.
    template <typename F> void forEachRow(F&& row) const {
        const std::uint8_t* p = page_.data();
        const std::size_t ps = page_.size();
        const std::size_t table = rowEntryOffset(0);
        if (table > ps)
            throw FormatError{"row table larger than the page"};
        const int count = loadU16(p + rowCountOffset());
        const std::size_t tableEnd = rowEntryOffset(count);
        if (tableEnd > ps)
            throw FormatError{"row table larger than the page"};
        std::uint16_t previousStart = std::uint16_t(ps);
        for (int i = 0; i < count; ++i) {
            const std::uint16_t raw = loadU16(p + rowEntryOffset(i));
            RowSlot rs;
            rs.flags = raw & ~kRowOffsetMask;
            rs.start = raw & kRowOffsetMask;
            rs.end = previousStart;
            previousStart = rs.start;
            if (rs.deleted())
                continue;
            if (rs.start < tableEnd || rs.end > ps || rs.end < rs.start)
                throw FormatError{"row bounds outside the page"};
            row(rs);
        }
    }

private:
    ByteView page_;
    const JetFormat* format_;
};

} // namespace korax::jet
