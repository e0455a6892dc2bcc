#include "jet/jet_table.h"

#include "base/db_error.h"
#include "base/message_text.h"
#include "base/worker_count.h"
#include "jet/data_page.h"
#include "jet/jet_file.h"
#include "jet/row_match.h"
#include "jet/text_codec.h"
#include "jet/usage_map.h"

#include <QDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <span>
#include <thread>

namespace korax::jet {
namespace {

constexpr int kMaxMoves = 8; // a moved row pointing on to another move

struct Run {
    PageRun pages;
    std::shared_ptr<PageChunk> chunk; // read ahead into a buffer of its own
    std::uint32_t read;               // whole pages that read gave
};

// Reads every run into a buffer of its own. A first snapshot of a lap table fills tens of
// megabytes of fresh memory, which the system hands out slowly, page by page: where reads at
// a position are to be had, a few threads fill and read the runs side by side.
void readRuns(const JetFile& file, const std::vector<std::uint32_t>& mapPages, std::vector<Run>& runs) {
    const std::size_t ps = file.pageSize();
    std::size_t pages = 0;
    for (const Run& r : runs)
        pages += r.pages.span;
    const std::size_t workers =
        file.positionedReads() ? base::workersFor(pages * ps, std::size_t(16) << 20) : 1;
    std::atomic<std::size_t> next{0};
    base::runWorkers(
        workers,
        [&](std::size_t) {
            for (std::size_t j; (j = next.fetch_add(1)) < runs.size();) {
                Run& r = runs[j];
                auto chunk = PageChunk::allocate(std::size_t(r.pages.span) * ps);
                r.read = file.readPagesAt(r.pages.first, r.pages.span, chunk->data());
                // The table's own pages of the run as two reads agree on them.
                if (r.read == r.pages.span)
                    file.confirmPages(r.pages.first, r.pages.span, chunk->data(),
                                      std::span(mapPages).subspan(r.pages.index, r.pages.count));
                r.chunk = std::move(chunk);
            }
        },
        [&] { next = runs.size(); });
}

} // namespace

// ---- snapshot ---------------------------------------------------------------------------

base::Value JetTableSnapshot::value(qsizetype row, int column) const {
    if (row < 0 || row >= rowCount())
        return {};
    try {
        return decoder_->value(bytesOf(rows_[std::size_t(row)]), column, *this);
    } catch (const FormatError&) {
        const QString col =
            column >= 0 && column < def().columns.size() ? def().columns[column].name : QString();
        throw base::DbError(
            QStringLiteral("Die Tabelle „%1“ ist beschädigt: der Wert der Spalte „%2“ in Zeile %3 "
                           "kann nicht gelesen werden.")
                .arg(def().name, col)
                .arg(row + 1));
    }
}

ByteView JetTableSnapshot::fixedBytes(qsizetype row, int column) const noexcept {
    if (row < 0 || row >= rowCount())
        return {};
    return decoder_->fixedBytes(bytesOf(rows_[std::size_t(row)]), column);
}

std::int32_t JetTableSnapshot::int32(qsizetype row, int column, std::int32_t ifNull) const noexcept {
    double d = 0;
    // A real outside the range (or NaN) has no whole-number form.
    if (!number(row, column, d) || !(d >= -2147483648.0 && d <= 2147483647.0))
        return ifNull;
    return std::int32_t(d);
}

ByteView JetTableSnapshot::rowBytes(qsizetype row) const noexcept {
    if (row < 0 || row >= rowCount())
        return {};
    return bytesOf(rows_[std::size_t(row)]);
}

JetTableSnapshot::RowLocation JetTableSnapshot::rowLocation(qsizetype row) const noexcept {
    if (row < 0 || row >= rowCount())
        return {};
    const RowRef& r = rows_[std::size_t(row)];
    return {pages_[r.slot].number, r.start, r.end};
}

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

void TableReader::locateRows(JetTableSnapshot& s, std::size_t slotIndex, std::size_t position,
                             RowMatch* only) const {
    const JetFormat& f = file_->format();
    auto& slot = s.pages_[slotIndex];
    const bool append = position == kAppend;
    const std::size_t first = append ? s.rows_.size() : position;
    const std::size_t room = append ? 0 : std::size_t(slot.rowCount); // counted by locateAll()
    std::size_t emitted = 0;
    const auto place = [&](JetTableSnapshot::RowRef ref) {
        if (append) {
            s.rows_.push_back(ref);
        } else {
            if (emitted == room)
                throw FormatError{"page changed its row table while it was located"};
            s.rows_[first + emitted] = ref;
        }
        ++emitted;
    };
    slot.firstRow = std::uint32_t(first);
    slot.movedRows = false;
    const DataPage page(slot.view(), f);
    if (!page.isData() || page.owner() != tdefPage_) {
        slot.rowCount = 0;
        return;
    }
    const std::uint8_t* p = slot.data();
    page.forEachRow([&](RowSlot rs) {
        if (!rs.overflow()) {
            const ByteView row(p + rs.start, std::size_t(rs.end - rs.start));
            if (!s.decoder_->passesQuickly(row))
                s.decoder_->validate(row);
            if (!only || only->matches(row, s))
                place({std::uint32_t(slotIndex), rs.start, rs.end});
            return;
        }
        std::size_t at = slotIndex;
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
                file_->confirmPages(to.page, 1, chunk->data(), std::span(&to.page, 1));
                extra.hold(std::move(chunk), 0);
                extra.size = file_->pageSize();
                s.pages_.push_back(std::move(extra));
                target = &s.pages_.back();
            }
            at = std::size_t(target - s.pages_.data());
            const DataPage targetPage(target->view(), f);
            if (!targetPage.isData())
                throw FormatError{"moved row points to a page that holds no rows"};
            rs = targetPage.slot(to.row);
            s.pages_[slotIndex].movedRows = true;
        }
        const auto& holder = s.pages_[at];
        const ByteView moved = DataPage(holder.view(), f).rowBytes(rs);
        s.decoder_->validate(moved);
        if (!only || only->matches(moved, s))
            place({std::uint32_t(at), rs.start, rs.end});
    });
    s.pages_[slotIndex].rowCount = std::uint32_t(emitted);
}

