#pragma once

#include "base/value.h"
#include "jet/byte_view.h"
#include "jet/jet_format.h"
#include "jet/null_mask.h"
#include "jet/table_def.h"
#include "jet/text_codec.h"

#include <bit>
#include <memory>
#include <vector>

namespace korax::jet {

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
    // What validate() checks, for the common row of a table without variable columns that
    // reaches every fixed column: inline, as it runs once for every row of a lap table. False
    // when the row needs the full check (which may still pass).
    bool passesQuickly(ByteView row) const noexcept {
        if (hasVariable_ || row.size() < std::size_t(rowCountSize_))
            return false;
        const std::uint8_t* p = row.data();
        const int count = rowCountSize_ == 1 ? p[0] : loadU16(p);
        const std::size_t mask = nullMaskBytes(std::size_t(count));
        if (mask + std::size_t(rowCountSize_) > row.size() || count <= highestFixedNumber_)
            return false;
        return fixedEnd_ <= row.size() - mask;
    }

    bool isNull(ByteView row, int column) const noexcept;
    base::Value value(ByteView row, int column, const PageSource& pages) const;
    // Bytes of a fixed-length column; empty when Null, absent or not fixed.
    ByteView fixedBytes(ByteView row, int column) const noexcept;
    // Fixed numeric columns (yes/no, byte, integer, long, currency as units/10000, single,
    // double, date/time) as a double without building a Value. False when Null or not numeric.
    bool number(ByteView row, int column, double& out) const noexcept;
    // The bytes that decide a value, for grouping rows: a fixed column's bytes, an inline
    // text's stored bytes, one byte for yes/no. False when Null, for memo and OLE columns and
    // for a row whose structure does not hold the column.
    bool storedForm(ByteView row, int column, ByteView& out) const noexcept;

    // The hot paths of the query layer, for rows that passed validate(): it proved that every
    // fixed column a row reaches lies within the row, so they read such a column without the
    // checks. Bytes: `out` holds the column's bytes; Null: the value is Null; Decode: not a
    // fixed column, ask the methods above.
    enum class Quick : std::uint8_t { Bytes, Null, Decode };
    Quick validatedFixed(ByteView row, int column, ByteView& out) const noexcept {
        if (std::size_t(column) >= columns_.size())
            return Quick::Decode;
        const Column& c = columns_[std::size_t(column)];
        if (c.storage != Storage::Fixed)
            return Quick::Decode;
        if (validatedMaskBit(row, c.number) != 1)
            return Quick::Null;
        out = ByteView(row.data() + c.fixedOffset, std::size_t(c.size));
        return Quick::Bytes;
    }
    // A validated row's fixed numeric column as number() gives it.
    bool validatedNumber(ByteView row, int column, double& out) const noexcept {
        ByteView b;
        switch (validatedFixed(row, column, b)) {
        case Quick::Bytes:
            return fixedNumber(columns_[std::size_t(column)].type, b.data(), out);
        case Quick::Null:
            return false;
        case Quick::Decode:
            break;
        }
        const Column& c = columns_[std::size_t(column)];
        if (c.storage == Storage::InMask) {
            const int bit = validatedMaskBit(row, c.number);
            if (bit < 0)
                return false;
            out = bit ? -1.0 : 0.0;
            return true;
        }
        return number(row, column, out);
    }

private:
    // A validated row's null-mask bit of a column number (1 = not null; a yes/no value); -1
    // when the row was written before the column was added. validate() proved that the mask
    // lies within the row.
    int validatedMaskBit(ByteView row, int number) const noexcept {
        const std::uint8_t* p = row.data();
        const int count = rowCountSize_ == 1 ? p[0] : loadU16(p);
        if (number >= count)
            return -1;
        return nullMaskBit(p + row.size() - nullMaskBytes(std::size_t(count)), number);
    }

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
    base::Value decode(const Column& c, ByteView bytes, const PageSource& pages) const;
    static bool fixedNumber(ColumnType type, const std::uint8_t* p, double& out) noexcept {
        switch (type) {
        case ColumnType::Byte:
            out = p[0];
            return true;
        case ColumnType::Integer:
            out = std::int16_t(loadU16(p));
            return true;
        case ColumnType::LongInteger:
            out = std::int32_t(loadU32(p));
            return true;
        case ColumnType::Currency:
            out = double(std::int64_t(loadU64(p))) / 10000.0;
            return true;
        case ColumnType::Single:
            out = std::bit_cast<float>(loadU32(p));
            return true;
        case ColumnType::Double:
        case ColumnType::DateTime:
            out = std::bit_cast<double>(loadU64(p));
            return true;
        default:
            return false;
        }
    }

    const JetFormat* format_;
    int rowCountSize_ = 2;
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

} // namespace korax::jet
