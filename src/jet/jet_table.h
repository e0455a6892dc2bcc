#pragma once

#include "base/value.h"
#include "base/value_compare.h"
#include "jet/byte_view.h"
#include "jet/jet_file.h"
#include "jet/page_chunk.h"
#include "jet/page_digest.h"
#include "jet/page_source.h"
#include "jet/row_decoder.h"
#include "jet/table_data.h"
#include "jet/table_def_reader.h"

#include <QByteArray>
#include <QStringView>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korax::jet {

class RowMatch;
class TextCodec;

// One table's rows as its pages stood when the snapshot was taken. It keeps the pages'
// bytes (shared with earlier snapshots where a page did not change) and, per row, where its
// bytes lie; values are decoded only when asked for.
class JetTableSnapshot final : public TableData, public PageSource {
public:
    const TableDef& def() const override { return tdef_->def; }
    qsizetype rowCount() const override { return qsizetype(rows_.size()); }
    base::Value value(qsizetype row, int column) const override;
    bool isNull(qsizetype row, int column) const override {
        if (row < 0 || row >= rowCount())
            return true;
        const ByteView bytes = bytesOf(rows_[std::size_t(row)]);
        ByteView fixed;
        switch (decoder_->validatedFixed(bytes, column, fixed)) {
        case RowDecoder::Quick::Bytes:
            return false;
        case RowDecoder::Quick::Null:
            return true;
        case RowDecoder::Quick::Decode:
            break;
        }
        return decoder_->isNull(bytes, column);
    }

    // Cheap accessors for hot loops: no allocation, no exception.
    // The bytes of a fixed-length column (empty when Null or when the column is variable).
    ByteView fixedBytes(qsizetype row, int column) const noexcept;
    // A fixed numeric column (yes/no as -1/0, whole numbers, currency, single, double,
    // date/time as OLE days) as a double; false when Null or not such a column.
    // Every row of a snapshot passed the decoder's validation when its page was located, so
    // these read fixed columns through its validated fast path.
    bool number(qsizetype row, int column, double& out) const noexcept override {
        if (row < 0 || row >= rowCount())
            return false;
        return decoder_->validatedNumber(bytesOf(rows_[std::size_t(row)]), column, out);
    }
    void numbers(qsizetype row, const int* columns, int n, double* out,
                 bool* isNumber) const noexcept override {
        if (row < 0 || row >= rowCount()) {
            std::fill(isNumber, isNumber + n, false);
            return;
        }
        const ByteView bytes = bytesOf(rows_[std::size_t(row)]);
        for (int i = 0; i < n; ++i)
            isNumber[i] = decoder_->validatedNumber(bytes, columns[i], out[i]);
    }
    // Fixed columns, inline text and yes/no; not memo or OLE values, which live elsewhere.
    bool storedForm(qsizetype row, int column, ByteView& out) const noexcept override {
        if (row < 0 || row >= rowCount())
            return false;
        const ByteView bytes = bytesOf(rows_[std::size_t(row)]);
        switch (decoder_->validatedFixed(bytes, column, out)) {
        case RowDecoder::Quick::Bytes:
            return true;
        case RowDecoder::Quick::Null:
            return false;
        case RowDecoder::Quick::Decode:
            break;
        }
        return decoder_->storedForm(bytes, column, out);
    }
    // The same truncated to a whole number; `ifNull` when Null, not numeric or out of range.
    std::int32_t int32(qsizetype row, int column, std::int32_t ifNull = 0) const noexcept;
    ByteView rowBytes(qsizetype row) const noexcept;

    // Where a row's bytes lie in the file: for writing a value back in place.
    struct RowLocation {
        std::uint32_t page = 0;
        std::uint16_t start = 0;
        std::uint16_t end = 0;
    };
    RowLocation rowLocation(qsizetype row) const noexcept;

    // PageSource: the table's pages first; any other page is read from the file once.
    ByteView page(std::uint32_t number) const override;

    std::uint32_t pageCount() const noexcept { return std::uint32_t(pages_.size()); }