void TableReader::locateAll(JetTableSnapshot& s) const {
    const JetFormat& f = file_->format();
    const std::size_t ps = f.pageSize;
    const std::size_t table = std::size_t(f.dataRowCountOffset) + 2;
    const std::size_t n = s.pages_.size();
    // Each page's rows get their place: one row per entry of its row table that is not deleted.
    std::vector<std::uint8_t> alone(n, 0); // moved rows, or a row table that does not fit
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        auto& slot = s.pages_[i];
        slot.firstRow = std::uint32_t(total);
        slot.rowCount = 0;
        slot.movedRows = false;
        const DataPage page(slot.view(), f);
        if (!page.isData() || page.owner() != tdefPage_)
            continue;
        const std::uint8_t* p = slot.data();
        const std::size_t count = loadU16(p + f.dataRowCountOffset);
        if (table + 2 * count > ps) {
            alone[i] = 1; // to fail where the page is located
            continue;
        }
        std::uint32_t live = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint16_t flags = loadU16(p + table + 2 * k) & ~kRowOffsetMask;
            if (flags & kRowDeleted)
                continue;
            if (flags & kRowOverflow)
                alone[i] = 1;
            ++live;
        }
        slot.rowCount = live;
        total += live;
    }
    s.rows_.resize(total);

    // Pages without moved rows only read their own bytes: a few threads locate them at once.
    const std::size_t workers = base::workersFor(n, 2048);
    base::runWorkers(workers, [&](std::size_t t) {
        for (std::size_t i = n * t / workers; i < n * (t + 1) / workers; ++i)
            if (!alone[i])
                locateRows(s, i, s.pages_[i].firstRow);
    });
    // Moved rows bring the pages they moved to into the snapshot: one page after the other.
    for (std::size_t i = 0; i < n; ++i)
        if (alone[i])
            locateRows(s, i, s.pages_[i].firstRow);
}

