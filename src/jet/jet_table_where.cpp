#include "jet/data_page.h"
#include "jet/jet_file.h"
#include "jet/jet_table.h"
#include "jet/row_match.h"
#include "jet/value_compare.h"
#include "jet/worker_count.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

namespace korax::db {
namespace {

// Kept pages are copied out of the read buffer into chunks of this many pages.
constexpr std::size_t kPagesPerChunk = 64;
constexpr std::uint32_t kPagesPerRead = 32;

// What one worker found on its stretch of the table's runs, in stored order.
struct Found {
    struct Page {
        std::uint32_t number = 0;
        std::shared_ptr<const PageChunk> chunk;
        std::uint32_t offset = 0;
        std::uint32_t firstRow = 0; // into rows
        std::uint32_t rowCount = 0;
        // Moved rows or values that live elsewhere: such a page is located afterwards, one
        // after the other, where it may read further pages.
        bool deferred = false;
    };
    std::vector<Page> pages;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> rows; // start, end
};

// Copies pages into chunks of their own, one chunk after the other.
class PageKeeper {
public:
    explicit PageKeeper(std::size_t pageSize) : pageSize_(pageSize) {}

    void keep(const std::uint8_t* page, Found::Page& into) {
        if (!chunk_ || used_ == kPagesPerChunk) {
            chunk_ = PageChunk::allocate(kPagesPerChunk * pageSize_);
            used_ = 0;
        }
        std::memcpy(chunk_->data() + used_ * pageSize_, page, pageSize_);
        into.chunk = chunk_;
        into.offset = std::uint32_t(used_ * pageSize_);
        ++used_;
    }

private:
    std::size_t pageSize_;
    std::shared_ptr<PageChunk> chunk_;
    std::size_t used_ = 0;
};

// What a scan of a table's pages for the rows of one value looks at.
struct Scan {
    const JetFile& file;
    const JetFormat& format;
    const RowDecoder& decoder;
    const std::vector<std::uint32_t>& map; // the table's pages, as its usage map lists them
    std::uint32_t tdefPage;                // the owner that the table's data pages name
    int column;
    Domain domain;
    EqualityKey key;
};

// Where each worker's stretch of runs begins: about the same number of file pages each.
std::vector<std::size_t> stretchBounds(const std::vector<PageRun>& runs, std::size_t totalPages,
                                       std::size_t workers) {
    std::vector<std::size_t> bounds(workers + 1, runs.size());
    bounds[0] = 0;
    for (std::size_t j = 0, w = 1, seen = 0; j < runs.size() && w < workers; ++j) {
        seen += runs[j].span;
        if (seen * workers >= totalPages * w)
            bounds[w++] = j + 1;
    }
    return bounds;
}

// One page in the read buffer: kept with the rows that match, when it holds any, or deferred
// when a row of it cannot be told from the page alone.
void scanPage(const Scan& scan, const std::uint8_t* p, std::uint32_t number, RowMatch& match,
              PageKeeper& keeper, Found& out) {
    const DataPage page(ByteView(p, scan.format.pageSize), scan.format);
    if (!page.isData() || page.owner() != scan.tdefPage)
        return;
    Found::Page kept;
    kept.number = number;
    kept.firstRow = std::uint32_t(out.rows.size());
    page.forEachRow([&](RowSlot rs) {
        if (kept.deferred)
            return;
        if (rs.overflow()) {
            kept.deferred = true;
            return;
        }
        const ByteView row(p + rs.start, std::size_t(rs.end - rs.start));
        if (!scan.decoder.passesQuickly(row))
            scan.decoder.validate(row);
        switch (match.quick(row)) {
        case RowMatch::Answer::Yes:
            out.rows.emplace_back(rs.start, rs.end);
            break;
        case RowMatch::Answer::No:
            break;
        case RowMatch::Answer::Decode:
            kept.deferred = true;
            break;
        }
    });
    if (kept.deferred)
        out.rows.resize(kept.firstRow);
    kept.rowCount = std::uint32_t(out.rows.size() - kept.firstRow);
    if (kept.deferred || kept.rowCount > 0) {
        keeper.keep(p, kept);
        out.pages.push_back(std::move(kept));
    }
}

// One worker's stretch of runs, each read into a buffer of the worker's own that the next read
// overwrites.
void scanStretch(const Scan& scan, const std::vector<PageRun>& runs, std::size_t from, std::size_t to,
                 std::size_t longestRun, Found& out) {
    const std::size_t ps = scan.format.pageSize;
    RowMatch match(scan.decoder, scan.column, scan.domain, scan.key);
    PageKeeper keeper(ps);
    // Page-aligned, as the system copies fastest into such memory.
    const auto buffer = PageChunk::allocate(longestRun * ps);
    std::uint8_t* const bufferData = buffer->data();
    for (std::size_t j = from; j < to; ++j) {
        const PageRun& r = runs[j];
        const std::uint32_t read = scan.file.positionedReads()
                                       ? scan.file.readPagesAt(r.first, r.span, bufferData)
                                       : scan.file.readPages(r.first, r.span, bufferData);
        if (read != r.span)
            throw FormatError{"table page past the end of the file"};
        for (std::size_t k = 0; k < r.count; ++k) {
            const std::uint32_t number = scan.map[r.index + k];
            scanPage(scan, bufferData + std::size_t(number - r.first) * ps, number, match, keeper, out);
        }
    }
}

} // namespace

std::shared_ptr<const JetTableSnapshot> TableReader::snapshotWhere(QStringView columnName,
                                                                   const Value& value) {
    const JetFormat& f = file_->format();
    const std::size_t ps = f.pageSize;
    auto s = std::shared_ptr<JetTableSnapshot>(new JetTableSnapshot);
    s->file_ = file_;
    takeDefinition(*s);
    const int column = s->def().columnIndex(columnName);
    if (column < 0)
        return s;
    const Domain domain = domainOf(s->def().columns[column].type);
    const std::optional<EqualityKey> key = equalityKey(domain, value);
    if (!key)
        return s; // Null, or a text that is no number in a number column: matches no row
    s->narrowedBy_.emplace(column, *key);
    const std::vector<std::uint32_t> map = readUsageMap(*s);
    // Short reads, so that the buffer stays in the processor's cache between the system's copy
    // into it and the look at its rows.
    const std::vector<PageRun> runs = planRuns(map, kPagesPerRead);

    std::size_t longest = 0;
    std::size_t total = 0;
    for (const PageRun& r : runs) {
        longest = std::max<std::size_t>(longest, r.span);
        total += r.span;
    }
    // Every page passes through a buffer of the worker's own that the next read overwrites;
    // only pages holding a matching row are kept. On a large table a few workers take a
    // stretch of runs each.
    const std::size_t workers = file_->positionedReads() ? workersFor(total * ps, std::size_t(16) << 20) : 1;
    const std::vector<std::size_t> bounds = stretchBounds(runs, total, workers);
    const Scan scan{*file_, f, *s->decoder_, map, tdefPage_, column, domain, *key};
    std::vector<Found> found(workers);
    runWorkers(workers,
               [&](std::size_t w) { scanStretch(scan, runs, bounds[w], bounds[w + 1], longest, found[w]); });

    // The kept pages first, ascending as the map lists them, so that page() finds them; the
    // pages that moved rows lead to come after them as the deferred pages are located.
    std::size_t rowCount = 0;
    for (const Found& w : found) {
        for (const Found::Page& page : w.pages) {
            JetTableSnapshot::PageSlot slot;
            slot.number = page.number;
            slot.hold(page.chunk, page.offset);
            slot.size = std::uint32_t(ps);
            s->pages_.push_back(std::move(slot));
        }
        rowCount += w.rows.size();
    }
    s->mapSlotCount_ = s->pages_.size();
    s->rows_.reserve(rowCount);
    std::optional<RowMatch> slowMatch;
    std::uint32_t slotIndex = 0;
    for (const Found& w : found) {
        for (const Found::Page& page : w.pages) {
            auto& slot = s->pages_[slotIndex];
            if (page.deferred) {
                if (!slowMatch)
                    slowMatch.emplace(*s->decoder_, column, domain, *key);
                locateRows(*s, slotIndex, kAppend, &*slowMatch);
            } else {
                slot.firstRow = std::uint32_t(s->rows_.size());
                slot.rowCount = page.rowCount;
                for (std::uint32_t r = 0; r < page.rowCount; ++r) {
                    const auto [start, end] = w.rows[page.firstRow + r];
                    s->rows_.push_back({slotIndex, start, end});
                }
            }
            ++slotIndex;
        }
    }
    return s;
}

} // namespace korax::db
