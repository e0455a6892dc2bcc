#pragma once

#include "db/byte_view.h"
#include "db/jet_format.h"
#include "db/table_def.h"
#include "db/text_codec.h"
#include "db/value.h"

#include <memory>
#include <vector>

namespace korax::db {

class PageSource;

// Decodes the columns of one table's rows. A row is: its column count; the fixed columns at
// their offsets; the variable data; then, when the table has variable columns, the end of
// the data, the variable offsets last-first (with a jump table on long Jet 3 rows) and their
// count; last the null mask, one bit per column number (1 = not null; yes/no values live
// there). A column whose number the row does not reach was added after the row was written
// and reads as Null.
class RowDecoder {
public:
    RowDecoder(const TableDef& def, const JetFormat& format, std::shared_ptr<const TextCodec> text);

    // Throws FormatError when the row's structure does not fit its bytes. Rows that pass
    // decode without reading outside themselves (long values excepted, which live elsewhere).
    void validate(ByteView row) const;

    bool isNull(ByteView row, int column) const noexcept;
    Value value(ByteView row, int column, const PageSource& pages) const;
    // Bytes of a fixed-length column; empty when Null, absent or not fixed.
    ByteView fixedBytes(ByteView row, int column) const noexcept;
    // Fixed numeric columns (yes/no, byte, integer, long, currency as units/10000, single,
    // double, date/time) as a double without building a Value. False when Null or not numeric.
    bool number(ByteView row, int column, double& out) const noexcept;

private:
    enum class Storage : std::uint8_t { InMask, Fixed, Variable };
    struct Column {
        Storage storage;
        ColumnType type;
        int number;
        int fixedOffset; // from the row start, column count included
        int size;        // fixed bytes
        int varIndex;
        int scale;
    };
    struct Header {
        int columnCount;
        std::size_t maskStart;
        int varCount;       // variable offsets the row holds (0 when the table has none)
        std::size_t varEnd; // where the variable offset table starts: end of all data
    };

    Header header(ByteView row) const;
    bool maskBit(ByteView row, const Header& h, int number) const noexcept;
    std::size_t varOffset(ByteView row, const Header& h, int index) const;
    ByteView variableBytes(ByteView row, const Header& h, int index) const;
    Value decode(const Column& c, ByteView bytes, const PageSource& pages) const;

    const JetFormat* format_;
    std::shared_ptr<const TextCodec> text_;
    std::vector<Column> columns_;
    bool hasVariable_ = false;
    // For the common row that holds every column: one check covers all fixed columns.
    int highestFixedNumber_ = -1;
    std::size_t fixedEnd_ = 0;
};

// The exact decimal text of a 17-byte numeric value (sign byte, then the unscaled magnitude
// as four 32-bit words, most significant first) with `scale` digits after the point.
QString decimalText(ByteView bytes, int scale);

// Size of the stored form of a fixed-length column of this type; -1 for variable types.
int fixedSizeOf(ColumnType type, int declaredSize, bool fixedFlag) noexcept;

} // namespace korax::db
