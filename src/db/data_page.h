#pragma once

#include "db/byte_view.h"
#include "db/jet_format.h"

#include <cstdint>

namespace korax::db {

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
    DataPage(ByteView page, const JetFormat& format) noexcept : page_(page), format_(&format) {}

    bool isData() const { return page_.size() > 0 && page_.u8(0) == kPageData; }
    std::uint32_t owner() const { return page_.u32(4); }
    int rowCount() const { return page_.u16(std::size_t(format_->dataRowCountOffset)); }
    // Throws FormatError when the slot or the bounds it gives lie outside the page.
    RowSlot slot(int row) const;
    // The bytes of a slot.
    ByteView rowBytes(const RowSlot& s) const { return page_.sub(s.start, std::size_t(s.end - s.start)); }
    ByteView bytes() const noexcept { return page_; }

private:
    ByteView page_;
    const JetFormat* format_;
};

} // namespace korax::db
