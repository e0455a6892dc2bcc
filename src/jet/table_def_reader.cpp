/*
 * Turns the linked pages of a table definition into a TdefInfo. readTdefChain joins the pages into
 * one byte array, and parseTdef walks that array with a single running position: past the index
 * entries, then over the column entries, the names and the index column lists. Each section starts
 * where the one before ends, so the loops must run in this order and advance by the full stored
 * size. Sorting and numbering come last.
 */
#include "jet/table_def_reader.h"

#include "jet/jet_file.h"
#include "jet/text_codec.h"

#include <algorithm>
#include <set>

namespace korax::jet {
namespace {

constexpr int kTdefHeader = 8; // type, 1, free space / "VC", next page
constexpr std::uint32_t kMaxColumns = 4096;
constexpr std::uint32_t kMaxIndexes = 4096;
constexpr int kIndexColumnSlots = 10;

} // namespace

QByteArray readTdefChain(const JetFile& file, std::uint32_t firstPage) {
    QByteArray chain;
    std::set<std::uint32_t> seen;
    const std::uint32_t pages = file.pageCount();
    std::uint32_t page = firstPage;
    while (page != 0) {
        if (page >= pages)
            throw FormatError{"table definition page past the end of the file"};
        // The next-page link comes from the file, so a link back to an earlier page would keep
        // this loop running and the chain growing.
        if (!seen.insert(page).second)
            throw FormatError{"table definition pages form a cycle"};
        const QByteArray bytes = file.readPage(page);
        const ByteView view(bytes);
        if (view.u8(0) != kPageTableDefinition)
            throw FormatError{"table definition page of the wrong type"};
        // Dropping the later headers lets an entry run on across a page boundary: two pages of
        // 4096 bytes give 4096 + 4088 = 8184.
        chain += seen.size() == 1 ? bytes : bytes.mid(kTdefHeader);
        page = view.u32(4);
    }
    return chain;
}

TdefInfo parseTdef(const QByteArray& chain, const JetFile& file, const TextCodec& text, const QString& name,
                   std::uint32_t firstPage) {
    const JetFormat& f = file.format();
    const ByteView b(chain);
    TdefInfo info;
    info.raw = chain;
    info.def.name = name;
    info.def.tdefPage = firstPage;
    info.storedRowCount = b.u32(std::size_t(f.tdefRowCount));
    info.def.maxColumnNumber = b.u16(std::size_t(f.tdefMaxColumns));
    info.def.variableColumnCount = b.u16(std::size_t(f.tdefVariableColumns));
    const std::uint32_t columnCount = b.u16(std::size_t(f.tdefColumnCount));
    const std::uint32_t realIndexCount = b.u32(std::size_t(f.tdefRealIndexCount));
    info.usedPages = b.u32(std::size_t(f.tdefUsedPages));
    // Checked before the counts size the reservation and drive the loops below; the index count is
    // a full 32-bit value from the file.
    if (columnCount > kMaxColumns || realIndexCount > kMaxIndexes)
        throw FormatError{"implausible column or index count"};

    std::size_t pos =
        std::size_t(f.tdefColumnsStart) + std::size_t(realIndexCount) * std::size_t(f.realIndexEntrySize);
    QVector<ColumnDef> columns;
    columns.reserve(qsizetype(columnCount));
    for (std::uint32_t i = 0; i < columnCount; ++i) {
        const ByteView e = b.sub(pos, std::size_t(f.columnEntrySize));
        ColumnDef c;
        c.type = static_cast<ColumnType>(e.u8(std::size_t(f.colType)));
        c.number = e.u16(std::size_t(f.colNumber));
        c.varIndex = e.u16(std::size_t(f.colVariableIndex));
        c.precision = e.u8(std::size_t(f.colPrecision));
        c.scale = e.u8(std::size_t(f.colScale));
        c.flags = e.u8(std::size_t(f.colFlags));
        // Other versions leave extFlags at 0.
        if (f.version == 4)
            c.extFlags = e.u8(std::size_t(f.colFlags) + 1);
        c.fixedLength = (c.flags & 0x01) != 0;
        c.fixedOffset = e.u16(std::size_t(f.colFixedOffset));
        c.size = e.u16(std::size_t(f.colLength));
        columns.push_back(std::move(c));
        pos += std::size_t(f.columnEntrySize);
    }
    // Names are stored in the order of the column entries, so they must be paired up before the
    // sort below.
    for (ColumnDef& c : columns) {
        const std::size_t len = f.nameLengthSize == 1 ? b.u8(pos) : b.u16(pos);
        pos += std::size_t(f.nameLengthSize);
        c.name = text.decodeName(b.sub(pos, len));
        pos += len;
    }
    // Each real index lists up to ten column numbers; 0xFFFF marks an unused slot.
    std::set<int> indexedNumbers;
    for (std::uint32_t r = 0; r < realIndexCount; ++r) {
        const ByteView e = b.sub(pos, std::size_t(f.realIndexColumnsSize));
        for (int k = 0; k < kIndexColumnSlots; ++k) {
            // Slots are three bytes apart and the number fills the first two: slot 9 starts 27
            // bytes after slot 0.
            const std::uint16_t number = e.u16(std::size_t(f.realIndexColumnsStart) + 3 * std::size_t(k));
            if (number != 0xFFFF)
                indexedNumbers.insert(number);
        }
        pos += std::size_t(f.realIndexColumnsSize);
    }
    // Stable, so columns that share a number keep their stored order.
    std::stable_sort(columns.begin(), columns.end(),
                     [](const ColumnDef& a, const ColumnDef& c) { return a.number < c.number; });
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // The position is the rank, not the number: columns numbered 0, 2 and 5 get positions 0, 1
        // and 2.
        columns[i].position = int(i);
        columns[i].indexed = indexedNumbers.count(columns[i].number) > 0;
        // Raises the stored maximum where a column lies beyond it: a stored 5 with a column
        // numbered 5 becomes 6.
        info.def.maxColumnNumber = std::max(info.def.maxColumnNumber, columns[i].number + 1);
    }
    info.def.columns = std::move(columns);
    return info;
}

} // namespace korax::jet
