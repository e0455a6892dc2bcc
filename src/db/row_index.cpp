#include "db/row_index.h"

#include "db/db_error.h"

#include <limits>

namespace korax::db {

struct RowIndex::Node {
    bool allRows = false; // the root stands for every row without listing them
    Rows rows;
    std::vector<std::pair<int, std::unique_ptr<Partition>>> partitions;
};

struct RowIndex::Partition {
    std::unordered_map<EqualityKey, Node, EqualityKeyHash> parts;
};

RowIndex::RowIndex() : root_(std::make_unique<Node>()) {
    root_->allRows = true;
}
RowIndex::~RowIndex() = default;

namespace {

template <typename Visit>
void forEachRow(const TableData& data, bool allRows, const RowIndex::Rows& rows, Visit visit) {
    if (allRows) {
        const qsizetype n = data.rowCount();
        for (qsizetype r = 0; r < n; ++r)
            visit(RowIndex::RowId(r));
    } else {
        for (RowIndex::RowId r : rows)
            visit(r);
    }
}

} // namespace

const RowIndex::Rows& RowIndex::lookup(const TableData& data, const std::vector<Step>& path) {
    static const Rows none;
    if (data.rowCount() > qsizetype(std::numeric_limits<RowId>::max()))
        throw DbError(QStringLiteral("Tabelle „%1“ hat zu viele Zeilen").arg(data.def().name));
    Node* node = root_.get();
    for (const Step& step : path) {
        Partition* partition = nullptr;
        for (auto& [column, p] : node->partitions)
            if (column == step.column)
                partition = p.get();
        if (!partition) {
            auto built = std::make_unique<Partition>();
            const Domain domain = domainOf(data.def().columns[step.column].type);
            forEachRow(data, node->allRows, node->rows, [&](RowId r) {
                if (data.isNull(r, step.column))
                    return;
                if (auto key = equalityKey(domain, data.value(r, step.column)))
                    built->parts[std::move(*key)].rows.push_back(r);
            });
            partition = built.get();
            node->partitions.emplace_back(step.column, std::move(built));
        }
        const auto it = partition->parts.find(step.key);
        if (it == partition->parts.end())
            return none;
        node = &it->second;
    }
    return node->rows;
}

std::shared_ptr<RowIndex> RowIndexCache::indexFor(const std::shared_ptr<const TableData>& data) {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();)
        it = it->second.owner.expired() ? entries_.erase(it) : std::next(it);
    Entry& entry = entries_[data.get()];
    // The same address with another owner is a new snapshot in the memory of a dead one.
    const bool sameSnapshot =
        entry.index && !entry.owner.owner_before(data) && !data.owner_before(entry.owner);
    if (!sameSnapshot) {
        entry.owner = data;
        entry.index = std::make_shared<RowIndex>();
    }
    return entry.index;
}

std::size_t RowIndexCache::size() {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& [_, e] : entries_)
        n += e.owner.expired() ? 0 : 1;
    return n;
}

} // namespace korax::db
