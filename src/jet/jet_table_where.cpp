#include "base/value_compare.h"
#include "base/worker_count.h"
#include "jet/column_domain.h"
#include "jet/data_page.h"
#include "jet/jet_file.h"
#include "jet/jet_table.h"
#include "jet/page_digest.h"
#include "jet/row_match.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <span>

namespace korax::jet {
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

// A page's rows that match, read from the page itself: appended to out with the page, when it
// holds any, or the page alone marked deferred when a row of it cannot be told from the page.
void matchRows(const std::uint8_t* p, std::uint32_t number, const JetFormat& f, std::uint32_t tdefPage,
               const RowDecoder& decoder, RowMatch& match, PageKeeper& keeper, Found& out) {
    const DataPage page(ByteView(p, f.pageSize), f);
    if (!page.isData() || page.owner() != tdefPage)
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
        if (!decoder.passesQuickly(row))
            decoder.validate(row);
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

} // namespace

// What a scan of a table's pages for the rows of one value shares between its workers.
struct TableReader::WhereScan {
    WhereScan(JetTableSnapshot& s, int column, base::Domain domain, base::EqualityKey key, bool keep,
              const std::vector<std::uint32_t>& map, const std::vector<PageRun>& runs)
        : s(s), column(column), domain(domain), key(std::move(key)), keep(keep), map(map), runs(runs) {}