    bool allRowsEqual(int column, const base::EqualityKey& key) const noexcept override {
        return narrowedBy_ && narrowedBy_->first == column && narrowedBy_->second == key;
    }
    // The definition, the usage map and every page the rows lie on; none for a snapshot of
    // some rows only, or of a table with memo or OLE columns, whose values lie on pages that
    // a value is read from when asked for.
    std::optional<PageDigest> storedDigest() const override;

private:
    friend class TableReader;
    struct PageSlot {
        std::uint32_t number = 0;
        std::shared_ptr<const PageChunk> chunk; // one read's pages, shared with later snapshots
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        std::uint32_t firstRow = 0;
        std::uint32_t rowCount = 0;
        bool movedRows = false;              // some row of this page lives on another page
        const std::uint8_t* bytes = nullptr; // the page within its chunk: one load for a row

        void hold(std::shared_ptr<const PageChunk> from, std::uint32_t at) noexcept {
            chunk = std::move(from);
            offset = at;
            bytes = chunk->data() + at;
        }
        const std::uint8_t* data() const noexcept { return bytes; }
        ByteView view() const noexcept { return ByteView(data(), size); }
    };
    struct RowRef {
        std::uint32_t slot;
        std::uint16_t start;
        std::uint16_t end;
    };

    ByteView bytesOf(const RowRef& r) const noexcept {
        return ByteView(pages_[r.slot].data() + r.start, std::size_t(r.end - r.start));
    }
    const PageSlot* findPage(std::uint32_t number) const noexcept;

    std::shared_ptr<const JetFile> file_;
    std::shared_ptr<const TdefInfo> tdef_;
    std::shared_ptr<const RowDecoder> decoder_;
    std::vector<std::uint32_t> mapPages_; // the usage map as read
    std::vector<PageSlot> pages_;         // map pages first (ascending), then moved-row targets
    std::size_t mapSlotCount_ = 0;
    std::vector<RowRef> rows_;
    std::optional<std::pair<int, base::EqualityKey>> narrowedBy_; // read for the rows of this value only
    mutable std::map<std::uint32_t, QByteArray> otherPages_;
};

// One read of a table's pages: `count` pages of its usage map from map index `index` on,
// lying within the `span` file pages from `first`. Access interleaves the pages of tables that
// grow together (laps and stints): a run spans the few foreign pages between two of the
// table's pages rather than stopping at each, as long as they stay a small part of it.
struct PageRun {
    std::size_t index;
    std::size_t count;
    std::uint32_t first;
    std::uint32_t span;
};
constexpr std::uint32_t kReadRun = 512; // file pages per read: 2 MB on Jet 4
constexpr std::uint32_t kMaxGap = 16;
// The runs of a usage map's pages, each spanning fewer than `maxSpan` file pages.
std::vector<PageRun> planRuns(const std::vector<std::uint32_t>& mapPages, std::uint32_t maxSpan = kReadRun);

// Takes snapshots of one table, reusing what an earlier snapshot decoded from pages whose
// bytes did not change.
class TableReader {
public:
    TableReader(std::shared_ptr<const JetFile> file, std::shared_ptr<const TextCodec> text, QString name,
                std::uint32_t tdefPage);

    // Throws FormatError when the table's structure is damaged. Returns the previous snapshot
    // itself when none of the table's pages changed.
    std::shared_ptr<const JetTableSnapshot> snapshot();

