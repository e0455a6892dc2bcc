/*
 * Finds where a table's structures lie in a database file and edits file images held in memory.
 * tableLayout gets page numbers and offsets through the project's own reader; the 16-bit and
 * 32-bit helpers work on raw bytes, low byte first. withDatabaseKey turns a plain image into an
 * encoded one.
 */
#include "support/jet_image.h"

#include "db/database.h"
#include "jet/data_page.h"
#include "jet/jet_file.h"
#include "jet/jet_table.h"
#include "jet/rc4.h"
#include "jet/table_def_reader.h"
#include "jet/text_codec.h"

#include <algorithm>

namespace korax::test {

using namespace korax::jet;
using namespace korax::db;

TableLayout tableLayout(const QString& path, const QString& table) {
    TableLayout l;
    Database db(path);
    const TableDef* def = db.table(table);
    // An unknown table gives the default layout, with pageSize 0 and no data pages.
    if (!def)
        return l;
    const auto file = JetFile::open(path);
    l.pageSize = file->pageSize();
    l.rowCountOffset = file->format().dataRowCountOffset;
    l.tdefPage = def->tdefPage;
    const TextCodec text(file->version(), file->codePage());
    const TdefInfo info = parseTdef(readTdefChain(*file, l.tdefPage), *file, text, table, l.tdefPage);
    const RowPointer map = RowPointer::decode(info.usedPages);
    l.mapPage = map.page;
    l.mapRow = map.row;
    const QByteArray mapPage = file->readPage(map.page);
    l.mapStart = DataPage(ByteView(mapPage), file->format()).slot(map.row).start;
    const auto data = std::dynamic_pointer_cast<const JetTableSnapshot>(db.snapshot(table));
    for (qsizetype r = 0; r < data->rowCount(); ++r)
        l.dataPages.push_back(data->rowLocation(r).page);
    // Rows can share a page, and unique drops only neighbouring repeats, so sorting comes first:
    // 7, 5, 7 becomes 5, 7.
    std::sort(l.dataPages.begin(), l.dataPages.end());
    l.dataPages.erase(std::unique(l.dataPages.begin(), l.dataPages.end()), l.dataPages.end());
    return l;
}

void putU16(QByteArray& image, qsizetype offset, std::uint16_t v) {
    image[offset] = char(v & 0xFF);
    image[offset + 1] = char(v >> 8);
}

void putU32(QByteArray& image, qsizetype offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        image[offset + i] = char((v >> (8 * i)) & 0xFF);
}

std::uint16_t getU16(const QByteArray& image, qsizetype offset) {
    // Without the casts, a byte of 0x80 or more would sign-extend where char is signed.
    return std::uint16_t(std::uint8_t(image[offset]) | (std::uint8_t(image[offset + 1]) << 8));
}

QByteArray withDatabaseKey(QByteArray image, std::uint32_t key) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(image.data());
    const bool jet4 = bytes[0x14] == 1;
    const JetFormat& f = jet4 ? JetFormat::jet4() : JetFormat::jet3();
    std::uint8_t* block = bytes + kHeaderBlockStart;
    // RC4 XORs with a keystream, so the same call decodes and encodes: the block is decoded here,
    // takes the key in plain form, and is encoded again below.
    rc4Apply(kHeaderKey, 4, block, std::size_t(f.headerBlockLength));
    putU32(image, kHeaderDatabaseKey, key);
    bytes = reinterpret_cast<std::uint8_t*>(image.data());
    rc4Apply(kHeaderKey, 4, bytes + kHeaderBlockStart, std::size_t(f.headerBlockLength));
    const qsizetype pages = image.size() / qsizetype(f.pageSize);
    // Page 0 keeps its plain bytes outside the header block. Each later page has its own key, low
    // byte first: key 0x01020304 on page 5 gives 0x01020301, bytes 01 03 02 01.
    for (qsizetype p = 1; p < pages; ++p) {
        const std::uint32_t k = key ^ std::uint32_t(p);
        const std::uint8_t pageKey[4] = {std::uint8_t(k), std::uint8_t(k >> 8), std::uint8_t(k >> 16),
                                         std::uint8_t(k >> 24)};
        rc4Apply(pageKey, 4, bytes + p * qsizetype(f.pageSize), f.pageSize);
    }
    return image;
}

} // namespace korax::test
