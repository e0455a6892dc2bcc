#pragma once

#include "base/value_compare.h"
#include "jet/table_data.h"

#include <QByteArray>
#include <QHash>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korax::db {

// Hash indexes over one snapshot, built lazily by the equality filters that queries use.
// They form a tree: the rows of the whole table partitioned by the first filtered column,
// each part partitioned by the next column only when a query reaches it, and so on. A stint
// lookup (race, run, lane, heat) therefore partitions the whole lap table by race once, and
// then only the laps of that race by run, the laps of that run by lane, and so on: a report
// touches the rows of its own race, and every later lookup is a handful of hash probes.
class RowIndex {
public:
    using RowId = std::uint32_t;
    using Rows = std::vector<RowId>;

    struct Step {
        int column = 0;        // index into def().columns
        base::EqualityKey key; // as equalityKey() gives it for that column's domain
    };

    // The rows, ascending, whose columns equal every key of the path (in that order, which is
    // also the order of the partitions built). The reference stays valid until the index
    // dies; hold lock() while calling and reading it.
    const Rows& lookup(const jet::TableData& data, const std::vector<Step>& path);

    std::mutex& mutex() noexcept { return mutex_; }

    // Whole results on this snapshot by the query's resolved form: the snapshot never changes,
    // so a query repeated on an unchanged table (the window's next click on a race) is one
    // look-up. Bounded: a report's thousands of distinct stint queries do not pile up.
    struct Remembered {
        std::vector<qsizetype> rows;
        std::optional<qint64> count;
    };
    std::optional<Remembered> remembered(const QByteArray& query);
    void remember(const QByteArray& query, const Remembered& result);

    // A number column's values for every row, read once and then scanned as an array: the
    // filters and orderings of a race's laps pass over the same columns query after query.
    struct NumberColumn {
        enum Kind : std::uint8_t { Null, Number, Other }; // Other: no fixed number (decode it)
        std::vector<double> values;
        std::vector<Kind> kinds;
    };
    // Null for a table above a million rows: 9 bytes a row and column are not spent on a
    // season's lap table read whole, whose queries look at one race's rows.
    const NumberColumn* numberColumn(const jet::TableData& data, int column);

    RowIndex();
    ~RowIndex();

private:
    struct Node;
    struct Partition;

    std::mutex mutex_;
    std::unique_ptr<Node> root_;
    std::mutex columnsMutex_;
    std::vector<std::pair<int, std::unique_ptr<NumberColumn>>> columns_;
    std::mutex memoMutex_;
    QHash<QByteArray, Remembered> memo_;
    std::size_t memoRows_ = 0;
};

// The indexes of every snapshot still alive, found again by the snapshot object: a snapshot
// that the reader hands out again for unchanged pages finds the indexes of earlier queries;
// a replaced snapshot's indexes go with it.
class RowIndexCache {
public:
    std::shared_ptr<RowIndex> indexFor(const std::shared_ptr<const jet::TableData>& data);
    // Snapshots with live indexes (for tests).
    std::size_t size();

private:
    struct Entry {
        std::weak_ptr<const jet::TableData> owner;
        std::shared_ptr<RowIndex> index;
    };
    std::mutex mutex_;
    std::unordered_map<const jet::TableData*, Entry> entries_;
};

} // namespace korax::db
