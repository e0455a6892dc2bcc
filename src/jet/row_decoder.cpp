/*
 * Turns the raw bytes of a table row into column values. The constructor gives each column one of
 * three storages: a bit in the null mask, a fixed offset, or an entry in the variable offset
 * table. header() measures a row from its end backwards, and the general path starts from its
 * result; fixedBytes() does a shorter parse of its own. validate() checks a row's offsets as a
 * whole. value() can throw FormatError, while isNull(), number() and storedForm() turn damage into
 * null or false.
 */
#include "jet/row_decoder.h"

#include "jet/long_value.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace korax::jet {

RowDecoder::RowDecoder(const TableDef& def, const JetFormat& format, std::shared_ptr<const TextCodec> text)
    : format_(&format), rowCountSize_(format.rowCountSize), text_(std::move(text)) {
    hasVariable_ = def.variableColumnCount > 0;
    columns_.reserve(std::size_t(def.columns.size()));
    for (const ColumnDef& c : def.columns) {
        Column col{};
        col.type = c.type;
        col.number = c.number;
        col.varIndex = c.varIndex;
        col.scale = c.scale;
        // Offsets in the definition count from behind the row's column count, so its size is added
        // once here and fixedOffset can index the row directly.
        col.fixedOffset = format.rowCountSize + c.fixedOffset;
        if (c.type == ColumnType::Boolean) {
            col.storage = Storage::InMask;
        } else if (const int size = fixedSizeOf(c.type, c.size, c.fixedLength); size >= 0 && c.fixedLength) {
            col.storage = Storage::Fixed;
            col.size = size;
        } else {
            col.storage = Storage::Variable;
            hasVariable_ = true;
        }
        if (col.storage == Storage::Fixed) {
            highestFixedNumber_ = std::max(highestFixedNumber_, col.number);
            fixedEnd_ = std::max(fixedEnd_, std::size_t(col.fixedOffset) + std::size_t(col.size));
        }
        // The position in columns_ is the column argument of the reading methods; number picks the
        // mask bit and varIndex the offset entry, and the three can differ.
        columns_.push_back(col);
    }
}

// Works from the end: null mask, variable count, offset table. varEnd is where that table starts,
// so column data must stop there; without variable columns it equals maskStart. Sizes are compared
// with the room left before they are subtracted, or the unsigned positions would wrap.
RowDecoder::Header RowDecoder::header(ByteView row) const {
    Header h{};
    const std::size_t n = row.size();
    h.columnCount = format_->rowCountSize == 1 ? row.u8(0) : row.u16(0);
    const std::size_t maskSize = nullMaskBytes(std::size_t(h.columnCount));
    if (maskSize + std::size_t(format_->rowCountSize) > n)
        throw FormatError{"null mask larger than the row"};
    h.maskStart = n - maskSize;
    h.varEnd = h.maskStart;
    if (!hasVariable_)
        return h;
    if (format_->version == 4) {
        if (h.maskStart < 2 + 2)
            throw FormatError{"row too short for its variable columns"};
        h.varCount = row.u16(h.maskStart - 2);
        // One entry per variable column plus an end offset, 2 bytes each, and 2 for the count. In
        // a 40-byte row with 10 columns the mask starts at 38; 3 variable columns give a table of
        // 10 bytes and varEnd 28.
        const std::size_t table = 2 * (std::size_t(h.varCount) + 1) + 2;
        if (table + 2 > h.maskStart)
            throw FormatError{"variable offset table larger than the row"};
        h.varEnd = h.maskStart - table;
    } else {
        if (h.maskStart < 1 + 1)
            throw FormatError{"row too short for its variable columns"};
        h.varCount = row.u8(h.maskStart - 1);
        const std::size_t jumps = (n - 1) / 256;
        const std::size_t table = 1 + jumps + std::size_t(h.varCount) + 1;
        if (table + 1 > h.maskStart)
            throw FormatError{"variable offset table larger than the row"};
        h.varEnd = h.maskStart - table;
    }
    return h;
}

