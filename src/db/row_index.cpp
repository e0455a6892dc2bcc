#include "db/row_index.h"

#include "db/db_error.h"
#include "db/jet_table.h"

#include <algorithm>
#include <limits>
#include <string_view>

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

template <typename Table, typename Visit>
void forEachRow(const Table& data, bool allRows, const RowIndex::Rows& rows, Visit visit) {
    if (allRows) {
        const qsizetype n = data.rowCount();
        for (qsizetype r = 0; r < n; ++r)
            visit(RowIndex::RowId(r));
    } else {
        for (RowIndex::RowId r : rows)
            visit(r);
    }
}

// Rows of one key mostly follow each other; most keys are four or eight bytes.
inline bool sameForm(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size())
        return false;
    switch (a.size()) {
    case 4:
        return loadU32(reinterpret_cast<const std::uint8_t*>(a.data())) ==
               loadU32(reinterpret_cast<const std::uint8_t*>(b.data()));
    case 8:
        return loadU64(reinterpret_cast<const std::uint8_t*>(a.data())) ==
               loadU64(reinterpret_cast<const std::uint8_t*>(b.data()));
    default:
        return a == b;
    }
}

// Splits the rows by the column's equality key. Partitioning the lap table by race looks at
// two million rows that hold a few hundred distinct values, so the rows are grouped by the
// stored bytes of the value first (consecutive rows mostly share them) and each group's value
// is decoded once. Rows whose value has no stored form are decoded one by one.
template <typename Table, typename Parts>
void partitionRows(const Table& data, int column, Domain domain, bool allRows, const RowIndex::Rows& rows,
                   Parts& parts) {
    using RowId = RowIndex::RowId;
    struct Group {
        RowId first;
        RowIndex::Rows rows;
    };
    std::vector<Group> groups;
    std::unordered_map<std::string_view, std::size_t> byForm;
    std::string_view lastForm;
    std::size_t lastGroup = 0;
    bool mixed = false; // some part is fed by several groups: its rows need sorting
    const auto decodeOne = [&](RowId r) {
        if (data.isNull(r, column))
            return;
        if (auto key = equalityKey(domain, data.value(r, column))) {
            auto& part = parts[std::move(*key)].rows;
            mixed = mixed || (!part.empty() && part.back() > r);
            part.push_back(r);
        }
    };
    forEachRow(data, allRows, rows, [&](RowId r) {
        ByteView form;
        if (!data.storedForm(r, column, form)) {
            decodeOne(r);
            return;
        }
        const std::string_view sv(reinterpret_cast<const char*>(form.data()), form.size());
        if (groups.empty() || !sameForm(sv, lastForm)) {
            const auto [it, added] = byForm.try_emplace(sv, groups.size());
            if (added)
                groups.push_back({r, {}});
            lastForm = sv;
            lastGroup = it->second;
        }
        groups[lastGroup].rows.push_back(r);
    });
    for (Group& g : groups) {
        auto key = equalityKey(domain, data.value(g.first, column));
        if (!key)
            continue;
        auto& part = parts[std::move(*key)].rows;
        if (part.empty()) {
            part = std::move(g.rows);
        } else {
            mixed = true;
            part.insert(part.end(), g.rows.begin(), g.rows.end());
        }
    }
    if (mixed)
        for (auto& [key, node] : parts)
            if (!std::is_sorted(node.rows.begin(), node.rows.end()))
                std::sort(node.rows.begin(), node.rows.end());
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
            // The Jet snapshot's accessors inline into the loop over every row.
            if (const auto* jet = dynamic_cast<const JetTableSnapshot*>(&data))
                partitionRows(*jet, step.column, domain, node->allRows, node->rows, built->parts);
            else
                partitionRows(data, step.column, domain, node->allRows, node->rows, built->parts);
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