std::vector<PageRun> planRuns(const std::vector<std::uint32_t>& pages, std::uint32_t maxSpan) {
    std::vector<PageRun> runs;
    for (std::size_t i = 0; i < pages.size();) {
        std::size_t run = 1;
        std::size_t foreign = 0;
        while (i + run < pages.size() && pages[i + run] > pages[i + run - 1] &&
               pages[i + run] - pages[i] < maxSpan) {
            // A small table scattered among a big one's pages would read all of those: a run
            // takes a gap only while foreign pages stay a small part of it.
            const std::size_t gap = pages[i + run] - pages[i + run - 1] - 1;
            if (gap > kMaxGap || (foreign + gap) * 8 > run + 1)
                break;
            foreign += gap;
            ++run;
        }
        runs.push_back({i, run, pages[i], pages[i + run - 1] - pages[i] + 1});
        i += run;
    }
    return runs;
}

TableReader::Definition TableReader::takeDefinition(JetTableSnapshot& s) {
    const QByteArray chain = readTdefChain(*file_, tdefPage_);
    seen_.chain = chain;
    if (last_ && last_->tdef_->raw == chain) {
        s.tdef_ = last_->tdef_;
        s.decoder_ = last_->decoder_;
        return Definition::Same;
    }
    auto info = std::make_shared<TdefInfo>(parseTdef(chain, *file_, *text_, name_, tdefPage_));
    const bool sameLayout = last_ && last_->tdef_->def == info->def;
    s.decoder_ =
        sameLayout ? last_->decoder_ : std::make_shared<RowDecoder>(info->def, file_->format(), text_);
    s.tdef_ = std::move(info);
    return sameLayout ? Definition::SameLayout : Definition::Changed;
}

std::vector<std::uint32_t> TableReader::readUsageMap(const JetTableSnapshot& s) {
    seen_.usedPages = s.tdef_->usedPages;
    seen_.map = usageMapNow(s.tdef_->usedPages);
    return *seen_.map;
}

std::vector<std::uint32_t> TableReader::usageMapNow(std::uint32_t usedPages) const {
    // The map's own row lives on some data page; read it fresh like everything else.
    const RowPointer mapAt = RowPointer::decode(usedPages);
    const std::uint32_t pageCount = file_->pageCount();
    if (mapAt.page == 0 || mapAt.page >= pageCount)
        throw FormatError{"usage map pointer past the end of the file"};
    const QByteArray mapPage = file_->readPage(mapAt.page);
    const DataPage mapHolder(ByteView(mapPage), file_->format());
    if (!mapHolder.isData())
        throw FormatError{"usage map pointer to a page that holds no rows"};
    const RowSlot mapSlot = mapHolder.slot(mapAt.row);
    return usageMapPages(*file_, mapHolder.rowBytes(mapSlot), pageCount);
}

namespace {

constexpr int kSnapshotTries = 5;
// A writer held up in the middle of a page (by the scheduler, or its virtual processor by the
// host) leaves the page half written for as long as it waits, and two reads meanwhile agree
// on it: on a file being written, each page of a snapshot must be read as it holds it once
// more, this long at least after its reads began. A busy machine holds a thread up for a few
// scheduler slices (2 ms let one torn row through on a machine running three times as many
// threads as it has cores); a refresh of a file being written waits this much longer.
constexpr auto kLateRead = std::chrono::milliseconds(10);
constexpr std::uint32_t kLateReadRun = 32;
// A page found changed then is looked for in the version the snapshot holds a few times more.
constexpr int kLateReads = 20;
constexpr auto kLateReadPause = std::chrono::microseconds(50);
constexpr auto kSnapshotPause = std::chrono::milliseconds(2);

} // namespace