// Offsets are stored backwards, so a higher index lies at a lower address. Index varCount is valid
// too and gives the end of the last variable column.
std::size_t RowDecoder::varOffset(ByteView row, const Header& h, int index) const {
    if (format_->version == 4)
        return row.u16(h.maskStart - 4 - 2 * std::size_t(index));
    // Jet 3 keeps one byte per offset; the jump table names the first offset of each further
    // 256 bytes. Its length follows from the row length, so a last entry may be a dummy.
    const std::size_t n = row.size();
    std::size_t jumps = (n - 1) / 256;
    const std::size_t entry0 = h.maskStart - 2 - jumps; // offset of variable column 0
    // A row of 258 bytes with 8 columns, 3 of them variable, reserves one jump, yet entry0 is 254
    // and 251 / 256 is 0, so the jump is not read. entry0 still counts it, since the dummy takes
    // up its byte.
    if ((entry0 - std::size_t(h.varCount)) / 256 < jumps)
        --jumps;
    std::size_t used = 0;
    // Each jump byte names the column from which 256 more is added. With a jump byte of 2, column
    // 1 keeps its stored byte, while column 2 with a stored 10 starts at 266. Several jumps can
    // name the same column, hence the inner while.
    for (int j = 0; j <= index; ++j)
        while (used < jumps && std::size_t(j) == row.u8(h.maskStart - 2 - used))
            ++used;
    return row.u8(entry0 - std::size_t(index)) + 256 * used;
}

void RowDecoder::validate(ByteView row) const {
    const Header h = header(row);
    const std::size_t dataStart = std::size_t(format_->rowCountSize);
    // When the row has every fixed column, one comparison with the furthest end replaces the loop;
    // a shorter row is checked only for the columns it has.
    if (h.columnCount > highestFixedNumber_) {
        if (fixedEnd_ > h.varEnd)
            throw FormatError{"fixed column beyond the row's data"};
    } else {
        for (const Column& c : columns_) {
            if (c.storage == Storage::Fixed && c.number < h.columnCount &&
                (std::size_t(c.fixedOffset) + std::size_t(c.size) > h.varEnd))
                throw FormatError{"fixed column beyond the row's data"};
        }
    }
    if (!hasVariable_)
        return;
    // Starting behind the column count keeps the first offset from pointing into it. A later
    // offset may equal the one before, which makes an empty column.
    std::size_t previous = dataStart;
    if (format_->version == 4) {
        // header() placed the whole offset table inside the row.
        const std::uint8_t* entry = row.data() + h.maskStart - 4;
        for (int i = 0; i <= h.varCount; ++i, entry -= 2) {
            const std::size_t off = loadU16(entry);
            if (off < previous || off > h.varEnd)
                throw FormatError{"variable column offsets out of order or beyond the row"};
            previous = off;
        }
        return;
    }
    for (int i = 0; i <= h.varCount; ++i) {
        const std::size_t off = varOffset(row, h, i);
        if (off < previous || off > h.varEnd)
            throw FormatError{"variable column offsets out of order or beyond the row"};
        previous = off;
    }
}

bool RowDecoder::maskBit(ByteView row, const Header& h, int number) const noexcept {
    if (number < 0 || number >= h.columnCount)
        return false;
    return nullMaskBit(row.data() + h.maskStart, number);
}

ByteView RowDecoder::variableBytes(ByteView row, const Header& h, int index) const {
    const std::size_t start = varOffset(row, h, index);
    const std::size_t end = varOffset(row, h, index + 1);
    if (end < start || end > h.varEnd)
        throw FormatError{"variable column beyond the row's data"};
    return row.sub(start, end - start);
}

bool RowDecoder::isNull(ByteView row, int column) const noexcept {
    if (column < 0 || std::size_t(column) >= columns_.size())
        return true;
    try {
        const Column& c = columns_[std::size_t(column)];
        const Header h = header(row);
        // The mask bit of a yes/no column is its value, so a cleared bit means No and only a
        // column the row lacks is null.
        if (c.storage == Storage::InMask)
            return c.number >= h.columnCount;
        if (!maskBit(row, h, c.number))
            return true;
        if (c.storage == Storage::Variable)
            return c.varIndex >= h.varCount;
        return false;
    } catch (const FormatError&) {
        return true;
    }
}

