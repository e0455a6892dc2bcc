#pragma once

// One row of a Jet 4 table being built field by field and encoded as the format stores it:
// the column count, the fixed columns at their offsets, the variable data with its offset
// table (last-first) and the null mask. The new-file writer and the in-place appender share it.

#include "base/value.h"
#include "jetwrite/jet_writer_format.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace korax::jetwrite {

class RowBuilder {
public:
    RowBuilder() = default;
    // The layout must outlive the builder.
    explicit RowBuilder(const TableLayout* layout);

    const TableLayout& layout() const noexcept { return *layout_; }
    // Throws DbError naming the table when there is no such column.
    const ColumnSlot& slot(int column) const;
    [[noreturn]] void fail(int column, const QString& why) const;

    // Setters throw DbError naming table and column when the value does not fit the column.
    void setNull(int column);
    void setBool(int column, bool value);
    void setInt(int column, std::int64_t value);
    void setReal(int column, double value);
    void setText(int column, QStringView value);
    void setBytes(int column, const QByteArray& value);
    void set(int column, const base::Value& value);

    // Bytes of the row as it stands.
    int size() const noexcept;
    // Writes exactly size() bytes.
    void write(std::uint8_t* row) const;
    // Every field back to Null.
    void clear();

private:
    void markPresent(const ColumnSlot& s, bool present);
    std::uint8_t* fixedField(const ColumnSlot& s);
    Bytes& varField(const ColumnSlot& s);
    void setLongValue(int column, const ColumnSlot& s, const std::uint8_t* data, std::size_t size);

    const TableLayout* layout_ = nullptr;
    std::vector<std::uint8_t> fixed_;
    std::vector<std::uint8_t> nullMask_;
    std::vector<Bytes> var_;
};

} // namespace korax::jetwrite
