/*
 * Supplies the two constant layout tables, one per file version, from which the page and row code
 * takes its page size and field offsets, so that the same code reads both.
 */
#include "jet/jet_format.h"

namespace korax::jet {

const JetFormat& JetFormat::jet3() noexcept {
    // Built once on the first call, even with several threads, and kept until the program ends, so
    // a plain pointer to it stays good. The initializers must follow the member order of
    // JetFormat; a member left out would silently be 0.
    static const JetFormat f{
        .version = 3,
        .pageSize = 2048,
        .headerBlockLength = 0x66,
        .dataRowCountOffset = 0x08,
        .rowCountSize = 1,
        .tdefRowCount = 12,
        .tdefMaxColumns = 21,
        .tdefVariableColumns = 23,
        .tdefColumnCount = 25,
        .tdefIndexCount = 27,
        .tdefRealIndexCount = 31,
        .tdefUsedPages = 35,
        .tdefColumnsStart = 43,
        .realIndexEntrySize = 8,
        .columnEntrySize = 18,
        .colType = 0,
        .colNumber = 1,
        .colVariableIndex = 3,
        .colPrecision = 11,
        .colScale = 12,
        .colFlags = 13,
        .colFixedOffset = 14,
        .colLength = 16,
        .nameLengthSize = 1,
        .realIndexColumnsSize = 39,
        .realIndexColumnsStart = 0,
    };
    return f;
}

// Row offsets start two bytes after dataRowCountOffset, here at 12 + 2 = 14, so locateAll()
// accepts at most (4096 - 14) / 2 = 2041 rows per page; for Jet 3 it is (2048 - 10) / 2 = 1019.
const JetFormat& JetFormat::jet4() noexcept {
    static const JetFormat f{
        .version = 4,
        .pageSize = 4096,
        .headerBlockLength = 0x80,
        .dataRowCountOffset = 0x0C,
        .rowCountSize = 2,
        .tdefRowCount = 16,
        .tdefMaxColumns = 41,
        .tdefVariableColumns = 43,
        .tdefColumnCount = 45,
        .tdefIndexCount = 47,
        .tdefRealIndexCount = 51,
        .tdefUsedPages = 55,
        .tdefColumnsStart = 63,
        .realIndexEntrySize = 12,
        .columnEntrySize = 25,
        .colType = 0,
        .colNumber = 5,
        .colVariableIndex = 7,
        .colPrecision = 11,
        .colScale = 12,
        .colFlags = 15,
        .colFixedOffset = 21,
        .colLength = 23,
        .nameLengthSize = 2,
        .realIndexColumnsSize = 52,
        .realIndexColumnsStart = 4,
    };
    return f;
}

} // namespace korax::jet