// An empty view can mean a null, a column the row lacks, another storage or a row too short; the
// caller cannot tell which.
ByteView RowDecoder::fixedBytes(ByteView row, int column) const noexcept {
    if (column < 0 || std::size_t(column) >= columns_.size())
        return {};
    const Column& c = columns_[std::size_t(column)];
    if (c.storage != Storage::Fixed)
        return {};
    // The hot path of numeric walks: only the column count and the null mask are needed.
    // validate() already placed every present fixed column before the variable offsets; the
    // check against the mask keeps even an unvalidated row inside its bytes.
    const std::size_t n = row.size();
    const std::size_t countSize = std::size_t(format_->rowCountSize);
    if (n < countSize)
        return {};
    const int columnCount = countSize == 1 ? row.data()[0] : loadU16(row.data());
    const std::size_t maskSize = nullMaskBytes(std::size_t(columnCount));
    if (c.number >= columnCount || maskSize > n)
        return {};
    const std::size_t maskStart = n - maskSize;
    if (!nullMaskBit(row.data() + maskStart, c.number))
        return {};
    if (std::size_t(c.fixedOffset) + std::size_t(c.size) > maskStart)
        return {};
    return ByteView(row.data() + c.fixedOffset, std::size_t(c.size));
}

bool RowDecoder::number(ByteView row, int column, double& out) const noexcept {
    if (column < 0 || std::size_t(column) >= columns_.size())
        return false;
    const Column& c = columns_[std::size_t(column)];
    if (c.storage == Storage::InMask) {
        try {
            const Header h = header(row);
            if (c.number >= h.columnCount)
                return false;
            // Yes is -1 as a number, while storedForm() gives the byte 1 for the same bit.
            out = maskBit(row, h, c.number) ? -1.0 : 0.0;
            return true;
        } catch (const FormatError&) {
            return false;
        }
    }
    const ByteView b = fixedBytes(row, column);
    if (b.empty())
        return false;
    return fixedNumber(c.type, b.data(), out);
}

// On success out points into the row or into kYesNo, which is static so that the view outlives the
// call. On false, out is left as it was.
bool RowDecoder::storedForm(ByteView row, int column, ByteView& out) const noexcept {
    static constexpr std::uint8_t kYesNo[2] = {0, 1};
    if (column < 0 || std::size_t(column) >= columns_.size())
        return false;
    const Column& c = columns_[std::size_t(column)];
    try {
        const Header h = header(row);
        if (c.storage == Storage::InMask) {
            if (c.number >= h.columnCount)
                return false;
            out = ByteView(kYesNo + (maskBit(row, h, c.number) ? 1 : 0), 1);
            return true;
        }
        if (!maskBit(row, h, c.number))
            return false;
        if (c.storage == Storage::Fixed) {
            if (std::size_t(c.fixedOffset) + std::size_t(c.size) > h.varEnd)
                return false;
            out = row.sub(std::size_t(c.fixedOffset), std::size_t(c.size));
            return true;
        }
        // Of the variable types only text is handed out; a memo or OLE field starts with a long
        // value header that may need a page source to resolve.
        if (c.type != ColumnType::Text || c.varIndex >= h.varCount)
            return false;
        out = variableBytes(row, h, c.varIndex);
        return true;
    } catch (const FormatError&) {
        return false;
    }
}