template <class Take> std::shared_ptr<const JetTableSnapshot> TableReader::steady(Take take) {
    for (int attempt = 1;; ++attempt) {
        seen_ = {};
        const FileStamp stamp = file_->stamp();
        const auto started = std::chrono::steady_clock::now();
        try {
            auto s = take();
            // A file that nothing wrote since before the snapshot was taken holds what it
            // read; on one being written, its pages are read once more a moment later.
            if (standsStill() && ((stamp.settled && file_->stamp().sameAs(stamp)) || pagesStand(*s, started)))
                return s;
        } catch (const FormatError&) {
            // Damage stays where it is; a structure that changed under the snapshot moves on.
            if (seen_.chain.isEmpty() || standsStill())
                throw;
        }
        if (attempt == kSnapshotTries)
            throw base::FileBusy(
                QStringLiteral("Die Tabelle „%1“ in der Datenbank „%2“ wird gerade geschrieben und "
                               "ließ sich nicht in einem Zustand lesen. Bitte noch einmal versuchen.")
                    .arg(base::forMessage(name_), base::forMessage(QDir::toNativeSeparators(file_->path()))));
        std::this_thread::sleep_for(kSnapshotPause * attempt);
    }
}

bool TableReader::pagesStand(const JetTableSnapshot& s, std::chrono::steady_clock::time_point since) const {
    const auto waited = std::chrono::steady_clock::now() - since;
    if (waited < kLateRead)
        std::this_thread::sleep_for(kLateRead - waited);
    const std::size_t ps = file_->pageSize();
    std::vector<std::pair<std::uint32_t, const std::uint8_t*>> pages;
    pages.reserve(s.pages_.size() + s.otherPages_.size());
    for (const auto& slot : s.pages_)
        pages.emplace_back(slot.number, slot.data());
    for (const auto& [number, bytes] : s.otherPages_)
        pages.emplace_back(number, reinterpret_cast<const std::uint8_t*>(bytes.constData()));
    std::sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::uint8_t> again(std::size_t(kLateReadRun) * ps);
    for (std::size_t i = 0; i < pages.size();) {
        const std::uint32_t from = pages[i].first;
        std::size_t j = i + 1;
        while (j < pages.size() && pages[j].first - from < kLateReadRun &&
               pages[j].first - pages[j - 1].first <= 4)
            ++j;
        const std::uint32_t span = pages[j - 1].first - from + 1;
        if (file_->readPagesAt(from, span, again.data()) != span)
            return false;
        for (std::size_t k = i; k < j; ++k)
            if (std::memcmp(again.data() + std::size_t(pages[k].first - from) * ps, pages[k].second, ps) !=
                    0 &&
                !seenAgain(pages[k].first, pages[k].second))
                return false;
        i = j;
    }
    return true;
}

bool TableReader::seenAgain(std::uint32_t number, const std::uint8_t* bytes) const {
    // A page that is written again and again comes back in its versions; a page read half
    // written never comes back once its writer went on.
    const std::size_t ps = file_->pageSize();
    std::vector<std::uint8_t> now(ps);
    for (int read = 0; read < kLateReads; ++read) {
        if (read > 0)
            std::this_thread::sleep_for(kLateReadPause);
        if (file_->readPagesAt(number, 1, now.data()) != 1)
            return false;
        if (std::memcmp(now.data(), bytes, ps) == 0)
            return true;
    }
    return false;
}

bool TableReader::standsStill() const {
    try {
        if (readTdefChain(*file_, tdefPage_) != seen_.chain)
            return false;
        return !seen_.map || usageMapNow(seen_.usedPages) == *seen_.map;
    } catch (const FormatError&) {
        return false; // it could be read a moment ago
    }
}

