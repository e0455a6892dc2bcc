#pragma once

// The page and row layer of the Jet 4 writer: byte layouts only, no file handling.

#include "jet/byte_order.h"
#include "jet/null_mask.h"
#include "jet/table_def.h"
#include "jetwrite/jet_writer.h"

#include <QStringView>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

namespace korax::jetwrite {

constexpr int kPageSize = 4096;
constexpr int kDataPageHeader = 14; // type, 1, free space, owner, write stamp, row count
constexpr int kMaxRowsPerPage = 255;
constexpr int kMaxRowBytes = kPageSize - kDataPageHeader - 2;
constexpr std::uint32_t kStructureTag = 0x0659; // repeated at the head of definition blocks
constexpr std::uint16_t kSortGeneral = 0x0409;
constexpr int kInlineMapBytes = 64;                           // bitmap of a type 0 usage map
constexpr int kInlineMapPages = kInlineMapBytes * 8;          // 512 pages
constexpr int kBitmapPagePages = (kPageSize - 4) * 8;         // 32,736 pages per 0x05 page
constexpr int kReferenceMapSlots = (kInlineMapBytes + 4) / 4; // 17 pointers in a type 1 map

using Page = std::array<std::uint8_t, kPageSize>;
using Bytes = std::vector<std::uint8_t>;

inline void append16(Bytes& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
inline void append32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}
// A row pointer: page in the upper three bytes, row number in the low byte.
inline std::uint32_t rowPointer(std::uint32_t page, int row) {
    return (page << 8) | std::uint32_t(row);
}

// Appends the stored form of a Jet 4 text: compressed (FF FE, one byte per character) when
// allowed, every character lies in U+0001..U+00FF and that is shorter, else UCS-2LE.
void appendText(QStringView text, bool compressible, Bytes& out);

// Types whose values have a fixed size in the row (yes/no: none, it lives in the null mask).
inline bool isFixedType(jet::ColumnType t) noexcept {
    return t != jet::ColumnType::Text && t != jet::ColumnType::Binary && t != jet::ColumnType::Memo &&
           t != jet::ColumnType::Ole;
}

// Where one column lives in a row, derived from the column order as Access assigns it.
struct ColumnSlot {
    jet::ColumnType type = jet::ColumnType::Text;
    int number = 0;      // col_num: null-mask bit
    int fixedOffset = 0; // after the row's column count
    int size = 0;        // fixed bytes, or maximum stored bytes of a variable column
    int varIndex = -1;   // -1 for fixed columns
    int maxChars = 0;    // text
    bool compressible = false;
    std::uint8_t flags = 0;    // column flags of the definition
    std::uint8_t extFlags = 0; // second flag byte (0x01 compressed text)
    int varBefore = 0;         // variable columns before a fixed one, as Access records it
};

struct TableLayout {
    jet::TableDef def;
    std::vector<ColumnSlot> columnSlots;
    int fixedBytes = 0;
    int varCount = 0;
    int nullMaskBytes = 0;
    int rowColumns = 0; // the column count a row starts with: null-mask bits it carries
    bool system = false;
};

// Throws DbError naming table and column for unsupported types or sizes.
TableLayout layoutTable(const QString& name, const QVector<JetColumnSpec>& columns, bool system);

// Long-value columns (memo, OLE) carry a pair of usage maps of their own in the definition.
struct LongValueMaps {
    int columnNumber = 0;
    std::uint32_t usedMap = 0;
    std::uint32_t freeMap = 0;
};

struct TdefFields {
    std::uint32_t rowCount = 0;
    std::uint32_t usedMap = 0; // row pointers to the usage map rows
    std::uint32_t freeMap = 0;
    std::vector<LongValueMaps> longValueMaps;
};

// The definition from byte 8 of its first page on, unsplit.
Bytes tdefBody(const TableLayout& layout, const TdefFields& fields);
// Pages needed for a definition of this layout (the fields do not change its size).
int tdefPageCount(const TableLayout& layout);
// Splits a body over pages; continuation pages are linked through the next-page pointer.
std::vector<Page> tdefPages(const Bytes& body, std::span<const std::uint32_t> pageNumbers);

// A data page filled from its end; rows are written in place through reserve().
class DataPage {
public:
    explicit DataPage(std::uint32_t owner = 0) { reset(owner); }
    void reset(std::uint32_t owner);
    bool fits(int rowBytes) const noexcept {
        return rows_ < kMaxRowsPerPage && rowBytes + 2 <= top_ - (kDataPageHeader + 2 * rows_);
    }
    // Space for the next row; the caller fills exactly rowBytes bytes. Call fits() first.
    std::uint8_t* reserve(int rowBytes);
    int rowCount() const noexcept { return rows_; }
    bool empty() const noexcept { return rows_ == 0; }
    // Completes the header (free space, row count) and returns the page image.
    const Page& seal();

private:
    Page bytes_{};
    int rows_ = 0;
    int top_ = kPageSize; // start of the lowest row
};

// Receives finished pages in file order and answers their page numbers.
using PageSink = std::function<std::uint32_t(const Page&)>;

// The row of a usage map naming the given pages (ascending). Beyond a 512-page window the map
// refers to bitmap pages (type 0x05), which are appended through sink.
Bytes usageMap(std::span<const std::uint32_t> pages, const PageSink& sink);

// Page 0: the database header of a Jet 4 file without password or encoding.
Page headerPage(double createdOleDays);
// Page 1: the global usage map of a file with pageCount pages, all in use.
Page globalUsageMapPage(std::uint32_t pageCount);

} // namespace korax::jetwrite