base::Value RowDecoder::value(ByteView row, int column, const PageSource& pages) const {
    if (column < 0 || std::size_t(column) >= columns_.size())
        return {};
    const Column& c = columns_[std::size_t(column)];
    // A zero-size column takes the longer path, because its empty view from fixedBytes() could not
    // be told from a null.
    if (c.storage == Storage::Fixed && c.size > 0) {
        const ByteView b = fixedBytes(row, column);
        return b.empty() ? base::Value() : decode(c, b, pages);
    }
    const Header h = header(row);
    if (c.storage == Storage::InMask)
        return c.number < h.columnCount ? base::Value::boolean(maskBit(row, h, c.number)) : base::Value();
    if (!maskBit(row, h, c.number))
        return {};
    if (c.storage == Storage::Fixed) {
        if (std::size_t(c.fixedOffset) + std::size_t(c.size) > h.varEnd)
            throw FormatError{"fixed column beyond the row's data"};
        return decode(c, row.sub(std::size_t(c.fixedOffset), std::size_t(c.size)), pages);
    }
    if (c.varIndex >= h.varCount)
        return {};
    return decode(c, variableBytes(row, h, c.varIndex), pages);
}

base::Value RowDecoder::decode(const Column& c, ByteView b, const PageSource& pages) const {
    switch (c.type) {
    case ColumnType::Byte:
        return base::Value::byte(b.u8(0));
    case ColumnType::Integer:
        return base::Value::int16(std::int16_t(b.u16(0)));
    case ColumnType::LongInteger:
    case ColumnType::Complex:
        return base::Value::int32(std::int32_t(b.u32(0)));
    case ColumnType::Currency:
        return base::Value::currency(std::int64_t(b.u64(0)));
    case ColumnType::Single:
        return base::Value::single(std::bit_cast<float>(b.u32(0)));
    case ColumnType::Double:
        return base::Value::real(std::bit_cast<double>(b.u64(0)));
    case ColumnType::DateTime:
        return base::Value::dateTime(std::bit_cast<double>(b.u64(0)));
    case ColumnType::Guid:
        return base::Value::guid(b.sub(0, 16).toByteArray());
    case ColumnType::Decimal:
        return base::Value::decimal(decimalText(b.sub(0, 17), c.scale));
    case ColumnType::Text:
        return base::Value::text(text_->decode(b));
    case ColumnType::Memo: {
        const QByteArray bytes = readLongValue(b, *format_, pages);
        return base::Value::text(text_->decode(ByteView(bytes)));
    }
    case ColumnType::Ole:
        return base::Value::binary(readLongValue(b, *format_, pages));
    default:
        return base::Value::binary(b.toByteArray());
    }
}

// Collects the digits lowest first and writes them in reverse: 12345 with scale 2 is gathered as
// 5, 4, 3, 2, 1 and comes out as 123.45.
QString decimalText(ByteView bytes, int scale) {
    const bool negative = bytes.u8(0) & 0x80;
    std::uint32_t words[4];
    for (int w = 0; w < 4; ++w)
        words[w] = bytes.u32(1 + 4 * std::size_t(w));
    // Long division by ten over the four words, most significant first.
    char digits[48];
    int n = 0;
    for (;;) {
        std::uint64_t rest = 0;
        bool nonZero = false;
        for (std::uint32_t& w : words) {
            // rest is at most 9, so cur stays below 10 * 2^32 and the quotient fits one word
            // again.
            const std::uint64_t cur = (rest << 32) | w;
            w = std::uint32_t(cur / 10);
            rest = cur % 10;
            nonZero = nonZero || w != 0;
        }
        digits[n++] = char('0' + int(rest));
        if (!nonZero)
            break;
    }
    // At least one digit must stand before the point: 5 with scale 3 is padded to four digits and
    // gives 0.005.
    while (n <= scale)
        digits[n++] = '0';
    QString out;
    out.reserve(n + 2);
    bool zero = true;
    for (int i = 0; i < n; ++i)
        zero = zero && digits[i] == '0';
    // A zero loses its sign, so no "-0.00" is written.
    if (negative && !zero)
        out.append(QLatin1Char('-'));
    for (int i = n - 1; i >= 0; --i) {
        out.append(QLatin1Char(digits[i]));
        if (i == scale && scale > 0)
            out.append(QLatin1Char('.'));
    }
    return out;
}

} // namespace korax::jet
