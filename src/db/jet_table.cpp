/*
 * Turns a table's pages on disk into a list of row positions and answers cell reads from it.
 * TableReader::snapshot() fetches the definition and the usage map, reads the mapped pages in runs
 * and compares them with those of the last snapshot. It then returns that snapshot again or builds
 * a new one, calling locateRows() for pages whose row positions cannot be taken over.
 * JetTableSnapshot maps a row number to a page slot and byte range and leaves the decoding to
 * RowDecoder. Page buffers, definition and decoder are shared between snapshots, so an older one
 * stays usable after a newer one is made.
 */
#include "db/jet_table.h"

#include "db/data_page.h"
#include "db/db_error.h"
#include "db/jet_file.h"
#include "db/text_codec.h"
#include "db/usage_map.h"

#include <algorithm>
#include <cstring>

namespace korax::db {
namespace {

constexpr std::uint32_t kReadRun = 512; // pages per read: 2 MB on Jet 4
constexpr int kMaxMoves = 8;            // a moved row pointing on to another move

} // namespace

// ---- snapshot ---------------------------------------------------------------------------

Value JetTableSnapshot::value(qsizetype row, int column) const {
    // A row out of range reads as an empty value, not as an error; the other accessors follow the
    // same rule with their own empty result.
    if (row < 0 || row >= rowCount())
        return {};
    try {
        return decoder_->value(bytesOf(rows_[std::size_t(row)]), column, *this);
    } catch (const FormatError&) {
        // The index comes from the caller, so it is checked before the name is looked up; an
        // unknown column leaves the name empty. The message counts rows from one.
        const QString col =
            column >= 0 && column < def().columns.size() ? def().columns[column].name : QString();
        throw DbError(QStringLiteral("Die Tabelle „%1“ ist beschädigt: der Wert der Spalte „%2“ in Zeile %3 "
                                     "kann nicht gelesen werden.")
                          .arg(def().name, col)
                          .arg(row + 1));
    }
}

bool JetTableSnapshot::isNull(qsizetype row, int column) const {
    if (row < 0 || row >= rowCount())
        return true;
    return decoder_->isNull(bytesOf(rows_[std::size_t(row)]), column);
}

ByteView JetTableSnapshot::fixedBytes(qsizetype row, int column) const noexcept {
    if (row < 0 || row >= rowCount())
        return {};
    return decoder_->fixedBytes(bytesOf(rows_[std::size_t(row)]), column);
}

bool JetTableSnapshot::number(qsizetype row, int column, double& out) const noexcept {
    if (row < 0 || row >= rowCount())
        return false;
    return decoder_->number(bytesOf(rows_[std::size_t(row)]), column, out);
}

// Fractions are cut off toward zero, so 3.9 gives 3. A null, a value with no number and a value
// outside the range all give ifNull, because converting such a double to an integer is undefined.
std::int32_t JetTableSnapshot::int32(qsizetype row, int column, std::int32_t ifNull) const noexcept {
    double d = 0;
    // A real outside the range (or NaN) has no whole-number form.
    if (!number(row, column, d) || !(d >= -2147483648.0 && d <= 2147483647.0))
        return ifNull;
    return std::int32_t(d);
}

// The view points into page memory that the snapshot keeps alive, so it must not outlive the
// snapshot.
ByteView JetTableSnapshot::rowBytes(qsizetype row) const noexcept {
    if (row < 0 || row >= rowCount())
        return {};
    return bytesOf(rows_[std::size_t(row)]);
}

// Gives the page number in the file, not the slot index. For a moved row that is the page holding
// its bytes now, not the one holding the pointer.
JetTableSnapshot::RowLocation JetTableSnapshot::rowLocation(qsizetype row) const noexcept {
    if (row < 0 || row >= rowCount())
        return {};
    const RowRef& r = rows_[std::size_t(row)];
    return {pages_[r.slot].number, r.start, r.end};
}

// The first mapSlotCount_ slots are the usage map's pages in ascending order and can be searched
// by halves. Pages added for moved rows follow in the order they were met and need a linear
// search.
const JetTableSnapshot::PageSlot* JetTableSnapshot::findPage(std::uint32_t number) const noexcept {
    const auto mapEnd = pages_.begin() + std::ptrdiff_t(mapSlotCount_);
    const auto it = std::lower_bound(pages_.begin(), mapEnd, number,
                                     [](const PageSlot& s, std::uint32_t n) { return s.number < n; });
    if (it != mapEnd && it->number == number)
        return &*it;
    for (auto i = mapEnd; i != pages_.end(); ++i)
        if (i->number == number)
            return &*i;
    return nullptr;
}

// Serves pages from the snapshot where it has them. Another page is read from the file at the
// first request and kept in otherPages_, so later requests get the same bytes. Page 0 and numbers
// past the end are refused before any read.
ByteView JetTableSnapshot::page(std::uint32_t number) const {
    if (const PageSlot* s = findPage(number))
        return s->view();
    auto it = otherPages_.find(number);
    if (it == otherPages_.end()) {
        if (number == 0 || number >= file_->pageCount())
            throw FormatError{"pointer to a page past the end of the file"};
        it = otherPages_.emplace(number, file_->readPage(number)).first;
    }
    return ByteView(it->second);
}

// ---- reader -----------------------------------------------------------------------------

TableReader::TableReader(std::shared_ptr<const JetFile> file, std::shared_ptr<const TextCodec> text,
                         QString name, std::uint32_t tdefPage)
    : file_(std::move(file)), text_(std::move(text)), name_(std::move(name)), tdefPage_(tdefPage) {}

// Appends the rows of one page to s.rows_ and records in the slot which stretch of that list is
// theirs. Pages must be handled in slot order, since firstRow is simply the list's length on
// entry.
void TableReader::locateRows(JetTableSnapshot& s, std::size_t slotIndex) const {
    const JetFormat& f = file_->format();
    auto& slot = s.pages_[slotIndex];
    slot.firstRow = std::uint32_t(s.rows_.size());
    slot.movedRows = false;
    const DataPage page(slot.view(), f);
    // A mapped page that holds no rows or belongs to another table counts as empty, not as damage.
    if (!page.isData() || page.owner() != tdefPage_) {
        slot.rowCount = 0;
        return;
    }
    // The row table is read straight: this loop runs once per row of the table.
    const std::uint8_t* p = slot.data();
    const std::size_t ps = f.pageSize;
    const std::size_t table = std::size_t(f.dataRowCountOffset) + 2;
    const int count = loadU16(p + f.dataRowCountOffset);
    const std::size_t tableEnd = table + 2 * std::size_t(count);
    if (tableEnd > ps)
        throw FormatError{"row table larger than the page"};
    // Rows fill a page from its end backwards, so each row ends where the one before it starts.
    // With 4096-byte pages and starts 4000 and 3900, row 0 covers 4000 to 4096 and row 1 covers
    // 3900 to 4000.
    std::uint16_t previousStart = std::uint16_t(ps);
    for (int i = 0; i < count; ++i) {
        const std::uint16_t raw = loadU16(p + table + 2 * std::size_t(i));
        RowSlot rs;
        rs.flags = raw & ~kRowOffsetMask;
        rs.start = raw & kRowOffsetMask;
        rs.end = previousStart;
        // Must happen before deleted rows are skipped, since a deleted row still marks the end of
        // the next one.
        previousStart = rs.start;
        if (rs.deleted())
            continue;
        if (rs.start < tableEnd || rs.end > ps || rs.end < rs.start)
            throw FormatError{"row bounds outside the page"};
        if (!rs.overflow()) {
            // Checked before the row is listed, so damage found here fails the whole snapshot
            // instead of a later cell read.
            s.decoder_->validate(ByteView(p + rs.start, std::size_t(rs.end - rs.start)));
            s.rows_.push_back({std::uint32_t(slotIndex), rs.start, rs.end});
            continue;
        }
        std::size_t at = slotIndex;
        // Follows the chain until a slot holds real row bytes. Eight moves are followed; a ninth
        // is refused, which also ends a chain that points back to itself.
        for (int moves = 0; rs.overflow(); ++moves) {
            // The row's bytes are a pointer to where Access moved it.
            if (moves == kMaxMoves)
                throw FormatError{"moved row points on too often"};
            const RowPointer to = RowPointer::decode(DataPage(s.pages_[at].view(), f).rowBytes(rs).u32(0));
            const auto* target = s.findPage(to.page);
            if (!target) {
                if (to.page == 0 || to.page >= file_->pageCount())
                    throw FormatError{"moved row points past the end of the file"};
                JetTableSnapshot::PageSlot extra;
                extra.number = to.page;
                auto chunk = PageChunk::allocate(file_->pageSize());
                if (file_->readPages(to.page, 1, chunk->data()) != 1)
                    throw FormatError{"moved row points past the end of the file"};
                extra.chunk = std::move(chunk);
                extra.size = file_->pageSize();
                // Added behind the map's pages, where findPage() finds it for the next row moved
                // to the same page, so that page is read once per snapshot.
                s.pages_.push_back(std::move(extra));
                target = &s.pages_.back();
            }
            // Kept as an index because the next push_back may reallocate pages_ and leave target
            // dangling.
            at = std::size_t(target - s.pages_.data());
            const DataPage targetPage(target->view(), f);
            if (!targetPage.isData())
                throw FormatError{"moved row points to a page that holds no rows"};
            rs = targetPage.slot(to.row);
            // Tells the next snapshot() that this page's rows depend on other pages too, so equal
            // bytes here do not prove the rows unchanged.
            s.pages_[slotIndex].movedRows = true;
        }
        const auto& holder = s.pages_[at];
        s.decoder_->validate(DataPage(holder.view(), f).rowBytes(rs));
        // The row takes its place in the list from the pointer's slot, not from the page its bytes
        // moved to.
        s.rows_.push_back({std::uint32_t(at), rs.start, rs.end});
    }
    // Looked up again by index, since the slot reference taken at the top may be invalid once
    // pages_ has grown.
    s.pages_[slotIndex].rowCount = std::uint32_t(s.rows_.size()) - s.pages_[slotIndex].firstRow;
}

// Assigns last_ only at the very end, so an exception on the way leaves the earlier snapshot in
// place as the basis for the next attempt.
std::shared_ptr<const JetTableSnapshot> TableReader::snapshot() {
    const JetFormat& f = file_->format();
    const std::uint32_t ps = f.pageSize;
    auto s = std::shared_ptr<JetTableSnapshot>(new JetTableSnapshot);
    s->file_ = file_;

    const QByteArray chain = readTdefChain(*file_, tdefPage_);
    // Comparing the raw definition bytes is enough to keep the parsed definition and its decoder;
    // any difference means parsing again and locating all rows anew.
    const bool sameDef = last_ && last_->tdef_->raw == chain;
    if (sameDef) {
        s->tdef_ = last_->tdef_;
        s->decoder_ = last_->decoder_;
    } else {
        auto info = std::make_shared<TdefInfo>(parseTdef(chain, *file_, *text_, name_, tdefPage_));
        s->decoder_ = std::make_shared<RowDecoder>(info->def, f, text_);
        s->tdef_ = std::move(info);
    }

    // The map's own row lives on some data page; read it fresh like everything else.
    const RowPointer mapAt = RowPointer::decode(s->tdef_->usedPages);
    const std::uint32_t pageCount = file_->pageCount();
    if (mapAt.page == 0 || mapAt.page >= pageCount)
        throw FormatError{"usage map pointer past the end of the file"};
    const QByteArray mapPage = file_->readPage(mapAt.page);
    const DataPage mapHolder(ByteView(mapPage), f);
    if (!mapHolder.isData())
        throw FormatError{"usage map pointer to a page that holds no rows"};
    const RowSlot mapSlot = mapHolder.slot(mapAt.row);
    s->mapPages_ = usageMapPages(*file_, mapHolder.rowBytes(mapSlot), pageCount);

    // Read the table's pages in runs of consecutive numbers, one read each. Without an earlier
    // snapshot a run goes straight into a buffer of its own; otherwise into a scratch buffer,
    // and only a run with a changed page is copied into a buffer of its own, which then holds
    // all its pages, so that a run never keeps more than one buffer alive. An unchanged run
    // keeps the earlier snapshot's buffers.
    const std::vector<std::uint32_t>& pages = s->mapPages_;
    s->pages_.resize(pages.size());
    s->mapSlotCount_ = pages.size();
    // Set per page, not per run: a page with equal bytes keeps its row positions even if a
    // neighbour changed and the whole run was copied.
    std::vector<bool> reused(pages.size(), false);
    std::vector<const JetTableSnapshot::PageSlot*> olds;
    // No larger than the longest run can be: a table of a few pages (the catalog, looked at
    // before every snapshot) must not clear two megabytes each time.
    std::vector<std::uint8_t> scratch(last_ ? std::min(pages.size(), std::size_t(kReadRun)) * ps : 0);
    std::size_t prev = 0; // walks the previous snapshot's map pages alongside
    // Comparing the page lists is needed as well, because a page dropped from the table would
    // otherwise go unnoticed when all remaining pages are equal.
    bool anyChange = !sameDef || !last_ || last_->mapPages_ != pages;
    for (std::size_t i = 0; i < pages.size();) {
        std::size_t run = 1;
        // Pages 10, 11, 12, 20 make two runs, one of three pages and one of a single page.
        while (i + run < pages.size() && run < kReadRun && pages[i + run] == pages[i] + run)
            ++run;
        const std::size_t bytes = run * ps;
        std::shared_ptr<PageChunk> chunk = last_ ? nullptr : PageChunk::allocate(bytes);
        std::uint8_t* data = chunk ? chunk->data() : scratch.data();
        if (file_->readPages(pages[i], std::uint32_t(run), data) != run)
            throw FormatError{"table page past the end of the file"};
        bool runSame = bool(last_);
        olds.assign(run, nullptr);
        for (std::size_t k = 0; k < run; ++k) {
            const std::uint32_t number = pages[i + k];
            if (last_) {
                // Both page lists ascend, so prev only moves forward and the whole comparison
                // takes one pass.
                while (prev < last_->mapSlotCount_ && last_->pages_[prev].number < number)
                    ++prev;
                const auto* old = prev < last_->mapSlotCount_ ? &last_->pages_[prev] : nullptr;
                if (old && old->number == number && old->size == ps &&
                    std::memcmp(old->data(), data + k * ps, ps) == 0) {
                    olds[k] = old;
                    reused[i + k] = true;
                    continue;
                }
            }
            runSame = false;
        }
        if (!runSame && !chunk) {
            chunk = PageChunk::allocate(bytes);
            std::memcpy(chunk->data(), data, bytes);
        }
        for (std::size_t k = 0; k < run; ++k) {
            auto& slot = s->pages_[i + k];
            slot.number = pages[i + k];
            slot.size = ps;
            if (runSame) {
                // runSame means each page of the run found its match, so no entry of olds is null
                // here.
                slot.chunk = olds[k]->chunk;
                slot.offset = olds[k]->offset;
            } else {
                slot.chunk = chunk;
                slot.offset = std::uint32_t(k * ps);
            }
        }
        anyChange = anyChange || !runSame;
        i += run;
    }
    // Pages outside the map that moved rows point to are part of the table's state as well.
    if (last_ && !anyChange) {
        for (std::size_t e = last_->mapSlotCount_; e < last_->pages_.size() && !anyChange; ++e) {
            const auto& old = last_->pages_[e];
            const QByteArray now = file_->readPage(old.number);
            anyChange = std::size_t(now.size()) != old.size ||
                        std::memcmp(now.constData(), old.data(), old.size) != 0;
        }
    }
    // Handing back the same object lets callers recognise an unchanged table by its pointer and
    // keep what they built on it.
    if (last_ && !anyChange)
        return last_;

    // The definition's row count is a good guess; bounded, since it may be damaged.
    const std::size_t guess = last_ ? last_->rows_.size() : std::size_t(s->tdef_->storedRowCount);
    // The cap allows one row per 16 bytes of page: ten pages of 4096 bytes reserve at most 2816
    // entries, whatever row count the definition claims.
    s->rows_.reserve(std::min(guess + 256, pages.size() * (ps / 16) + 256));
    prev = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto& slot = s->pages_[i];
        if (sameDef && reused[i]) {
            while (prev + 1 < last_->mapSlotCount_ && last_->pages_[prev].number < slot.number)
                ++prev;
            const auto& old = last_->pages_[prev];
            // Rows moved to another page may have changed there: locate those pages anew.
            if (!old.movedRows) {
                slot.firstRow = std::uint32_t(s->rows_.size());
                slot.rowCount = old.rowCount;
                for (std::uint32_t r = 0; r < old.rowCount; ++r) {
                    auto ref = last_->rows_[old.firstRow + r];
                    // The page may sit at another index now: if a page was added before it, slot 5
                    // has become slot 6. Start and end stay valid because the bytes are equal.
                    ref.slot = std::uint32_t(i);
                    s->rows_.push_back(ref);
                }
                continue;
            }
        }
        locateRows(*s, i);
    }
    last_ = s;
    return s;
}

} // namespace korax::db