    // Only the rows whose `column` equals `value` as a query's equality filter compares them,
    // in stored order, with only the pages that hold them: for a command that reads a race's
    // laps once, the rest of the table passes through one reused buffer and is gone. Neither
    // uses nor replaces the snapshot that snapshot() compares the next one with. A column the
    // table does not have gives a snapshot without rows, on which a query names the column.
    //
    // With `keep`, for a reader that stays open, the snapshot is remembered together with a
    // digest of every page of the table (not the page): the next snapshot of the same rows
    // decodes only pages whose digest changed, comes back as the same object when none did,
    // and reads nothing at all while the file's stamp shows it unchanged.
    std::shared_ptr<const JetTableSnapshot> snapshotWhere(QStringView column, const base::Value& value,
                                                          bool keep = false);

private:
    // One snapshot shows one moment of the table: after it is taken, its definition and usage
    // map are read again, and where either changed meanwhile (or the snapshot failed on a
    // structure that changed under it) it is taken again, a few times before FileBusy.
    template <class Take> std::shared_ptr<const JetTableSnapshot> steady(Take take);
    std::shared_ptr<const JetTableSnapshot> takeSnapshot();
    // Its stages: the table's pages read into the snapshot's slots, run by run, those equal to
    // the last snapshot's keeping its buffers (reused marks them; false when every run is
    // unchanged); whether a page outside the map that the last snapshot holds changed; and
    // the rows of the reused pages taken over, the others located.
    bool readPages(JetTableSnapshot& s, std::vector<bool>& reused) const;
    bool otherPagesChanged() const;
    void takeRows(JetTableSnapshot& s, const std::vector<bool>& reused) const;
    std::shared_ptr<const JetTableSnapshot> takeSnapshotWhere(QStringView column, const base::Value& value,
                                                              bool keep);
    // Its stages: one worker's stretch of the table's runs, one page of a run, and the snapshot
    // put together from what the workers kept.
    struct WhereScan;
    void scanStretch(WhereScan& scan, std::size_t worker) const;
    void scanPage(WhereScan& scan, std::size_t worker, std::uint32_t number, const std::uint8_t* page,
                  bool agreed) const;
    void assemble(WhereScan& scan) const;
    // Whether the definition and usage map that the last attempt read are still the file's.
    bool standsStill() const;
    // Whether every page the snapshot holds reads as it did, a moment after `since`.
    bool pagesStand(const JetTableSnapshot& s, std::chrono::steady_clock::time_point since) const;
    bool seenAgain(std::uint32_t number, const std::uint8_t* bytes) const;

    // The definition as the file holds it now, the last snapshot's own when unchanged. An
    // insert changes the definition's row count alone: the rows are laid out as before, and
    // pages located under the earlier definition hold the same rows under this one.
    enum class Definition { Same, SameLayout, Changed };
    Definition takeDefinition(JetTableSnapshot& s);
    std::vector<std::uint32_t> readUsageMap(const JetTableSnapshot& s);
    std::vector<std::uint32_t> usageMapNow(std::uint32_t usedPages) const;
    // The pages that the snapshot's memo and OLE values live on, read with it.
    void readLongValues(JetTableSnapshot& s) const;

    // Finds the rows of one page: appended to the snapshot's rows, or written from `position`
    // on into the place that locateAll() counted for them.
    static constexpr std::size_t kAppend = std::size_t(-1);
    // With `only`, just the rows it matches (appended).
    void locateRows(JetTableSnapshot& s, std::size_t slot, std::size_t position,
                    RowMatch* only = nullptr) const;
    // Every page of a snapshot that shares nothing with the previous one; the pages without
    // moved rows by a few threads at once.
    void locateAll(JetTableSnapshot& s) const;

    std::shared_ptr<const JetFile> file_;
    std::shared_ptr<const TextCodec> text_;
    QString name_;
    std::uint32_t tdefPage_;
    std::shared_ptr<const JetTableSnapshot> last_;
    FileStamp lastStamp_; // taken before last_ was read

    // What a scan saw of the table: a digest of each page of its usage map.
    struct PageDigests {
        std::vector<std::uint32_t> map;
        std::vector<PageDigest> digests;
        const PageDigest* find(std::uint32_t page) const noexcept;
    };
    // The last few snapshots of rows asked for by a value, and what their scan saw.
    struct Kept {
        QString columnName;
        base::Value value;
        int column = -1;
        base::EqualityKey key;
        std::shared_ptr<const JetTableSnapshot> snapshot;
        std::shared_ptr<const PageDigests> seen;
        FileStamp stamp; // taken before it was read
    };
    static constexpr std::size_t kKeptFilters = 4;
    std::vector<Kept> kept_;
    // The latest scan's digests, whatever it asked for: a page that still has its digest was
    // agreed on then and needs no second read.
    std::shared_ptr<const PageDigests> lastSeen_;

    // What the current attempt read of the definition and the usage map.
    struct Seen {
        QByteArray chain;
        std::uint32_t usedPages = 0;
        std::optional<std::vector<std::uint32_t>> map;
    } seen_;
};

} // namespace korax::jet
