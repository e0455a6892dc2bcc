#pragma once

#include <QString>
#include <QStringView>
#include <QVector>
#include <cstdint>

namespace korax::jet {

// Jet column type codes, as the table definitions store them.
enum class ColumnType : std::uint8_t {
    Boolean = 0x01,
    Byte = 0x02,
    Integer = 0x03,     // 16-bit
    LongInteger = 0x04, // 32-bit
    Currency = 0x05,
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0A,
    Ole = 0x0B,
    Memo = 0x0C,
    Guid = 0x0F,
    Decimal = 0x10,
    Complex = 0x12,
};

// Size of the stored form of a fixed-length column of this type; -1 for variable types.
int fixedSizeOf(ColumnType type, int declaredSize, bool fixedFlag) noexcept;

struct ColumnDef {
    QString name;
    ColumnType type = ColumnType::Text;
    int number = 0;   // col_num: bit of the null mask; counts deleted columns too
    int position = 0; // position in the table's column order
    int size = 0;     // bytes (text: bytes of the stored form, UCS-2 on Jet 4)
    bool fixedLength = false;
    int fixedOffset = 0;  // offset of a fixed column after the row's column count
    int varIndex = 0;     // index among the variable columns of a row
    bool indexed = false; // takes part in at least one index
    int precision = 0;    // decimal columns
    int scale = 0;
    std::uint8_t flags = 0;
    std::uint8_t extFlags = 0; // Jet 4's second flag byte: 0x01 text stored compressed

    friend bool operator==(const ColumnDef&, const ColumnDef&) = default;
};

struct TableDef {
    QString name;
    std::uint32_t tdefPage = 0;
    QVector<ColumnDef> columns; // in table order
    int variableColumnCount = 0;
    int maxColumnNumber = 0; // highest col_num + 1: null-mask width of a full row

    friend bool operator==(const TableDef&, const TableDef&) = default;

    // Index into columns of the column with this name, without regard to case; -1 when none.
    int columnIndex(QStringView name) const;
    const ColumnDef* column(QStringView name) const {
        const int i = columnIndex(name);
        return i < 0 ? nullptr : &columns[i];
    }
};

} // namespace korax::jet
