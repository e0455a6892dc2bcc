/*
 * Splits a 16-bit row table entry into flags and start offset, then checks the bounds so that end
 * minus start cannot be negative.
 */
#include "jet/data_page.h"

namespace korax::jet {

RowSlot DataPage::slot(int row) const {
    const int count = rowCount();
    if (row < 0 || row >= count)
        throw FormatError{"row number beyond the page's row table"};
    const std::uint16_t raw = page_.u16(rowEntryOffset(row));
    RowSlot s;
    s.flags = raw & ~kRowOffsetMask;
    s.start = raw & kRowOffsetMask;
    // The neighbour's deleted flag is not consulted: its offset still sets this row's end.
    s.end = row == 0 ? std::uint16_t(page_.size())
                     : std::uint16_t(page_.u16(rowEntryOffset(row - 1)) & kRowOffsetMask);
    const std::size_t tableEnd = rowEntryOffset(count);
    // A deleted row's offset may point anywhere; nobody reads its bytes.
    if (!s.deleted() && (s.start < tableEnd || s.end > page_.size() || s.end < s.start))
        throw FormatError{"row bounds outside the page"};
    return s;
}

} // namespace korax::jet
