#include "jet/db_error.h"
#include "jetwrite/jet_writer.h"
#include "jetwrite/jet_writer_format.h"
#include "jetwrite/jet_writer_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korax::db {

using namespace jetw;

JetTableWriter::JetTableWriter(std::unique_ptr<State> state) : d(std::move(state)) {}
JetTableWriter::~JetTableWriter() = default;

const TableDef& JetTableWriter::def() const noexcept {
    return d->layout.def;
}

int JetTableWriter::column(QStringView name) const {
    const int i = d->layout.def.columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Die Tabelle \"%1\" hat keine Spalte \"%2\".")
                          .arg(d->layout.def.name, name.toString()));
    return i;
}

std::int64_t JetTableWriter::rowCount() const noexcept {
    return d->rows;
}

JetTableWriter& JetTableWriter::setNull(int column) {
    const ColumnSlot& s = d->slot(column);
    d->markPresent(s, false);
    if (s.varIndex >= 0)
        d->var[s.varIndex].clear();
    else if (s.size > 0)
        std::memset(d->fixed.data() + s.fixedOffset, 0, s.size);
    return *this;
}

JetTableWriter& JetTableWriter::setBool(int column, bool value) {
    const ColumnSlot& s = d->slot(column);
    if (s.type != ColumnType::Boolean)
        return setInt(column, value ? -1 : 0); // the engine counts yes as -1
    d->markPresent(s, value);
    return *this;
}

