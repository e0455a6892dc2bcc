/*
 * Reads one of three layouts, picked by the top two bits of the field's first word; the other 30
 * bits are the length. Bytes outside the field come through longValueRow, which resolves a row
 * pointer with the page source and accepts data pages only. A chain is followed until the length
 * is reached, and a pointer to page 0 or to a row already read ends it with a FormatError.
 */
#include "jet/long_value.h"

#include "jet/data_page.h"
#include "jet/page_source.h"

#include <set>

namespace korax::jet {
namespace {

constexpr std::size_t kHeader = 12;
constexpr std::uint32_t kInline = 0x80000000u;
constexpr std::uint32_t kSingleRow = 0x40000000u;
constexpr std::uint32_t kLengthMask = 0x3FFFFFFFu;

ByteView longValueRow(const PageSource& pages, const JetFormat& format, RowPointer at) {
    const DataPage page(pages.page(at.page), format);
    if (!page.isData())
        throw FormatError{"long value pointer to a page that holds no rows"};
    const RowSlot slot = page.slot(at.row);
    return page.rowBytes(slot);
}

} // namespace

QByteArray readLongValue(ByteView field, const JetFormat& format, const PageSource& pages) {
    const std::uint32_t head = field.u32(0);
    const std::size_t length = head & kLengthMask;
    if (head & kInline) {
        return field.sub(kHeader, length).toByteArray();
    }
    const RowPointer first = RowPointer::decode(field.u32(4));
    if (head & kSingleRow) {
        const ByteView row = longValueRow(pages, format, first);
        return row.sub(0, length).toByteArray();
    }
    if (head & ~kLengthMask)
        throw FormatError{"unknown long value kind"};
    // A chain: each row starts with the pointer to the next one.
    QByteArray out;
    std::set<std::uint32_t> seen;
    RowPointer at = first;
    while (std::size_t(out.size()) < length) {
        const std::uint32_t key = (at.page << 8) | std::uint32_t(at.row);
        // A row with only a pointer adds no bytes, so without this a cycle of such rows would
        // never end.
        if (at.page == 0 || !seen.insert(key).second)
            throw FormatError{"long value chain ends early or runs in a cycle"};
        const ByteView row = longValueRow(pages, format, at);
        const ByteView data = row.sub(4, row.size() - 4);
        // The last row may hold more than is still missing: with 100 bytes wanted and 90 read, 40
        // bytes of data give 10.
        const std::size_t take = std::min(data.size(), length - std::size_t(out.size()));
        out.append(reinterpret_cast<const char*>(data.data()), qsizetype(take));
        at = RowPointer::decode(row.u32(0));
    }
    return out;
}

} // namespace korax::jet