void TableReader::readLongValues(JetTableSnapshot& s) const {
    std::vector<int> columns;
    for (const ColumnDef& c : s.def().columns)
        if (c.type == ColumnType::Memo || c.type == ColumnType::Ole)
            columns.push_back(c.position);
    if (columns.empty())
        return;
    for (const JetTableSnapshot::RowRef& r : s.rows_)
        for (const int column : columns) {
            try {
                s.decoder_->value(s.bytesOf(r), column, s);
            } catch (const FormatError&) {
                // A damaged value: reading it later says so.
            }
        }
}

std::shared_ptr<const JetTableSnapshot> TableReader::snapshot() {
    const FileStamp stamp = file_->stamp();
    if (last_ && stamp.unchangedSince(lastStamp_))
        return last_;
    auto s = steady([this] { return takeSnapshot(); });
    lastStamp_ = stamp;
    return s;
}

std::shared_ptr<const JetTableSnapshot> TableReader::snapshotWhere(QStringView column,
                                                                   const base::Value& value, bool keep) {
    const FileStamp stamp = file_->stamp();
    const auto same = [&](const Kept& k) {
        return k.value == value && QStringView(k.columnName).compare(column, Qt::CaseInsensitive) == 0;
    };
    if (keep)
        for (const Kept& k : kept_)
            if (same(k) && stamp.unchangedSince(k.stamp))
                return k.snapshot;
    auto s = steady([&] { return takeSnapshotWhere(column, value, keep); });
    for (Kept& k : kept_)
        if (k.snapshot == s) {
            k.columnName = column.toString();
            k.value = value;
            k.stamp = stamp;
        }
    return s;
}

std::shared_ptr<const JetTableSnapshot> TableReader::takeSnapshot() {
    auto s = std::shared_ptr<JetTableSnapshot>(new JetTableSnapshot);
    s->file_ = file_;
    const Definition definition = takeDefinition(*s);
    s->mapPages_ = readUsageMap(*s);

    std::vector<bool> reused(s->mapPages_.size(), false);
    bool anyChange = definition != Definition::Same || !last_ || last_->mapPages_ != s->mapPages_;
    anyChange = readPages(*s, reused) || anyChange;
    // Pages outside the map that moved rows point to, and those that long values live on, are
    // part of the table's state as well.
    if (last_ && !anyChange && !otherPagesChanged())
        return last_;

    if (!last_ || definition == Definition::Changed)
        locateAll(*s);
    else
        takeRows(*s, reused);
    readLongValues(*s);
    last_ = s;
    return s;
}

