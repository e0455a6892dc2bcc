/*
 * Encodes table rows one at a time from typed values. Each setter looks up the column's slot in
 * the layout, checks the value, then stores it in the fixed-size image, in the column's own
 * variable buffer or, for a Boolean, in the null mask alone. size() adds up the parts as they
 * stand and write() joins them, so the two must agree on the row's shape. After clear() the same
 * builder serves the next row.
 */
#include "jetwrite/jet_row_builder.h"

#include "base/db_error.h"
#include "jet/byte_order.h"
#include "jet/null_mask.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace korax::jetwrite {

// A new builder is a row of Nulls: a zero mask bit means absent, so columns nobody sets need no
// further care.
RowBuilder::RowBuilder(const TableLayout* layout)
    : layout_(layout), fixed_(std::size_t(layout->fixedBytes), 0),
      nullMask_(std::size_t(layout->nullMaskBytes), 0), var_(std::size_t(layout->varCount)) {}

const ColumnSlot& RowBuilder::slot(int column) const {
    if (column < 0 || column >= int(layout_->columnSlots.size()))
        throw base::DbError(QStringLiteral("Die Tabelle \"%1\" hat keine Spalte Nummer %2.")
                                .arg(layout_->def.name)
                                .arg(column));
    return layout_->columnSlots[std::size_t(column)];
}

void RowBuilder::fail(int column, const QString& why) const {
    throw base::DbError(QStringLiteral("Spalte \"%1\" der Tabelle \"%2\": %3")
                            .arg(layout_->def.columns[column].name, layout_->def.name, why));
}

void RowBuilder::markPresent(const ColumnSlot& s, bool present) {
    jet::setNullMaskBit(nullMask_.data(), s.number, present);
}

// Marks the column present at once, so range checks must run before the call; otherwise a refused
// value would leave the column present with stale bytes.
std::uint8_t* RowBuilder::fixedField(const ColumnSlot& s) {
    markPresent(s, true);
    return fixed_.data() + s.fixedOffset;
}

// The buffer comes back empty but marked present: an empty text differs from Null only by its mask
// bit.
Bytes& RowBuilder::varField(const ColumnSlot& s) {
    markPresent(s, true);
    Bytes& v = var_[std::size_t(s.varIndex)];
    v.clear();
    return v;
}

// Memo and OLE values stay inline in the row: a 12-byte header with flag 0x80, then the data.
void RowBuilder::setLongValue(int column, const ColumnSlot& s, const std::uint8_t* data, std::size_t size) {
    if (size > std::size_t(kMaxRowBytes))
        fail(column, QStringLiteral("der Wert ist zu lang (%1 Bytes)").arg(size));
    Bytes& v = varField(s);
    v.resize(12);
    // The length word carries the flag in its top bit: 300 bytes give 0x8000012C, the other 8
    // header bytes stay zero and the buffer grows to 312 bytes.
    jet::storeU32(v.data(), std::uint32_t(size) | 0x80000000u);
    v.insert(v.end(), data, data + size);
}

// Also wipes the old content, so no bytes of a replaced value reach the row and size() stops
// counting a variable one.
void RowBuilder::setNull(int column) {
    const ColumnSlot& s = slot(column);
    markPresent(s, false);
    if (s.varIndex >= 0)
        var_[std::size_t(s.varIndex)].clear();
    else if (s.size > 0)
        std::memset(fixed_.data() + s.fixedOffset, 0, std::size_t(s.size));
}

void RowBuilder::setBool(int column, bool value) {
    const ColumnSlot& s = slot(column);
    if (s.type != jet::ColumnType::Boolean)
        return setInt(column, value ? -1 : 0); // the engine counts yes as -1
    // The mask bit is the value itself, so Null and No are stored alike in a Boolean column.
    markPresent(s, value);
}

