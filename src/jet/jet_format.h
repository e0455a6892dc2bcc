#pragma once

#include <cstdint>

namespace korax::jet {

// Where the two file versions keep their fields. Offsets of the table definition count from
// the start of its first page; offsets of a column entry from the start of that entry.
struct JetFormat {
    int version; // 3 (Access 97) or 4 (Access 2000 to 2003)
    std::uint32_t pageSize;
    int headerBlockLength; // RC4-encoded bytes from 0x18 of page 0

    int dataRowCountOffset; // u16 row count of a data page, followed by the row offsets
    int rowCountSize;       // row column count and variable offsets: 1 byte (Jet 3) or 2 (Jet 4)

    int tdefRowCount;
    int tdefMaxColumns;
    int tdefVariableColumns;
    int tdefColumnCount;
    int tdefIndexCount;
    int tdefRealIndexCount;
    int tdefUsedPages;
    int tdefColumnsStart;
    int realIndexEntrySize; // row-count block per real index, before the columns

    int columnEntrySize;
    int colType;
    int colNumber;
    int colVariableIndex;
    int colPrecision;
    int colScale;
    int colFlags;
    int colFixedOffset;
    int colLength;

    int nameLengthSize;       // column and index names: u8 + code page bytes, or u16 + UCS-2
    int realIndexColumnsSize; // per real index: up to 10 (col_num, order) pairs and more
    int realIndexColumnsStart;

    static const JetFormat& jet3() noexcept;
    static const JetFormat& jet4() noexcept;
};

inline constexpr std::uint8_t kPageData = 0x01;
inline constexpr std::uint8_t kPageTableDefinition = 0x02;
inline constexpr std::uint8_t kPageUsageMap = 0x05;

// The owner field of a long-value page holds these letters instead of a table's page.
inline constexpr std::uint32_t kLongValueOwner = 0x4C41564C; // "LVAL"

// Row offset flags of a data page.
inline constexpr std::uint16_t kRowOffsetMask = 0x1FFF;
inline constexpr std::uint16_t kRowOverflow = 0x4000; // the row holds a pointer to its moved bytes
inline constexpr std::uint16_t kRowDeleted = 0x8000;  // deleted, or the moved bytes themselves

} // namespace korax::jet
