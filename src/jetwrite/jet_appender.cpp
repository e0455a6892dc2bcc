#include "jetwrite/jet_appender.h"

#include "base/db_error.h"
#include "base/message_text.h"
#include "db/database.h"
#include "jet/data_page.h"
#include "jet/jet_file.h"
#include "jet/null_mask.h"
#include "jet/table_def_reader.h"
#include "jet/text_codec.h"
#include "jet/usage_map.h"
#include "jetwrite/file_sync.h"
#include "jetwrite/jet_row_builder.h"
#include "jetwrite/jet_writer_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

namespace korax::jetwrite {

namespace {

// refuse() adds this to its message, so refuse() and damaged() may be called only while no page of
// the batch has been written.
const QString kNothingWritten = QStringLiteral(" Nichts wurde geschrieben.");

constexpr std::uint8_t kFlagFixed = 0x01;
constexpr std::uint8_t kFlagAutoLong = 0x04;
constexpr std::uint8_t kFlagAutoGuid = 0x40;
constexpr int kTdefNextAutoNumber = 20; // the last number a long autonumber column gave
constexpr std::uint32_t kGlobalMapPage = 1;
constexpr std::uint32_t kPagesPerBitmap = std::uint32_t(kBitmapPagePages);

const char* typeName(jet::ColumnType t) {
    switch (t) {
    case jet::ColumnType::Decimal:
        return "Dezimalzahl";
    case jet::ColumnType::Complex:
        return "komplexe Spalte";
    default:
        return nullptr;
    }
}

// The types whose values the row builder encodes.
bool writable(jet::ColumnType t) {
    switch (t) {
    case jet::ColumnType::Boolean:
    case jet::ColumnType::Byte:
    case jet::ColumnType::Integer:
    case jet::ColumnType::LongInteger:
    case jet::ColumnType::Currency:
    case jet::ColumnType::Single:
    case jet::ColumnType::Double:
    case jet::ColumnType::DateTime:
    case jet::ColumnType::Guid:
    case jet::ColumnType::Text:
    case jet::ColumnType::Binary:
    case jet::ColumnType::Memo:
    case jet::ColumnType::Ole:
        return true;
    default:
        return false;
    }
}

// Bits count from the lowest bit of the first byte, the order usageMapPages() reads them in: bit
// 10 is mask 0x04 in byte 1.
void setBit(std::uint8_t* bitmap, std::uint32_t bit, bool on) {
    const auto mask = std::uint8_t(1u << (bit % 8));
    if (on)
        bitmap[bit / 8] |= mask;
    else
        bitmap[bit / 8] &= std::uint8_t(~mask);
}

// A page as a byte array of the writer's page type.
Page toPage(const QByteArray& bytes) {
    // The page starts zeroed and the copy is bounded by both sizes, so short input leaves zeros at
    // the end.
    Page p{};
    std::memcpy(p.data(), bytes.constData(), std::min<std::size_t>(p.size(), std::size_t(bytes.size())));
    return p;
}

// Where a row lies on its page, by a row pointer.
struct RowPlace {
    std::uint32_t page = 0;
    jet::RowSlot slot;
};

// One batch as it is laid out: the pages it writes, in their order, and those it adds.
struct Batch {
    std::uint32_t pagesBefore = 0;
    std::uint32_t pagesAfter = 0;     // beyond pagesBefore when the batch adds pages
    std::vector<std::uint32_t> order; // pages in the order they are written
    std::vector<std::uint32_t> taken; // pages the batch adds to the file
};

// The bytes a batch takes of a page: each row and its entry in the row table.
std::size_t bytesNeeded(const std::vector<Bytes>& encoded) {
    std::size_t need = 0;
    for (const Bytes& b : encoded)
        need += b.size() + 2;
    return need;
}

// One row's values into the builder. A long autonumber column left Null takes the number
// after the last one given; a number given beyond it becomes the last one.
void setValues(RowBuilder& builder, const jet::TableDef& def, const AppendRow& row,
               std::uint32_t& lastNumber) {
    for (int c = 0; c < int(row.size()); ++c) {
        const jet::ColumnDef& col = def.columns[c];
        const base::Value& v = row[std::size_t(c)];
        const bool counts = col.type == jet::ColumnType::LongInteger && (col.flags & kFlagAutoLong);
        if (counts && v.isNull()) {
            builder.setInt(c, std::int64_t(++lastNumber));
            continue;
        }
        builder.set(c, v);
        if (counts && v.toDouble() > double(lastNumber))
            lastNumber = std::uint32_t(v.toDouble());
    }
}

// The rows on new pages of the table, filled in order.
std::vector<Page> onNewPages(const std::vector<Bytes>& encoded, std::uint32_t owner) {
    std::vector<Page> pages;
    DataPage page(owner);
    for (const Bytes& b : encoded) {
        if (!page.fits(int(b.size()))) {
            pages.push_back(page.seal());
            page.reset(owner);
        }
        std::memcpy(page.reserve(int(b.size())), b.data(), b.size());
    }
    pages.push_back(page.seal());
    return pages;
}

} // namespace

struct TableAppender::Impl {
    QString path;
    QString shown; // the file as messages name it
    AppendOptions options;
    std::shared_ptr<jet::JetFile> file;
    std::shared_ptr<const jet::TextCodec> text;
    jet::TableDef def;
    std::uint32_t tdefPage = 0;
    std::int64_t rowCount = 0; // the table's rows as counted at the open, and appended since