bool TableReader::readPages(JetTableSnapshot& s, std::vector<bool>& reused) const {
    // Read the table's pages in runs, one read each: a run covers at most kReadRun pages of
    // the file and skips gaps of a few foreign pages, which are read along but belong to no
    // slot. Without an earlier snapshot a run goes straight into a buffer of its own;
    // otherwise into a scratch buffer, and only a run with a changed page is copied into a
    // buffer of its own, which then holds all its pages, so that a run never keeps more than
    // one buffer alive. An unchanged run keeps the earlier snapshot's buffers.
    const std::uint32_t ps = file_->format().pageSize;
    const std::vector<std::uint32_t>& pages = s.mapPages_;
    s.pages_.resize(pages.size());
    s.mapSlotCount_ = pages.size();
    std::vector<const JetTableSnapshot::PageSlot*> olds;
    std::vector<std::uint32_t> changed; // of one run
    std::size_t prev = 0;               // walks the previous snapshot's map pages alongside
    bool anyChange = false;
    std::vector<Run> runs;
    std::size_t longest = 0; // a run spans the foreign pages between its own as well
    for (const PageRun& r : planRuns(pages)) {
        runs.push_back({r, nullptr, 0});
        longest = std::max<std::size_t>(longest, r.span);
    }
    // As large as the longest run: a table of a few pages (the catalog, looked at before every
    // snapshot) must not clear two megabytes each time.
    std::vector<std::uint8_t> scratch(last_ ? longest * ps : 0);
    if (!last_)
        readRuns(*file_, pages, runs);
    for (Run& r : runs) {
        const std::size_t i = r.pages.index;
        const std::size_t run = r.pages.count;
        const std::uint32_t first = r.pages.first;
        const std::uint32_t span = r.pages.span;
        const std::size_t bytes = std::size_t(span) * ps;
        std::shared_ptr<PageChunk> chunk = std::move(r.chunk);
        std::uint8_t* data = chunk ? chunk->data() : scratch.data();
        if ((chunk ? r.read : file_->readPages(first, span, data)) != span)
            throw FormatError{"table page past the end of the file"};
        bool runSame = bool(last_);
        olds.assign(run, nullptr);
        changed.clear();
        for (std::size_t k = 0; k < run; ++k) {
            const std::uint32_t number = pages[i + k];
            const std::uint8_t* bytesNow = data + std::size_t(number - first) * ps;
            if (last_) {
                while (prev < last_->mapSlotCount_ && last_->pages_[prev].number < number)
                    ++prev;
                const auto* old = prev < last_->mapSlotCount_ ? &last_->pages_[prev] : nullptr;
                if (old && old->number == number && old->size == ps &&
                    std::memcmp(old->data(), bytesNow, ps) == 0) {
                    olds[k] = old;
                    reused[i + k] = true;
                    continue;
                }
            }
            runSame = false;
            changed.push_back(number);
        }
        // A page that equals the previous snapshot's was agreed on then; the others need a
        // second read that agrees with the first.
        if (!chunk && !changed.empty())
            file_->confirmPages(first, span, data, changed);
        if (!runSame && !chunk) {
            chunk = PageChunk::allocate(bytes);
            std::memcpy(chunk->data(), data, bytes);
        }
        for (std::size_t k = 0; k < run; ++k) {
            auto& slot = s.pages_[i + k];
            slot.number = pages[i + k];
            slot.size = ps;
            if (runSame) {
                slot.hold(olds[k]->chunk, olds[k]->offset);
            } else {
                slot.hold(chunk, std::uint32_t(std::size_t(slot.number - first) * ps));
            }
        }
        anyChange = anyChange || !runSame;
    }
    return anyChange;
}

bool TableReader::otherPagesChanged() const {
    for (const auto& [number, bytes] : last_->otherPages_)
        if (file_->readPage(number) != bytes)
            return true;
    for (std::size_t e = last_->mapSlotCount_; e < last_->pages_.size(); ++e) {
        const auto& old = last_->pages_[e];
        const QByteArray now = file_->readPage(old.number);
        if (std::size_t(now.size()) != old.size || std::memcmp(now.constData(), old.data(), old.size) != 0)
            return true;
    }
    return false;
}

void TableReader::takeRows(JetTableSnapshot& s, const std::vector<bool>& reused) const {
    // The previous snapshot's row count is a good guess.
    s.rows_.reserve(last_->rows_.size() + 256);
    std::size_t prev = 0;
    for (std::size_t i = 0; i < s.mapPages_.size(); ++i) {
        auto& slot = s.pages_[i];
        if (reused[i]) {
            while (prev + 1 < last_->mapSlotCount_ && last_->pages_[prev].number < slot.number)
                ++prev;
            const auto& old = last_->pages_[prev];
            // Rows moved to another page may have changed there: locate those pages anew.
            if (!old.movedRows) {
                slot.firstRow = std::uint32_t(s.rows_.size());
                slot.rowCount = old.rowCount;
                for (std::uint32_t r = 0; r < old.rowCount; ++r) {
                    auto ref = last_->rows_[old.firstRow + r];
                    ref.slot = std::uint32_t(i);
                    s.rows_.push_back(ref);
                }
                continue;
            }
        }
        locateRows(s, i, kAppend);
    }
}

} // namespace korax::jet