JetTableWriter& JetTableWriter::setInt(int column, std::int64_t value) {
    const ColumnSlot& s = d->slot(column);
    auto range = [&](std::int64_t lo, std::int64_t hi) {
        if (value < lo || value > hi)
            d->fail(column, QStringLiteral("%1 liegt nicht in %2 bis %3").arg(value).arg(lo).arg(hi));
    };
    switch (s.type) {
    case ColumnType::Boolean:
        d->markPresent(s, value != 0);
        return *this;
    case ColumnType::Byte:
        range(0, 255);
        *d->fixedField(s) = std::uint8_t(value);
        return *this;
    case ColumnType::Integer:
        range(std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
        storeU16(d->fixedField(s), std::uint16_t(value));
        return *this;
    case ColumnType::LongInteger:
        range(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
        storeU32(d->fixedField(s), std::uint32_t(value));
        return *this;
    case ColumnType::Currency:
        range(std::numeric_limits<std::int64_t>::min() / 10000,
              std::numeric_limits<std::int64_t>::max() / 10000);
        storeU64(d->fixedField(s), std::uint64_t(value * 10000));
        return *this;
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::DateTime:
        return setReal(column, double(value));
    default:
        d->fail(column, QStringLiteral("eine ganze Zahl passt nicht in diesen Typ"));
    }
}

JetTableWriter& JetTableWriter::setReal(int column, double value) {
    const ColumnSlot& s = d->slot(column);
    switch (s.type) {
    case ColumnType::Single:
        storeFloat(d->fixedField(s), float(value));
        return *this;
    case ColumnType::Double:
    case ColumnType::DateTime:
        storeDouble(d->fixedField(s), value);
        return *this;
    case ColumnType::Currency: {
        const double units = std::round(value * 10000.0);
        if (!(std::fabs(units) < 9.2e18))
            d->fail(column, QStringLiteral("%1 passt nicht in eine Währung").arg(value));
        storeU64(d->fixedField(s), std::uint64_t(std::int64_t(units)));
        return *this;
    }
    case ColumnType::Boolean:
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::LongInteger:
        if (value != std::trunc(value) || !(std::fabs(value) < 9.2e18))
            d->fail(column, QStringLiteral("%1 ist keine ganze Zahl").arg(value));
        return setInt(column, std::int64_t(value));
    default:
        d->fail(column, QStringLiteral("eine Zahl passt nicht in diesen Typ"));
    }
}

JetTableWriter& JetTableWriter::setText(int column, QStringView value) {
    const ColumnSlot& s = d->slot(column);
    if (s.type == ColumnType::Text) {
        if (value.size() > s.maxChars)
            d->fail(
                column,
                QStringLiteral("der Text hat %1 Zeichen, erlaubt sind %2").arg(value.size()).arg(s.maxChars));
        appendText(value, s.compressible, d->varField(s));
        return *this;
    }
    if (s.type == ColumnType::Memo) {
        // Access compresses memo values only up to 1024 characters.
        Bytes encoded;
        appendText(value, s.compressible && value.size() <= 1024, encoded);
        d->setLongValue(column, s, encoded.data(), encoded.size());
        return *this;
    }
    d->fail(column, QStringLiteral("ein Text passt nicht in diesen Typ"));
}

JetTableWriter& JetTableWriter::setBytes(int column, const QByteArray& value) {
    const ColumnSlot& s = d->slot(column);
    const auto* data = reinterpret_cast<const std::uint8_t*>(value.constData());
    switch (s.type) {
    case ColumnType::Binary: {
        if (value.size() > s.size)
            d->fail(column, QStringLiteral("%1 Bytes, erlaubt sind %2").arg(value.size()).arg(s.size));
        Bytes& v = d->varField(s);
        v.assign(data, data + value.size());
        return *this;
    }
    case ColumnType::Ole:
        d->setLongValue(column, s, data, std::size_t(value.size()));
        return *this;
    case ColumnType::Guid:
        if (value.size() != 16)
            d->fail(column, QStringLiteral("eine GUID hat 16 Bytes, nicht %1").arg(value.size()));
        std::memcpy(d->fixedField(s), data, 16);
        return *this;
    default:
        d->fail(column, QStringLiteral("Bytes passen nicht in diesen Typ"));
    }
}

JetTableWriter& JetTableWriter::set(int column, const Value& value) {
    const ColumnSlot& s = d->slot(column);
    switch (value.kind()) {
    case Value::Kind::Null:
        return setNull(column);
    case Value::Kind::Bool:
        return setBool(column, value.integer() != 0);
    case Value::Kind::Byte:
    case Value::Kind::Int16:
    case Value::Kind::Int32:
    case Value::Kind::Int64:
        return setInt(column, value.integer());
    case Value::Kind::Currency:
        if (s.type == ColumnType::Currency) {
            storeU64(d->fixedField(s), std::uint64_t(value.integer()));
            return *this;
        }
        return setReal(column, value.toDouble());
    case Value::Kind::Single:
    case Value::Kind::Double:
    case Value::Kind::DateTime:
        return setReal(column, value.real());
    case Value::Kind::Text:
        return setText(column, value.textValue());
    case Value::Kind::Binary:
    case Value::Kind::Guid:
        return setBytes(column, value.bytes());
    case Value::Kind::Decimal:
        break;
    }
    d->fail(column, QStringLiteral("Dezimalwerte werden nicht geschrieben"));
}

void JetTableWriter::addRow() {
    State& s = *d;
    const TableLayout& l = s.layout;
    int size = 2 + l.fixedBytes + l.nullMaskBytes;
    if (l.varCount > 0) {
        size += 2 + 2 * l.varCount + 2;
        for (const Bytes& v : s.var)
            size += int(v.size());
    }
    if (size > kMaxRowBytes)
        throw DbError(QStringLiteral("Eine Zeile der Tabelle \"%1\" ist mit %2 Bytes zu lang für eine Seite.")
                          .arg(l.def.name)
                          .arg(size));
    if (s.file->committed())
        throw DbError(
            QStringLiteral("Die Tabelle \"%1\" ist bereits geschrieben, es kommen keine Zeilen mehr hinzu.")
                .arg(l.def.name));
    if (s.rows >= std::numeric_limits<std::int32_t>::max())
        throw DbError(QStringLiteral("Die Tabelle \"%1\" hat zu viele Zeilen.").arg(l.def.name));
    if (!s.page.fits(size))
        s.flushPage();

    std::uint8_t* row = s.page.reserve(size);
    storeU16(row, std::uint16_t(l.columnSlots.size()));
    if (!s.fixed.empty())
        std::memcpy(row + 2, s.fixed.data(), s.fixed.size());
    int pos = 2 + l.fixedBytes;
    if (l.varCount > 0) {
        // Variable data in order, then end of data, the offsets last-first and their count.
        std::uint8_t* table = row + size - l.nullMaskBytes - 2;
        storeU16(table, std::uint16_t(l.varCount));
        for (int i = 0; i < l.varCount; ++i) {
            table -= 2;
            storeU16(table, std::uint16_t(pos));
            const Bytes& v = s.var[i];
            if (!v.empty())
                std::memcpy(row + pos, v.data(), v.size());
            pos += int(v.size());
        }
        storeU16(table - 2, std::uint16_t(pos));
    }
    std::memcpy(row + size - l.nullMaskBytes, s.nullMask.data(), s.nullMask.size());

    std::fill(s.fixed.begin(), s.fixed.end(), 0);
    std::fill(s.nullMask.begin(), s.nullMask.end(), 0);
    for (Bytes& v : s.var)
        v.clear();
    ++s.rows;
}

void JetTableWriter::addRow(std::span<const Value> values) {
    if (values.size() != d->layout.columnSlots.size())
        throw DbError(QStringLiteral("Die Tabelle \"%1\" hat %2 Spalten, die Zeile %3 Werte.")
                          .arg(d->layout.def.name)
                          .arg(d->layout.columnSlots.size())
                          .arg(values.size()));
    for (int i = 0; i < int(values.size()); ++i)
        set(i, values[i]);
    addRow();
}

} // namespace korax::db
