#include "db/row_index.h"

#include "base/db_error.h"
#include "base/worker_count.h"
#include "jet/column_domain.h"
#include "jet/jet_table.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <string_view>
#include <thread>
#include <type_traits>

namespace korax::db {

struct RowIndex::Node {
    bool allRows = false; // the root stands for every row without listing them
    Rows rows;
    std::vector<std::pair<int, std::unique_ptr<Partition>>> partitions;
};

struct RowIndex::Partition {
    std::unordered_map<base::EqualityKey, Node, base::EqualityKeyHash> parts;
};

RowIndex::RowIndex() : root_(std::make_unique<Node>()) {
    root_->allRows = true;
}
RowIndex::~RowIndex() = default;

namespace {

// Rows of one key mostly follow each other; most keys are four or eight bytes.
inline bool sameForm(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size())
        return false;
    switch (a.size()) {
    case 4:
        return jet::loadU32(reinterpret_cast<const std::uint8_t*>(a.data())) ==
               jet::loadU32(reinterpret_cast<const std::uint8_t*>(b.data()));
    case 8:
        return jet::loadU64(reinterpret_cast<const std::uint8_t*>(a.data())) ==
               jet::loadU64(reinterpret_cast<const std::uint8_t*>(b.data()));
    default:
        return a == b;
    }
}

// The rows of one stretch of the list, grouped by the stored bytes of the column's value.
struct FormScan {
    struct Group {
        std::string_view form;
        RowIndex::Rows rows;
    };
    std::vector<Group> groups;
    std::unordered_map<std::string_view, std::size_t> byForm;
    RowIndex::Rows undecided; // rows whose value has no stored form

    std::size_t groupOf(std::string_view form) {
        const auto [it, added] = byForm.try_emplace(form, groups.size());
        if (added)
            groups.push_back({form, {}});
        return it->second;
    }
};

template <typename Table>
void scanForms(const Table& data, int column, bool allRows, const RowIndex::Rows& rows, std::size_t begin,
               std::size_t end, FormScan& out) {
    std::string_view lastForm;
    std::size_t lastGroup = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const RowIndex::RowId r = allRows ? RowIndex::RowId(i) : rows[i];
        jet::ByteView form;
        if (!data.storedForm(r, column, form)) {
            out.undecided.push_back(r);
            continue;
        }
        const std::string_view sv(reinterpret_cast<const char*>(form.data()), form.size());
        if (out.groups.empty() || !sameForm(sv, lastForm)) {
            lastGroup = out.groupOf(sv);
            lastForm = sv;
        }
        out.groups[lastGroup].rows.push_back(r);
    }
}

// Splits the rows by the column's equality key. Partitioning the lap table by race looks at
// two million rows that hold a few hundred distinct values, so the rows are grouped by the
// stored bytes of the value first (consecutive rows mostly share them) and each group's value
// is decoded once; rows whose value has no stored form are decoded one by one. On a Jet
// snapshot, whose accessors only read its immutable pages, a large list is scanned in a few
// stretches at once.
template <typename Table, typename Parts>
void partitionRows(const Table& data, int column, base::Domain domain, bool allRows,
                   const RowIndex::Rows& rows, Parts& parts) {
    const std::size_t n = allRows ? std::size_t(data.rowCount()) : rows.size();
    std::size_t stretches = 1;
    if constexpr (std::is_same_v<Table, jet::JetTableSnapshot>) {
        stretches = base::workersFor(n, 256 * 1024);
    }
    std::vector<FormScan> scans(stretches);
    if (stretches == 1) {
        scanForms(data, column, allRows, rows, 0, n, scans[0]);
    } else {
        base::runWorkers(stretches, [&](std::size_t t) {
            scanForms(data, column, allRows, rows, n * t / stretches, n * (t + 1) / stretches, scans[t]);
        });
    }
    // The stretches in order, so that every group's rows stay ascending.
    FormScan& all = scans[0];
    for (std::size_t t = 1; t < stretches; ++t) {
        for (FormScan::Group& g : scans[t].groups) {
            auto& into = all.groups[all.groupOf(g.form)].rows;
            if (into.empty())
                into = std::move(g.rows);
            else
                into.insert(into.end(), g.rows.begin(), g.rows.end());
        }
        all.undecided.insert(all.undecided.end(), scans[t].undecided.begin(), scans[t].undecided.end());
    }

    bool mixed = false; // some part is fed from several sources: its rows need sorting
    const auto feed = [&](auto&& key, RowIndex::Rows&& from) {
        auto& part = parts[std::move(key)].rows;
        if (part.empty()) {
            part = std::move(from);
        } else {
            mixed = true;
            part.insert(part.end(), from.begin(), from.end());
        }
    };
    for (FormScan::Group& g : all.groups)
        if (auto key = base::equalityKey(domain, data.value(g.rows.front(), column)))
            feed(std::move(*key), std::move(g.rows));
    for (const RowIndex::RowId r : all.undecided) {
        if (data.isNull(r, column))
            continue;
        if (auto key = base::equalityKey(domain, data.value(r, column))) {
            auto& part = parts[std::move(*key)].rows;
            mixed = mixed || (!part.empty() && part.back() > r);
            part.push_back(r);
        }
    }
    if (mixed)
        for (auto& [key, node] : parts)
            if (!std::is_sorted(node.rows.begin(), node.rows.end()))
                std::sort(node.rows.begin(), node.rows.end());
}

} // namespace