    JetTableSnapshot& s;
    int column;
    base::Domain domain;
    base::EqualityKey key;
    bool keep; // digests of the pages are kept for the next scan
    const std::vector<std::uint32_t>& map;
    const std::vector<PageRun>& runs;
    std::vector<std::size_t> bounds; // of each worker's stretch of runs
    std::size_t longestRun = 0;
    // What the last snapshot of these rows saw, where the file's definition still lays rows out
    // as it did then: a page whose digest it kept was agreed on then, and holds the rows it
    // held then.
    const Kept* before = nullptr;
    // The digests of the pages this scan reads (kept when `keep`), and of those that the last
    // snapshot of these rows and the last scan of any rows saw.
    std::shared_ptr<PageDigests> seen;
    const PageDigests* seenBefore = nullptr;
    const PageDigests* seenLast = nullptr;
    // What each worker keeps to itself, a cache line apart from the others': a row match
    // remembers the last stored form it saw, row after row.
    struct alignas(64) Worker {
        Found found;
        std::optional<RowMatch> match;
        std::optional<PageKeeper> keeper;
    };
    std::vector<Worker> workers;
    std::atomic<bool> anyChange{false};
};

const PageDigest* TableReader::PageDigests::find(std::uint32_t page) const noexcept {
    const auto it = std::lower_bound(map.begin(), map.end(), page);
    if (it == map.end() || *it != page || digests.empty())
        return nullptr;
    return &digests[std::size_t(it - map.begin())];
}

std::shared_ptr<const JetTableSnapshot> TableReader::takeSnapshotWhere(QStringView columnName,
                                                                       const base::Value& value, bool keep) {
    const std::size_t ps = file_->format().pageSize;
    auto s = std::shared_ptr<JetTableSnapshot>(new JetTableSnapshot);
    s->file_ = file_;
    takeDefinition(*s);
    const int column = s->def().columnIndex(columnName);
    if (column < 0)
        return s;
    const base::Domain domain = domainOf(s->def().columns[column].type);
    const std::optional<base::EqualityKey> key = base::equalityKey(domain, value);
    if (!key)
        return s; // Null, or a text that is no number in a number column: matches no row
    s->narrowedBy_.emplace(column, *key);
    const std::vector<std::uint32_t> map = readUsageMap(*s);
    // Short reads, so that the buffer stays in the processor's cache between the system's copy
    // into it and the look at its rows.
    const std::vector<PageRun> runs = planRuns(map, kPagesPerRead);

    WhereScan scan(*s, column, domain, *key, keep, map, runs);
    if (keep)
        for (const Kept& k : kept_)
            if (k.column == column && k.key == *key && k.snapshot->def() == s->def())
                scan.before = &k;
    std::size_t total = 0;
    for (const PageRun& r : runs) {
        scan.longestRun = std::max<std::size_t>(scan.longestRun, r.span);
        total += r.span;
    }
    // Every page passes through a buffer of the worker's own that the next read overwrites;
    // only pages holding a matching row are kept. On a large table a few workers take a
    // stretch of runs each.
    const std::size_t workers =
        file_->positionedReads() ? base::workersFor(total * ps, std::size_t(16) << 20) : 1;
    scan.bounds = stretchBounds(runs, total, workers);
    scan.seenBefore = scan.before ? scan.before->seen.get() : nullptr;
    scan.seenLast = keep ? lastSeen_.get() : nullptr;
    scan.seen = std::make_shared<PageDigests>();
    scan.seen->map = map;
    scan.seen->digests.resize(keep ? map.size() : 0);
    scan.workers.resize(workers);
    scan.anyChange = scan.before == nullptr || scan.before->seen->map != map ||
                     scan.before->snapshot->tdef_->raw != s->tdef_->raw;
    base::runWorkers(workers, [&](std::size_t w) { scanStretch(scan, w); });

    const auto remember = [&](std::shared_ptr<const JetTableSnapshot> snapshot) {
        if (!keep)
            return snapshot;
        std::erase_if(kept_, [&](const Kept& k) { return k.column == column && k.key == *key; });
        if (kept_.size() == kKeptFilters)
            kept_.erase(kept_.begin());
        kept_.push_back({columnName.toString(), value, column, *key, snapshot, scan.seen, {}});
        lastSeen_ = scan.seen;
        return snapshot;
    };
    // Nothing changed: the very same snapshot, with whatever queries found on it. Pages that
    // long values live on are part of it as well.
    if (!scan.anyChange && scan.before) {
        const JetTableSnapshot& then = *scan.before->snapshot;
        bool same = true;
        for (auto it = then.otherPages_.begin(); same && it != then.otherPages_.end(); ++it)
            same = file_->readPage(it->first) == it->second;
        if (same)
            return remember(scan.before->snapshot);
    }
    assemble(scan);
    readLongValues(*s);
    return remember(s);
}

void TableReader::scanStretch(WhereScan& scan, std::size_t w) const {
    const std::size_t ps = file_->format().pageSize;
    WhereScan::Worker& worker = scan.workers[w];
    worker.match.emplace(*scan.s.decoder_, scan.column, scan.domain, scan.key);
    worker.keeper.emplace(ps);
    // Page-aligned, as the system copies fastest into such memory.
    const auto buffer = PageChunk::allocate(scan.longestRun * ps);
    std::uint8_t* const bufferData = buffer->data();
    std::vector<std::uint32_t> unsure;
    std::vector<std::uint8_t> agreed;
    for (std::size_t j = scan.bounds[w]; j < scan.bounds[w + 1]; ++j) {
        const PageRun& r = scan.runs[j];
        const std::uint32_t read = file_->positionedReads() ? file_->readPagesAt(r.first, r.span, bufferData)
                                                            : file_->readPages(r.first, r.span, bufferData);
        if (read != r.span)
            throw FormatError{"table page past the end of the file"};
        const auto pageAt = [&](std::uint32_t number) {
            return bufferData + std::size_t(number - r.first) * ps;
        };
        // A page that a scan agreed on and that still has its digest needs no second read; the
        // others do. A page unchanged since the last snapshot of these rows holds the rows it
        // held then.
        std::vector<PageDigest>& digests = scan.seen->digests;
        unsure.clear();
        agreed.assign(r.count, 0);
        for (std::size_t k = 0; k < r.count; ++k) {
            const std::uint32_t number = scan.map[r.index + k];
            if (!scan.keep) {
                unsure.push_back(number);
                continue;
            }
            const PageDigest now = digests[r.index + k] = digestOf(pageAt(number), ps);
            const PageDigest* then = scan.seenBefore ? scan.seenBefore->find(number) : nullptr;
            if (then && *then == now) {
                agreed[k] = 1;
                continue;
            }
            scan.anyChange = true;
            const PageDigest* last = scan.seenLast ? scan.seenLast->find(number) : nullptr;
            if (!last || !(*last == now))
                unsure.push_back(number);
        }
        if (!unsure.empty()) {
            scan.anyChange = true;
            file_->confirmPages(r.first, r.span, bufferData, unsure);
            for (std::size_t k = 0; scan.keep && k < r.count; ++k)
                if (std::binary_search(unsure.begin(), unsure.end(), scan.map[r.index + k]))
                    digests[r.index + k] = digestOf(pageAt(scan.map[r.index + k]), ps);
        }
        for (std::size_t k = 0; k < r.count; ++k) {
            const std::uint32_t number = scan.map[r.index + k];
            scanPage(scan, w, number, pageAt(number), agreed[k] != 0);
        }
    }
}

void TableReader::scanPage(WhereScan& scan, std::size_t w, std::uint32_t number, const std::uint8_t* page,
                           bool agreed) const {
    WhereScan::Worker& worker = scan.workers[w];
    Found& out = worker.found;
    if (agreed) {
        // Unchanged: the rows it held then, from the pages kept then.
        const JetTableSnapshot& then = *scan.before->snapshot;
        const JetTableSnapshot::PageSlot* slot = then.findPage(number);
        if (!slot)
            return; // none of its rows matched
        if (!slot->movedRows) {
            Found::Page kept;
            kept.number = number;
            kept.chunk = slot->chunk;
            kept.offset = slot->offset;
            kept.firstRow = std::uint32_t(out.rows.size());
            kept.rowCount = slot->rowCount;
            for (std::uint32_t i = 0; i < slot->rowCount; ++i) {
                const auto& ref = then.rows_[slot->firstRow + i];
                out.rows.emplace_back(ref.start, ref.end);
            }
            out.pages.push_back(std::move(kept));
            return;
        }
        scan.anyChange = true; // its rows live elsewhere too: located anew
    }
    matchRows(page, number, file_->format(), tdefPage_, *scan.s.decoder_, *worker.match, *worker.keeper, out);
}

void TableReader::assemble(WhereScan& scan) const {
    JetTableSnapshot& s = scan.s;
    // The kept pages first, ascending as the map lists them, so that page() finds them; the
    // pages that moved rows lead to come after them as the deferred pages are located.
    std::size_t rowCount = 0;
    for (const WhereScan::Worker& worker : scan.workers) {
        const Found& w = worker.found;
        for (const Found::Page& page : w.pages) {
            JetTableSnapshot::PageSlot slot;
            slot.number = page.number;
            slot.hold(page.chunk, page.offset);
            slot.size = std::uint32_t(file_->format().pageSize);
            s.pages_.push_back(std::move(slot));
        }
        rowCount += w.rows.size();
    }
    s.mapSlotCount_ = s.pages_.size();
    s.rows_.reserve(rowCount);
    std::optional<RowMatch> slowMatch;
    std::uint32_t slotIndex = 0;
    for (const WhereScan::Worker& worker : scan.workers) {
        const Found& w = worker.found;
        for (const Found::Page& page : w.pages) {
            auto& slot = s.pages_[slotIndex];
            if (page.deferred) {
                if (!slowMatch)
                    slowMatch.emplace(*s.decoder_, scan.column, scan.domain, scan.key);
                locateRows(s, slotIndex, kAppend, &*slowMatch);
            } else {
                slot.firstRow = std::uint32_t(s.rows_.size());
                slot.rowCount = page.rowCount;
                for (std::uint32_t r = 0; r < page.rowCount; ++r) {
                    const auto [start, end] = w.rows[page.firstRow + r];
                    s.rows_.push_back({slotIndex, start, end});
                }
            }
            ++slotIndex;
        }
    }
}

} // namespace korax::jet