    // One batch's view of the file: pages as read (decoded) and as they are to be written.
    std::map<std::uint32_t, Page> read;
    // A std::map keeps its elements in place, so references from original() and change() stay
    // valid while further pages are added. append() relies on this when it holds the definition
    // page throughout.
    std::map<std::uint32_t, Page> changed;
    AppendStats stats;

    [[noreturn]] void refuse(const QString& message) const { throw base::DbError(message + kNothingWritten); }
    [[noreturn]] void damaged(const QString& what) const {
        refuse(QStringLiteral("Die Tabelle „%1“ der Datenbank „%2“ ist beschädigt: %3.")
                   .arg(def.name, shown, what));
    }

    Page& original(std::uint32_t number) {
        auto it = read.find(number);
        if (it == read.end()) {
            try {
                it = read.emplace(number, toPage(file->readPage(number))).first;
            } catch (const jet::FormatError&) {
                damaged(QStringLiteral("die Seite %1 liegt hinter dem Ende der Datei").arg(number));
            }
        }
        return it->second;
    }
    // The page as this batch changes it; starts as read.
    Page& change(std::uint32_t number) {
        auto it = changed.find(number);
        if (it == changed.end())
            it = changed.emplace(number, original(number)).first;
        return it->second;
    }

    jet::TdefInfo readDefinition();
    TableLayout layoutOf(const jet::TableDef& now) const;
    RowPlace locate(std::uint32_t pointer);
    void addToUsageMap(const RowPlace& map, const std::vector<std::uint32_t>& owned,
                       const std::vector<std::uint32_t>& added, std::uint32_t& nextPage,
                       std::vector<std::uint32_t>& bitmapPages);
    void nameLastPage(const RowPlace& map, std::uint32_t last);
    void takeInGlobalMap(std::uint32_t pagesBefore, std::uint32_t pagesAfter,
                         const std::vector<std::uint32_t>& taken);
    void write(const std::vector<std::uint32_t>& order, std::uint32_t pagesBefore);

