#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace korax::test {

// Where one table lies in a file, found with our own reader, for damaging it on purpose.
struct TableLayout {
    std::uint32_t pageSize = 0;
    std::uint32_t tdefPage = 0;
    std::uint32_t mapPage = 0; // the page holding the table's usage map row
    int mapRow = 0;
    std::uint16_t mapStart = 0;           // the map row's offset on that page
    std::vector<std::uint32_t> dataPages; // pages holding the table's rows, ascending
    int rowCountOffset = 0;               // of a data page
};
TableLayout tableLayout(const QString& path, const QString& table);

void putU16(QByteArray& image, qsizetype offset, std::uint16_t v);
void putU32(QByteArray& image, qsizetype offset, std::uint32_t v);
std::uint16_t getU16(const QByteArray& image, qsizetype offset);

// The same database encoded: the key stored in the header block, every page after page 0
// RC4-encoded with key XOR page number.
QByteArray withDatabaseKey(QByteArray image, std::uint32_t key);

} // namespace korax::test
