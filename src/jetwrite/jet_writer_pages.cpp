#include "base/db_error.h"
#include "jet/rc4.h"
#include "jetwrite/jet_writer_format.h"

#include <algorithm>

namespace korax::jetwrite {

namespace {

bool compressibleChar(QChar c) {
    return c.unicode() >= 0x01 && c.unicode() <= 0xFF;
}

} // namespace

void appendText(QStringView text, bool compressible, Bytes& out) {
    const qsizetype n = text.size();
    // Two marker bytes plus one per character beat two per character only from three on.
    if (compressible && n > 2 && std::all_of(text.begin(), text.end(), compressibleChar)) {
        out.push_back(0xFF);
        out.push_back(0xFE);
        for (QChar c : text)
            out.push_back(std::uint8_t(c.unicode()));
        return;
    }
    for (QChar c : text)
        append16(out, c.unicode());
}

void DataPage::reset(std::uint32_t owner) {
    bytes_.fill(0);
    bytes_[0] = 0x01;
    bytes_[1] = 0x01;
    jet::storeU32(&bytes_[4], owner);
    rows_ = 0;
    top_ = kPageSize;
}

std::uint8_t* DataPage::reserve(int rowBytes) {
    top_ -= rowBytes;
    jet::storeU16(&bytes_[kDataPageHeader + 2 * rows_], std::uint16_t(top_));
    ++rows_;
    return &bytes_[top_];
}

const Page& DataPage::seal() {
    jet::storeU16(&bytes_[2], std::uint16_t(top_ - (kDataPageHeader + 2 * rows_)));
    jet::storeU16(&bytes_[12], std::uint16_t(rows_));
    return bytes_;
}

Bytes usageMap(std::span<const std::uint32_t> pages, const PageSink& sink) {
    Bytes row;
    if (pages.empty() || pages.back() - pages.front() < std::uint32_t(kInlineMapPages)) {
        // Access anchors small maps at page 0; a table further into the file gets its first
        // page (rounded down to a byte) as the start of the window.
        std::uint32_t start = 0;
        if (!pages.empty() && pages.back() >= std::uint32_t(kInlineMapPages)) {
            start = pages.front() & ~7u;
            if (pages.back() - start >= std::uint32_t(kInlineMapPages))
                start = pages.front();
        }
        row.assign(5 + kInlineMapBytes, 0);
        jet::storeU32(&row[1], start);
        for (std::uint32_t p : pages)
            row[5 + (p - start) / 8] |= std::uint8_t(1u << ((p - start) % 8));
        return row;
    }

    row.assign(1 + 4 * kReferenceMapSlots, 0);
    row[0] = 0x01;
    const std::uint32_t firstSlot = pages.front() / kBitmapPagePages;
    const std::uint32_t lastSlot = pages.back() / kBitmapPagePages;
    if (lastSlot >= std::uint32_t(kReferenceMapSlots))
        throw base::DbError(QStringLiteral("Die Datenbank wird zu groß für eine Jet-4-Datei."));
    auto next = pages.begin();
    for (std::uint32_t slot = firstSlot; slot <= lastSlot; ++slot) {
        Page bitmap{};
        bitmap[0] = 0x05;
        bitmap[1] = 0x01;
        const std::uint32_t base = slot * kBitmapPagePages;
        bool any = false;
        for (; next != pages.end() && *next < base + kBitmapPagePages; ++next) {
            const std::uint32_t bit = *next - base;
            bitmap[4 + bit / 8] |= std::uint8_t(1u << (bit % 8));
            any = true;
        }
        if (any)
            jet::storeU32(&row[1 + 4 * slot], sink(bitmap));
    }
    return row;
}

Page headerPage(double createdOleDays) {
    Page p{};
    p[1] = 0x01;
    static constexpr char kEngine[] = "Standard Jet DB";
    std::memcpy(&p[4], kEngine, sizeof(kEngine)); // with its terminating zero
    p[0x14] = 0x01;                               // Jet 4

    // The encoded block, as every Access 2000-2003 file starts it.
    static constexpr std::uint8_t kBlockStart[] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00,
                                                   0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
                                                   0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    std::memcpy(&p[0x18], kBlockStart, sizeof(kBlockStart));
    jet::storeU16(&p[0x3C], 1252); // code page
    jet::storeU32(&p[0x3E], 0);    // database key: pages after 0 stay plain
    // An empty password is stored as the mask Access derives from the creation date.
    std::uint8_t mask[4];
    jet::storeU32(mask, std::uint32_t(std::int32_t(createdOleDays)));
    for (int i = 0; i < 40; ++i)
        p[0x42 + i] = mask[(i + 2) % 4];
    jet::storeU32(&p[0x6E], kSortGeneral);
    jet::storeDouble(&p[0x72], createdOleDays);
    static constexpr std::uint8_t kKey[] = {0xC7, 0xDA, 0x39, 0x6B};
    // The header block is RC4-encoded with a fixed key, whatever the database key.
    jet::rc4Apply(kKey, sizeof(kKey), &p[0x18], 128);

    static constexpr std::uint8_t kAfterBlock[] = {0x54, 0x06, 0x00, 0x00, '4', '.', '0', 0x00};
    std::memcpy(&p[0x98], kAfterBlock, sizeof(kAfterBlock));
    return p;
}

Page globalUsageMapPage(std::uint32_t pageCount) {
    // Row 0 marks free pages (1 = free): every existing page is in use, the pages after the
    // file's end up to the end of the bitmap are free. Access grows the bitmap in steps of
    // 32 bytes; here it must leave room for row 1 on the same page.
    constexpr int kMaxBitmap = kPageSize - kDataPageHeader - 4 - (5 + kInlineMapBytes) - 5;
    const int needed = int((pageCount + 7) / 8);
    const int bitmapBytes = std::min(kMaxBitmap, std::max(kInlineMapBytes, (needed + 31) / 32 * 32));
    DataPage page(1);
    std::uint8_t* free = page.reserve(5 + bitmapBytes);
    std::memset(free, 0, 5 + bitmapBytes);
    for (std::uint32_t bit = pageCount; bit < std::uint32_t(bitmapBytes) * 8; ++bit)
        free[5 + bit / 8] |= std::uint8_t(1u << (bit % 8));
    std::memset(page.reserve(5 + kInlineMapBytes), 0, 5 + kInlineMapBytes);
    return page.seal();
}

} // namespace korax::jetwrite
