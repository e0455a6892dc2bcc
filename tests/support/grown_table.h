#pragma once

// Grows one table of a Jet 4 file to many rows by appending copies of its data pages and
// giving it a page-map usage map (type 1) over them, as a large lap table has. Header-only so
// that the benchmark can use it without the test library.

#include "jet/byte_view.h"
#include "jet/data_page.h"
#include "jet/jet_file.h"
#include "jet/jet_table.h"
#include "jet/table_def_reader.h"
#include "jet/text_codec.h"
#include "jet/usage_map.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace korax::test {

struct GrownTable {
    QByteArray image;
    qsizetype rows = 0;        // rows of the grown table
    qsizetype rowsPerCopy = 0; // the original table's rows; row r equals original row r % rowsPerCopy
};

inline void growPut32(QByteArray& b, qsizetype at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// `source` must be a Jet 4 file without moved rows in the table.
inline GrownTable growTable(const QString& source, const QString& table, std::uint32_t tdefPage,
                            qsizetype wantRows) {
    using namespace korax::jet;
    GrownTable g;
    const auto file = JetFile::open(source);
    const std::uint32_t ps = file->pageSize();
    const auto text = std::make_shared<TextCodec>(file->version(), file->codePage());
    const TdefInfo info = parseTdef(readTdefChain(*file, tdefPage), *file, *text, table, tdefPage);
    const RowPointer mapAt = RowPointer::decode(info.usedPages);
    const QByteArray mapPage = file->readPage(mapAt.page);
    const RowSlot mapSlot = DataPage(ByteView(mapPage), file->format()).slot(mapAt.row);

    TableReader reader(file, text, table, tdefPage);
    const auto snap = reader.snapshot();
    std::vector<std::uint32_t> dataPages;
    for (qsizetype r = 0; r < snap->rowCount(); ++r)
        dataPages.push_back(snap->rowLocation(r).page);
    dataPages.erase(std::unique(dataPages.begin(), dataPages.end()), dataPages.end());
    g.rowsPerCopy = snap->rowCount();

    QFile in(source);
    in.open(QIODevice::ReadOnly);
    g.image = in.readAll();
    std::vector<std::uint32_t> owned = usageMapPages(
        *file, DataPage(ByteView(mapPage), file->format()).rowBytes(mapSlot), file->pageCount());
    const qsizetype copies = std::max<qsizetype>(0, (wantRows + g.rowsPerCopy - 1) / g.rowsPerCopy - 1);
    g.image.reserve(g.image.size() + copies * qsizetype(dataPages.size()) * ps + 16 * ps);
    for (qsizetype c = 0; c < copies; ++c)
        for (std::uint32_t p : dataPages) {
            owned.push_back(std::uint32_t(g.image.size() / ps));
            g.image.append(g.image.constData() + qsizetype(p) * ps, ps);
        }
    g.rows = g.rowsPerCopy * (copies + 1);

    // The page map: one usage-map page per (page size - 4) * 8 pages of the file.
    const std::uint32_t perMapPage = (ps - 4) * 8;
    const std::uint32_t totalPages = std::uint32_t(g.image.size() / ps) + 16;
    const std::uint32_t mapPages = (totalPages + perMapPage - 1) / perMapPage;
    const qsizetype mapRow = qsizetype(mapAt.page) * ps + mapSlot.start;
    const qsizetype mapLen = mapSlot.end - mapSlot.start;
    std::fill(g.image.begin() + mapRow, g.image.begin() + mapRow + mapLen, '\0');
    g.image[mapRow] = 1;
    std::vector<QByteArray> bitmaps(mapPages, QByteArray(qsizetype(ps), '\0'));
    for (auto& b : bitmaps) {
        b[0] = 0x05;
        b[1] = 0x01;
    }
    for (std::uint32_t p : owned)
        bitmaps[p / perMapPage][4 + (p % perMapPage) / 8] |= char(1 << (p % 8));
    for (std::uint32_t i = 0; i < mapPages && 1 + 4 * qsizetype(i) + 4 <= mapLen; ++i) {
        growPut32(g.image, mapRow + 1 + 4 * i, std::uint32_t(g.image.size() / ps));
        g.image.append(bitmaps[i]);
    }
    return g;
}

} // namespace korax::test