// Hands floating-point columns to setReal(), which calls back only for the Boolean and integer
// types, so the two never loop.
void RowBuilder::setInt(int column, std::int64_t value) {
    const ColumnSlot& s = slot(column);
    auto range = [&](std::int64_t lo, std::int64_t hi) {
        if (value < lo || value > hi)
            fail(column, QStringLiteral("%1 liegt nicht in %2 bis %3").arg(value).arg(lo).arg(hi));
    };
    switch (s.type) {
    case jet::ColumnType::Boolean:
        markPresent(s, value != 0);
        return;
    case jet::ColumnType::Byte:
        range(0, 255);
        *fixedField(s) = std::uint8_t(value);
        return;
    case jet::ColumnType::Integer:
        range(std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
        jet::storeU16(fixedField(s), std::uint16_t(value));
        return;
    case jet::ColumnType::LongInteger:
        range(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
        jet::storeU32(fixedField(s), std::uint32_t(value));
        return;
    case jet::ColumnType::Currency:
        // Dividing the limits first keeps value * 10000 from overflowing: the largest whole amount
        // is 922337203685477.
        range(std::numeric_limits<std::int64_t>::min() / 10000,
              std::numeric_limits<std::int64_t>::max() / 10000);
        jet::storeU64(fixedField(s), std::uint64_t(value * 10000));
        return;
    case jet::ColumnType::Single:
    case jet::ColumnType::Double:
    case jet::ColumnType::DateTime:
        return setReal(column, double(value));
    default:
        fail(column, QStringLiteral("eine ganze Zahl passt nicht in diesen Typ"));
    }
}

void RowBuilder::setReal(int column, double value) {
    const ColumnSlot& s = slot(column);
    switch (s.type) {
    case jet::ColumnType::Single:
        jet::storeFloat(fixedField(s), float(value));
        return;
    case jet::ColumnType::Double:
    case jet::ColumnType::DateTime:
        jet::storeDouble(fixedField(s), value);
        return;
    case jet::ColumnType::Currency: {
        // Currency counts ten-thousandths: 1.23456 gives 12345.6, rounded to 12346, which stands
        // for 1.2346.
        const double units = std::round(value * 10000.0);
        // The negated test also refuses NaN, and 9.2e18 lies just under 2^63, so the cast that
        // follows stays in range.
        if (!(std::fabs(units) < 9.2e18))
            fail(column, QStringLiteral("%1 passt nicht in eine Währung").arg(value));
        jet::storeU64(fixedField(s), std::uint64_t(std::int64_t(units)));
        return;
    }
    case jet::ColumnType::Boolean:
    case jet::ColumnType::Byte:
    case jet::ColumnType::Integer:
    case jet::ColumnType::LongInteger:
        // 3.0 passes and 3.5 does not; NaN fails the first test because it equals nothing,
        // infinity fails the second. The column's own range is checked in setInt().
        if (value != std::trunc(value) || !(std::fabs(value) < 9.2e18))
            fail(column, QStringLiteral("%1 ist keine ganze Zahl").arg(value));
        return setInt(column, std::int64_t(value));
    default:
        fail(column, QStringLiteral("eine Zahl passt nicht in diesen Typ"));
    }
}

void RowBuilder::setText(int column, QStringView value) {
    const ColumnSlot& s = slot(column);
    if (s.type == jet::ColumnType::Text) {
        // Counts UTF-16 units before encoding, so a character outside the basic plane takes two of
        // the allowed ones.
        if (value.size() > s.maxChars)
            fail(
                column,
                QStringLiteral("der Text hat %1 Zeichen, erlaubt sind %2").arg(value.size()).arg(s.maxChars));
        appendText(value, s.compressible, varField(s));
        return;
    }
    if (s.type == jet::ColumnType::Memo) {
        // Access compresses memo values only up to 1024 characters.
        Bytes encoded;
        appendText(value, s.compressible && value.size() <= 1024, encoded);
        setLongValue(column, s, encoded.data(), encoded.size());
        return;
    }
    fail(column, QStringLiteral("ein Text passt nicht in diesen Typ"));
}

void RowBuilder::setBytes(int column, const QByteArray& value) {
    const ColumnSlot& s = slot(column);
    const auto* data = reinterpret_cast<const std::uint8_t*>(value.constData());
    switch (s.type) {
    case jet::ColumnType::Binary: {
        if (value.size() > s.size)
            fail(column, QStringLiteral("%1 Bytes, erlaubt sind %2").arg(value.size()).arg(s.size));
        Bytes& v = varField(s);
        v.assign(data, data + value.size());
        return;
    }
    case jet::ColumnType::Ole:
        setLongValue(column, s, data, std::size_t(value.size()));
        return;
    case jet::ColumnType::Guid:
        if (value.size() != 16)
            fail(column, QStringLiteral("eine GUID hat 16 Bytes, nicht %1").arg(value.size()));
        std::memcpy(fixedField(s), data, 16);
        return;
    default:
        fail(column, QStringLiteral("Bytes passen nicht in diesen Typ"));
    }
}

void RowBuilder::set(int column, const base::Value& value) {
    const ColumnSlot& s = slot(column);
    switch (value.kind()) {
    case base::Value::Kind::Null:
        return setNull(column);
    case base::Value::Kind::Bool:
        return setBool(column, value.integer() != 0);
    case base::Value::Kind::Byte:
    case base::Value::Kind::Int16:
    case base::Value::Kind::Int32:
    case base::Value::Kind::Int64:
        return setInt(column, value.integer());
    case base::Value::Kind::Currency:
        // Keeps the scaled integer as it is; by way of double, amounts above about 900719925474
        // could lose their last decimals.
        if (s.type == jet::ColumnType::Currency) {
            jet::storeU64(fixedField(s), std::uint64_t(value.integer()));
            return;
        }
        return setReal(column, value.toDouble());
    case base::Value::Kind::Single:
    case base::Value::Kind::Double:
    case base::Value::Kind::DateTime:
        return setReal(column, value.real());
    case base::Value::Kind::Text:
        return setText(column, value.textValue());
    case base::Value::Kind::Binary:
    case base::Value::Kind::Guid:
        return setBytes(column, value.bytes());
    // The one kind that leaves the switch; it is refused whatever the type of the column.
    case base::Value::Kind::Decimal:
        break;
    }
    fail(column, QStringLiteral("Dezimalwerte werden nicht geschrieben"));
}

int RowBuilder::size() const noexcept {
    const TableLayout& l = *layout_;
    int size = 2 + l.fixedBytes + l.nullMaskBytes;
    if (l.varCount > 0) {
        // Two bytes for the count, two per variable column and two for the end of data. With 8
        // fixed bytes, 1 mask byte and two variable values of 5 and 3 bytes: 2 + 8 + 1 + 8 + 8 =
        // 27.
        size += 2 + 2 * l.varCount + 2;
        for (const Bytes& v : var_)
            size += int(v.size());
    }
    return size;
}

void RowBuilder::write(std::uint8_t* row) const {
    const TableLayout& l = *layout_;
    const int size = this->size();
    jet::storeU16(row, std::uint16_t(l.rowColumns));
    if (!fixed_.empty())
        std::memcpy(row + 2, fixed_.data(), fixed_.size());
    int pos = 2 + l.fixedBytes;
    if (l.varCount > 0) {
        // Variable data in order, then end of data, the offsets last-first and their count.
        std::uint8_t* table = row + size - l.nullMaskBytes - 2;
        jet::storeU16(table, std::uint16_t(l.varCount));
        // Data grows forward from pos while the table grows backward from the mask. In a 27-byte
        // row with 8 fixed bytes, 1 mask byte and values of 5 and 3 bytes, the count sits at 24,
        // the offsets 10 and 15 at 22 and 20, and the end of data, 18, at 18. A Null column has
        // the same offset as what follows it, hence length 0.
        for (int i = 0; i < l.varCount; ++i) {
            table -= 2;
            jet::storeU16(table, std::uint16_t(pos));
            const Bytes& v = var_[std::size_t(i)];
            if (!v.empty())
                std::memcpy(row + pos, v.data(), v.size());
            pos += int(v.size());
        }
        jet::storeU16(table - 2, std::uint16_t(pos));
    }
    std::memcpy(row + size - l.nullMaskBytes, nullMask_.data(), nullMask_.size());
}

void RowBuilder::clear() {
    // Zeroes in place: fixed_ and nullMask_ must keep the sizes that the layout's offsets rely on.
    std::fill(fixed_.begin(), fixed_.end(), 0);
    std::fill(nullMask_.begin(), nullMask_.end(), 0);
    for (Bytes& v : var_)
        v.clear();
}

} // namespace korax::jetwrite