const RowIndex::Rows& RowIndex::lookup(const jet::TableData& data, const std::vector<Step>& path) {
    static const Rows none;
    if (data.rowCount() > qsizetype(std::numeric_limits<RowId>::max()))
        throw base::DbError(QStringLiteral("Tabelle „%1“ hat zu viele Zeilen").arg(data.def().name));
    Node* node = root_.get();
    for (const Step& step : path) {
        if (node->allRows && data.allRowsEqual(step.column, step.key))
            continue; // every row of the table holds the key
        Partition* partition = nullptr;
        for (auto& [column, p] : node->partitions)
            if (column == step.column)
                partition = p.get();
        if (!partition) {
            auto built = std::make_unique<Partition>();
            const base::Domain domain = jet::domainOf(data.def().columns[step.column].type);
            // The Jet snapshot's accessors inline into the loop over every row.
            if (const auto* jet = dynamic_cast<const jet::JetTableSnapshot*>(&data))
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
    if (node->allRows && node->rows.empty()) {
        // Every step held for every row: the rows listed once.
        node->rows.resize(std::size_t(data.rowCount()));
        std::iota(node->rows.begin(), node->rows.end(), RowId(0));
    }
    return node->rows;
}

const RowIndex::NumberColumn* RowIndex::numberColumn(const jet::TableData& data, int column) {
    constexpr qsizetype kMaxRows = qsizetype(1) << 20;
    const qsizetype n = data.rowCount();
    if (n > kMaxRows || column < 0 || column >= data.def().columns.size())
        return nullptr;
    const std::lock_guard lock(columnsMutex_);
    for (const auto& [c, numbers] : columns_)
        if (c == column)
            return numbers.get();
    auto numbers = std::make_unique<NumberColumn>();
    numbers->values.resize(std::size_t(n));
    numbers->kinds.resize(std::size_t(n));
    for (qsizetype row = 0; row < n; ++row) {
        double d = 0;
        if (data.number(row, column, d)) {
            numbers->values[std::size_t(row)] = d;
            numbers->kinds[std::size_t(row)] = NumberColumn::Number;
        } else {
            numbers->kinds[std::size_t(row)] =
                data.isNull(row, column) ? NumberColumn::Null : NumberColumn::Other;
        }
    }
    columns_.emplace_back(column, std::move(numbers));
    return columns_.back().second.get();
}

std::optional<RowIndex::Remembered> RowIndex::remembered(const QByteArray& query) {
    const std::lock_guard lock(memoMutex_);
    const auto it = memo_.constFind(query);
    if (it == memo_.constEnd())
        return std::nullopt;
    return *it;
}

void RowIndex::remember(const QByteArray& query, const Remembered& result) {
    // Enough for every stint query of a 24-hour race (a report asks each several times), and
    // bounded by the rows held as well: a few whole-race results weigh more than that.
    constexpr qsizetype kMaxRemembered = 4096;
    constexpr std::size_t kMaxRememberedRows = std::size_t(1) << 20;
    if (result.rows.size() > kMaxRememberedRows / 4)
        return; // read again rather than copied each time
    const std::lock_guard lock(memoMutex_);
    if (memo_.size() >= kMaxRemembered || memoRows_ + result.rows.size() > kMaxRememberedRows) {
        memo_.clear();
        memoRows_ = 0;
    }
    memo_.insert(query, result);
    memoRows_ += result.rows.size();
}

std::shared_ptr<RowIndex> RowIndexCache::indexFor(const std::shared_ptr<const jet::TableData>& data) {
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