    // The steps of a batch, in the order append() takes them.
    std::uint32_t pagesAtStart();
    std::vector<Bytes> encodeRows(std::span<const AppendRow> rows, const TableLayout& layout,
                                  std::uint32_t& lastNumber) const;
    std::vector<std::uint32_t> ownedPages(const RowPlace& used, std::uint32_t pagesBefore);
    std::optional<std::uint32_t> lastPageWithRoom(const std::vector<std::uint32_t>& owned,
                                                  const std::vector<Bytes>& encoded);
    void putOnPage(std::uint32_t number, const std::vector<Bytes>& encoded);
    void putOnNewPages(const std::vector<Bytes>& encoded, const RowPlace& used,
                       const std::vector<std::uint32_t>& owned, Batch& batch);
    std::uint32_t firstNewPage(const RowPlace& used, std::uint32_t pagesBefore, std::uint32_t count);
    std::vector<std::uint32_t> pagesToWrite(const Batch& batch);
};

jet::TdefInfo TableAppender::Impl::readDefinition() {
    try {
        const QByteArray chain = jet::readTdefChain(*file, tdefPage);
        jet::TdefInfo info = jet::parseTdef(chain, *file, *text, def.name, tdefPage);
        const jet::ByteView b(chain);
        const jet::JetFormat& f = file->format();
        if (b.u32(std::size_t(f.tdefIndexCount)) != 0 || b.u32(std::size_t(f.tdefRealIndexCount)) != 0)
            refuse(QStringLiteral("Die Tabelle „%1“ der Datenbank „%2“ hat einen Index; Zeilen werden nur an "
                                  "Tabellen ohne Index angefügt.")
                       .arg(def.name, shown));
        return info;
    } catch (const jet::FormatError&) {
        damaged(QStringLiteral("ihre Definition kann nicht gelesen werden"));
    }
}

// The row layout of the table as the file defines it, deleted columns' gaps and all.
TableLayout TableAppender::Impl::layoutOf(const jet::TableDef& now) const {
    TableLayout l;
    l.def = now;
    auto refuseColumn = [&](const jet::ColumnDef& c, const QString& why) {
        refuse(QStringLiteral("Die Spalte „%1“ der Tabelle „%2“ (Datenbank „%3“) %4; an diese Tabelle werden "
                              "keine Zeilen angefügt.")
                   .arg(c.name, now.name, shown, why));
    };
    int varCount = now.variableColumnCount;
    for (const jet::ColumnDef& c : now.columns) {
        ColumnSlot s;
        s.type = c.type;
        s.number = c.number;
        s.flags = c.flags;
        if (const char* name = typeName(c.type))
            refuseColumn(
                c,
                QStringLiteral("ist eine %1, die hier nicht geschrieben wird").arg(QString::fromUtf8(name)));
        if (!writable(c.type))
            refuseColumn(c,
                         QStringLiteral("hat den Typ %1, der hier nicht geschrieben wird").arg(int(c.type)));
        if (isFixedType(c.type)) {
            const int own = jet::fixedSizeOf(c.type, c.size, true);
            if (!c.fixedLength || (c.type != jet::ColumnType::Boolean && c.size != own))
                refuseColumn(c, QStringLiteral("hat eine Größe, die hier nicht geschrieben wird"));
            if ((c.flags & kFlagAutoGuid) && c.type == jet::ColumnType::Guid)
                refuseColumn(c, QStringLiteral("erhält ihre Replikations-ID von der Datenbank"));
            s.size = c.type == jet::ColumnType::Boolean ? 0 : own;
            s.fixedOffset = c.fixedOffset;
            if (s.size > 0)
                l.fixedBytes = std::max(l.fixedBytes, s.fixedOffset + s.size);
        } else {
            if (c.fixedLength)
                refuseColumn(c, QStringLiteral("hat eine feste Länge, die hier nicht geschrieben wird"));
            const bool bounded = c.type == jet::ColumnType::Text || c.type == jet::ColumnType::Binary;
            if (bounded &&
                (c.size < 1 || c.size > 510 || (c.type == jet::ColumnType::Text && c.size % 2 != 0)))
                refuseColumn(c, QStringLiteral("hat eine Größe, die hier nicht geschrieben wird"));
            s.size = bounded ? c.size : 0;
            s.maxChars = c.size / 2;
            s.compressible = (c.extFlags & 0x01) != 0;
            s.varIndex = c.varIndex;
            varCount = std::max(varCount, c.varIndex + 1);
        }
        l.columnSlots.push_back(s);
    }
    l.varCount = varCount;
    l.rowColumns = std::max(now.maxColumnNumber, int(now.columns.size()));
    l.nullMaskBytes = int(jet::nullMaskBytes(std::size_t(l.rowColumns)));
    return l;
}

RowPlace TableAppender::Impl::locate(std::uint32_t pointer) {
    const jet::RowPointer at = jet::RowPointer::decode(pointer);
    if (at.page == 0 || at.page >= file->pageCount())
        damaged(QStringLiteral("ihre Seitenliste liegt hinter dem Ende der Datei"));
    const Page& p = original(at.page);
    const jet::DataPage page(jet::ByteView(p.data(), p.size()), file->format());
    try {
        if (!page.isData())
            throw jet::FormatError{"no data page"};
        return {at.page, page.slot(at.row)};
    } catch (const jet::FormatError&) {
        damaged(QStringLiteral("ihre Seitenliste steht auf keiner Datenseite"));
    }
}

// Adds pages to the map of the table's pages: bits of the inline map while they stay within
// its window, else the bitmap pages of a map of type 1, new ones at nextPage.
void TableAppender::Impl::addToUsageMap(const RowPlace& map, const std::vector<std::uint32_t>& owned,
                                        const std::vector<std::uint32_t>& added, std::uint32_t& nextPage,
                                        std::vector<std::uint32_t>& bitmapPages) {
    Page& holder = change(map.page);
    std::uint8_t* row = holder.data() + map.slot.start;
    const std::size_t length = std::size_t(map.slot.end - map.slot.start);
    if (length < 5)
        damaged(QStringLiteral("ihre Seitenliste ist zu kurz"));
    const std::size_t slotCount = (length - 1) / 4;
    auto slotPage = [&](std::size_t slot) { return jet::loadU32(row + 1 + 4 * slot); };
    // A bitmap page of the map: new ones start empty, existing ones as read.
    auto bitmap = [&](std::uint32_t number, bool fresh) -> Page& {
        if (auto it = changed.find(number); it != changed.end())
            return it->second;
        if (fresh) {
            Page& b = changed[number];
            b.fill(0);
            b[0] = jet::kPageUsageMap;
            b[1] = 0x01;
            return b;
        }
        if (number >= file->pageCount())
            damaged(QStringLiteral("ihre Seitenliste liegt hinter dem Ende der Datei"));
        Page& b = change(number);
        if (b[0] != jet::kPageUsageMap)
            damaged(QStringLiteral("eine Seite ihrer Seitenliste hat den falschen Typ"));
        return b;
    };
    auto mark = [&](std::uint32_t page) {
        const std::size_t slot = page / kPagesPerBitmap;
        if (slot >= slotCount)
            refuse(QStringLiteral("Die Datenbank „%1“ würde zu groß für die Seitenliste der Tabelle „%2“.")
                       .arg(shown, def.name));
        bool fresh = false;
        if (slotPage(slot) == 0) {
            bitmapPages.push_back(nextPage);
            jet::storeU32(row + 1 + 4 * slot, nextPage++);
            fresh = true;
        }
        setBit(bitmap(slotPage(slot), fresh).data() + 4, page % kPagesPerBitmap, true);
    };

    if (row[0] == 0x00) {
        const std::uint32_t start = jet::loadU32(row + 1);
        const std::uint64_t window = std::uint64_t(length - 5) * 8;
        const bool inside = std::all_of(added.begin(), added.end(), [&](std::uint32_t p) {
            return p >= start && std::uint64_t(p - start) < window;
        });
        if (inside) {
            for (std::uint32_t p : added)
                setBit(row + 5, p - start, true);
            return;
        }
        // The window is full: every page of the table goes into bitmap pages, which are new and
        // so unseen until the map row names them.
        std::memset(row, 0, length);
        row[0] = 0x01;
        for (std::uint32_t p : owned)
            mark(p);
        for (std::uint32_t p : added)
            mark(p);
        return;
    }
    if (row[0] != 0x01)
        damaged(QStringLiteral("ihre Seitenliste hat einen unbekannten Typ"));
    for (std::uint32_t p : added)
        mark(p);
}

// The free-space map names the table's last page, as the file writer leaves it.
void TableAppender::Impl::nameLastPage(const RowPlace& map, std::uint32_t last) {
    Page& holder = change(map.page);
    std::uint8_t* row = holder.data() + map.slot.start;
    const std::size_t length = std::size_t(map.slot.end - map.slot.start);
    if (length < 6 || row[0] != 0x00)
        return; // a map of another form keeps what it says
    const std::uint32_t window = std::uint32_t(length - 5) * 8;
    const std::uint32_t start = last < window ? 0 : last & ~7u;
    std::memset(row + 1, 0, length - 1);
    jet::storeU32(row + 1, start);
    setBit(row + 5, last - start, true);
}

// Page 1 marks free pages with a 1: the pages this batch takes are marked as used; where its
// bitmap ends before them, it grows (in steps of 32 bytes, as Access grows it) while its page
// has room, and the pages after the new end of the file are free in it.
void TableAppender::Impl::takeInGlobalMap(std::uint32_t pagesBefore, std::uint32_t pagesAfter,
                                          const std::vector<std::uint32_t>& taken) {
    const Page& was = original(kGlobalMapPage);
    const jet::JetFormat& f = file->format();
    const jet::DataPage page(jet::ByteView(was.data(), was.size()), f);
    std::vector<Bytes> rows;
    try {
        if (!page.isData() || page.rowCount() < 1)
            throw jet::FormatError{"no map"};
        for (int r = 0; r < page.rowCount(); ++r) {
            const jet::RowSlot s = page.slot(r);
            if (s.deleted() || s.overflow())
                throw jet::FormatError{"odd row"};
            const jet::ByteView bytes = page.rowBytes(s);
            rows.emplace_back(bytes.data(), bytes.data() + bytes.size());
        }
    } catch (const jet::FormatError&) {
        refuse(QStringLiteral("Die Seitenverwaltung der Datenbank „%1“ (Seite 1) hat eine unbekannte Form.")
                   .arg(shown));
    }
    Bytes& map = rows.front();
    if (map.size() < 5 || map[0] != 0x00 || jet::loadU32(map.data() + 1) != 0)
        refuse(QStringLiteral("Die Seitenverwaltung der Datenbank „%1“ (Seite 1) hat eine unbekannte Form.")
                   .arg(shown));
    const std::size_t before = map.size();
    std::size_t bits = (map.size() - 5) * 8;
    if (pagesAfter > bits) {
        const std::size_t wanted = (std::size_t(pagesAfter) + 7) / 8;
        std::size_t bytes = (wanted + 31) / 32 * 32;
        std::size_t used = page.rowTableEnd();
        for (const Bytes& r : rows)
            used += r.size();
        const std::size_t room = used < f.pageSize ? f.pageSize - used : 0;
        bytes = std::min(bytes, map.size() - 5 + room);
        if (bytes > map.size() - 5) {
            // Pages beyond the old end of the bitmap lay beyond the file: free until taken.
            const std::size_t old = bits;
            map.resize(5 + bytes, 0);
            bits = bytes * 8;
            for (std::size_t b = std::max<std::size_t>(old, pagesBefore); b < bits; ++b)
                setBit(map.data() + 5, std::uint32_t(b), true);
        }
    }
    for (std::uint32_t p : taken)
        if (p < bits)
            setBit(map.data() + 5, p, false);
    Page& out = change(kGlobalMapPage);
    if (map.size() == before) {
        const jet::RowSlot s = page.slot(0);
        std::memcpy(out.data() + s.start, map.data(), map.size());
        return;
    }
    // The grown row moves the ones below it: the page is laid out anew, its header kept.
    DataPage fresh(page.owner());
    for (const Bytes& r : rows)
        std::memcpy(fresh.reserve(int(r.size())), r.data(), r.size());
    Page laid = fresh.seal();
    std::memcpy(laid.data() + 1, was.data() + 1, 1);
    std::memcpy(laid.data() + 8, was.data() + 8, page.rowCountOffset() - 8);
    out = laid;
}

void TableAppender::Impl::write(const std::vector<std::uint32_t>& order, std::uint32_t pagesBefore) {
    QFile out(path);
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (!(QFileInfo(path).permissions() & anyWrite))
        refuse(QStringLiteral("Die Datenbank „%1“ ist schreibgeschützt.").arg(shown));
    if (!out.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        refuse(QStringLiteral("Die Datenbank „%1“ kann nicht zum Schreiben geöffnet werden: %2.")
                   .arg(shown, out.errorString()));
    const qint64 ps = qint64(file->pageSize());
    // The last look at who else has the file open, and at the pages the batch was built on.
    if (options.beforeWrite)
        options.beforeWrite();
    if (file->pageCount() != pagesBefore)
        refuse(QStringLiteral("Die Datenbank „%1“ wurde inzwischen von einem anderen Programm verlängert.")
                   .arg(shown));
    for (const auto& [number, bytes] : read) {
        if (!changed.count(number))
            continue;
        QByteArray now;
        try {
            now = file->readPage(number);
        } catch (const jet::FormatError&) {
        }
        if (now.size() != ps || std::memcmp(now.constData(), bytes.data(), std::size_t(ps)) != 0)
            refuse(
                QStringLiteral("Die Seite %1 der Datenbank „%2“ wurde inzwischen von einem anderen Programm "
                               "geändert.")
                    .arg(number)
                    .arg(shown));
    }

    std::vector<std::pair<std::uint32_t, Page>> stored;
    for (std::uint32_t number : order) {
        Page p = changed.at(number);
        // RC4 with the page's key both decodes and encodes.
        file->decodePage(number, p.data());
        if (!out.seek(qint64(number) * ps) || out.write(reinterpret_cast<const char*>(p.data()), ps) != ps)
            throw base::DbError(
                QStringLiteral("Die Seite %1 der Datenbank „%2“ konnte nicht geschrieben werden: %3")
                    .arg(number)
                    .arg(shown, out.errorString()));
        ++stats.pageWrites;
        stored.emplace_back(number, p);
    }
    if (!syncToDisk(out))
        throw base::DbError(
            QStringLiteral("Die Datenbank „%1“ konnte nicht auf die Platte geschrieben werden: %2")
                .arg(shown, out.errorString()));
    QByteArray back(ps, Qt::Uninitialized);
    for (const auto& [number, bytes] : stored)
        if (!out.seek(qint64(number) * ps) || out.read(back.data(), ps) != ps ||
            std::memcmp(back.constData(), bytes.data(), std::size_t(ps)) != 0)
            throw base::DbError(
                QStringLiteral("Die Seite %1 der Datenbank „%2“ steht nach dem Schreiben nicht so in der "
                               "Datei wie geschrieben.")
                    .arg(number)
                    .arg(shown));
}

TableAppender::TableAppender(const QString& databasePath, QStringView table, AppendOptions options)
    : d(std::make_unique<Impl>()) {
    d->path = databasePath;
    d->shown = base::forMessage(QDir::toNativeSeparators(databasePath));
    d->options = std::move(options);
    d->file = jet::JetFile::open(databasePath);
    if (d->file->version() != 4)
        d->refuse(
            QStringLiteral("Die Datenbank „%1“ ist eine Jet-3-Datei (Access 97); an ihre Tabellen werden "
                           "keine Zeilen angefügt.")
                .arg(d->shown));
    d->text = std::make_shared<jet::TextCodec>(d->file->version(), d->file->codePage());
    db::Database db(databasePath);
    const jet::TableDef* t = db.table(table);
    if (!t)
        throw base::DbError(QStringLiteral("Die Tabelle „%1“ gibt es in der Datenbank „%2“ nicht.")
                                .arg(table.toString(), d->shown));
    d->def = *t;
    d->tdefPage = t->tdefPage;
    d->layoutOf(d->readDefinition().def);
    // Counted once: a writer killed after its rows became visible and before the count
    // followed left it behind, and this one puts it right.
    d->rowCount = db.snapshot(d->def.name)->rowCount();
}

TableAppender::~TableAppender() = default;

const jet::TableDef& TableAppender::def() const noexcept {
    return d->def;
}

int TableAppender::column(QStringView name) const {
    const int i = d->def.columnIndex(name);
    if (i < 0)
        throw base::DbError(
            QStringLiteral("Die Tabelle „%1“ hat keine Spalte „%2“.").arg(d->def.name, name.toString()));
    return i;
}

// The first look at who else has the file open, and the file's length in whole pages, which
// the last look before writing compares again.
std::uint32_t TableAppender::Impl::pagesAtStart() {
    if (options.beforeWrite)
        options.beforeWrite();
    const std::uint32_t pages = file->pageCount();
    if (QFileInfo(path).size() != qint64(pages) * qint64(file->pageSize()))
        refuse(QStringLiteral("Die Datenbank „%1“ endet nicht an einer Seitengrenze.").arg(shown));
    return pages;
}

std::vector<Bytes> TableAppender::Impl::encodeRows(std::span<const AppendRow> rows, const TableLayout& layout,
                                                   std::uint32_t& lastNumber) const {
    std::vector<Bytes> encoded;
    encoded.reserve(rows.size());
    RowBuilder builder(&layout);
    for (const AppendRow& row : rows) {
        if (row.size() != std::size_t(layout.def.columns.size()))
            refuse(QStringLiteral("Die Tabelle „%1“ hat %2 Spalten, die Zeile %3 Werte.")
                       .arg(def.name)
                       .arg(layout.def.columns.size())
                       .arg(row.size()));
        builder.clear();
        try {
            setValues(builder, layout.def, row, lastNumber);
        } catch (const base::DbError& e) {
            refuse(e.message() + QLatin1Char('.'));
        }
        const int size = builder.size();
        if (size > kMaxRowBytes)
            refuse(QStringLiteral("Eine Zeile der Tabelle „%1“ ist mit %2 Bytes zu lang für eine Seite.")
                       .arg(def.name)
                       .arg(size));
        Bytes bytes(static_cast<std::size_t>(size));
        builder.write(bytes.data());
        encoded.push_back(std::move(bytes));
    }
    return encoded;
}

std::vector<std::uint32_t> TableAppender::Impl::ownedPages(const RowPlace& used, std::uint32_t pagesBefore) {
    try {
        const Page& holder = original(used.page);
        const jet::ByteView mapRow(holder.data() + used.slot.start,
                                   std::size_t(used.slot.end - used.slot.start));
        return jet::usageMapPages(*file, mapRow, pagesBefore);
    } catch (const jet::FormatError&) {
        damaged(QStringLiteral("ihre Seitenliste kann nicht gelesen werden"));
    }
}

// The batch goes into the table's last page when that one has slots left in its row table
// and room for all of it right below its last row, which must be its lowest.
std::optional<std::uint32_t> TableAppender::Impl::lastPageWithRoom(const std::vector<std::uint32_t>& owned,
                                                                   const std::vector<Bytes>& encoded) {
    if (owned.empty())
        return std::nullopt;
    const std::uint32_t last = owned.back();
    const Page& p = original(last);
    const jet::DataPage page(jet::ByteView(p.data(), p.size()), file->format());
    try {
        const int count = page.rowCount();
        if (!page.isData() || page.owner() != tdefPage || count + int(encoded.size()) > kMaxRowsPerPage)
            return std::nullopt;
        std::size_t lowest = p.size();
        std::size_t lastStart = p.size();
        for (int r = 0; r < count; ++r) {
            lastStart = page.slot(r).start;
            lowest = std::min(lowest, lastStart);
        }
        const std::size_t tableEnd = page.rowTableEnd();
        const std::size_t hole = lowest >= tableEnd ? lowest - tableEnd : 0;
        const std::size_t room = std::min<std::size_t>(std::size_t(page.freeSpace()), hole);
        if (lastStart == lowest && bytesNeeded(encoded) <= room)
            return last;
    } catch (const jet::FormatError&) {
        // A page whose row table does not hold together gets no rows; new pages do.
    }
    return std::nullopt;
}

// Rows below the last one, their entries after the last one of the row table.
void TableAppender::Impl::putOnPage(std::uint32_t number, const std::vector<Bytes>& encoded) {
    Page& p = change(number);
    const jet::DataPage page(jet::ByteView(p.data(), p.size()), file->format());
    const int count = page.rowCount();
    std::size_t top = count > 0 ? page.slot(count - 1).start : p.size();
    for (std::size_t r = 0; r < encoded.size(); ++r) {
        top -= encoded[r].size();
        std::memcpy(p.data() + top, encoded[r].data(), encoded[r].size());
        jet::storeU16(p.data() + page.rowEntryOffset(count + int(r)), std::uint16_t(top));
    }
    jet::storeU16(p.data() + jet::DataPage::kFreeSpaceOffset,
                  std::uint16_t(std::size_t(page.freeSpace()) - bytesNeeded(encoded)));
    jet::storeU16(p.data() + page.rowCountOffset(), std::uint16_t(count + int(encoded.size())));
}

// The batch on pages of its own at the end of the file, entered in the table's usage map and
// named by its free-space map.
void TableAppender::Impl::putOnNewPages(const std::vector<Bytes>& encoded, const RowPlace& used,
                                        const std::vector<std::uint32_t>& owned, Batch& batch) {
    const std::vector<Page> pages = onNewPages(encoded, tdefPage);
    const std::uint32_t first = firstNewPage(used, batch.pagesBefore, std::uint32_t(pages.size()));
    for (std::uint32_t skipped = batch.pagesBefore; skipped < first; ++skipped) {
        changed[skipped].fill(0);
        batch.order.push_back(skipped);
    }
    std::vector<std::uint32_t> added;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::uint32_t number = first + std::uint32_t(i);
        changed[number] = pages[i];
        batch.order.push_back(number);
        added.push_back(number);
    }
    std::uint32_t next = first + std::uint32_t(pages.size());
    std::vector<std::uint32_t> bitmapPages;
    addToUsageMap(used, owned, added, next, bitmapPages);
    batch.pagesAfter = next;
    batch.taken = added;
    batch.taken.insert(batch.taken.end(), bitmapPages.begin(), bitmapPages.end());
    batch.order.insert(batch.order.end(), bitmapPages.begin(), bitmapPages.end());
    // Bitmap pages that existed before, then the page of the map rows.
    for (const auto& [number, bytes] : changed)
        if (number < batch.pagesBefore && bytes[0] == jet::kPageUsageMap && number != used.page)
            batch.order.push_back(number);
    batch.order.push_back(used.page);
    stats.newPages = int(batch.pagesAfter - batch.pagesBefore);

    const std::uint32_t freePointer =
        jet::loadU32(original(tdefPage).data() + file->format().tdefUsedPages + 4);
    if (freePointer != 0) {
        const RowPlace free = locate(freePointer);
        nameLastPage(free, added.back());
        batch.order.push_back(free.page);
    }
}

// A map of bitmap pages changes one of them for pages within its range: so that one write
// makes the batch visible, its pages do not straddle two ranges. The pages skipped stay empty
// and free.
std::uint32_t TableAppender::Impl::firstNewPage(const RowPlace& used, std::uint32_t pagesBefore,
                                                std::uint32_t count) {
    const Page& mapHolder = original(used.page);
    const std::uint32_t lastOfBatch = pagesBefore + count - 1;
    if (mapHolder[used.slot.start] == 0x01 && pagesBefore / kPagesPerBitmap != lastOfBatch / kPagesPerBitmap)
        return lastOfBatch / kPagesPerBitmap * kPagesPerBitmap;
    return pagesBefore;
}

// Pages changed but unchanged in the end need no write; none may be written twice.
std::vector<std::uint32_t> TableAppender::Impl::pagesToWrite(const Batch& batch) {
    std::vector<std::uint32_t> writes;
    for (std::uint32_t number : batch.order) {
        if (std::find(writes.begin(), writes.end(), number) != writes.end())
            continue;
        if (number < batch.pagesBefore && changed.at(number) == original(number))
            continue;
        writes.push_back(number);
    }
    return writes;
}

AppendStats TableAppender::append(std::span<const AppendRow> rows) {
    Impl& s = *d;
    s.read.clear();
    s.changed.clear();
    s.stats = {};
    if (rows.empty())
        return s.stats;
    Batch batch;
    batch.pagesBefore = s.pagesAtStart();
    batch.pagesAfter = batch.pagesBefore;

    // The definition as it is now, and every row laid out before anything is written.
    const jet::TdefInfo info = s.readDefinition();
    s.def = info.def;
    const TableLayout layout = s.layoutOf(info.def);
    Page& tdef = s.change(s.tdefPage);
    std::uint32_t lastNumber = jet::loadU32(tdef.data() + kTdefNextAutoNumber);
    const std::vector<Bytes> encoded = s.encodeRows(rows, layout, lastNumber);

    // The table's pages, and whether the batch fits into the room of its last one.
    const RowPlace used = s.locate(info.usedPages);
    const std::vector<std::uint32_t> owned = s.ownedPages(used, batch.pagesBefore);
    if (const auto into = s.lastPageWithRoom(owned, encoded)) {
        s.putOnPage(*into, encoded);
        batch.order.push_back(*into);
    } else {
        s.putOnNewPages(encoded, used, owned, batch);
    }
    if (batch.pagesAfter > batch.pagesBefore) {
        s.takeInGlobalMap(batch.pagesBefore, batch.pagesAfter, batch.taken);
        batch.order.insert(batch.order.begin(), kGlobalMapPage);
    }
    const jet::JetFormat& f = s.file->format();
    jet::storeU32(tdef.data() + f.tdefRowCount, std::uint32_t(s.rowCount + std::int64_t(encoded.size())));
    jet::storeU32(tdef.data() + kTdefNextAutoNumber, lastNumber);
    batch.order.push_back(s.tdefPage);

    s.write(s.pagesToWrite(batch), batch.pagesBefore);
    s.stats.rows = int(encoded.size());
    s.rowCount += s.stats.rows;
    return s.stats;
}

// Opens the file, checks the table and counts its rows for this one batch; for several batches, a
// kept TableAppender does that once.
AppendStats appendRows(const QString& databasePath, QStringView table, std::span<const AppendRow> rows,
                       const AppendOptions& options) {
    return TableAppender(databasePath, table, options).append(rows);
}

} // namespace korax::jetwrite
