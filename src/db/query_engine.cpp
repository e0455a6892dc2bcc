#include "db/query_engine.h"

#include "base/value_compare.h"
#include "db/name_errors.h"
#include "jet/column_domain.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace korax::db {

namespace {

struct ResolvedQuery {
    std::vector<RowIndex::Step> equalities;
    struct Residual {
        int column;
        base::Domain domain;
        bool greater; // else: equals (the "is false" test)
        base::Operand operand;
    };
    std::vector<Residual> residuals;
    bool matchesNothing = false; // a bound value the column can never equal
    QVector<int> order;
    int countColumn = -1;  // -1 with a count: count rows
    int selectColumn = -1; // the one column of a single-column select
};

QString tableName(const Query& q, const jet::TableData& data) {
    return data.def().name.isEmpty() ? q.table : data.def().name;
}

int resolveColumn(const Query& q, const jet::TableData& data, const QString& name) {
    const int c = data.def().columnIndex(name);
    if (c < 0)
        throw columnNotFound(tableName(q, data), name);
    return c;
}

ResolvedQuery resolve(const Query& q, const jet::TableData& data) {
    ResolvedQuery r;
    const auto& columns = data.def().columns;
    for (const Filter& f : q.filters) {
        const int c = resolveColumn(q, data, f.column);
        const base::Domain domain = jet::domainOf(columns[c].type);
        switch (f.op) {
        case Filter::Op::Equal:
            if (auto key = base::equalityKey(domain, f.value))
                r.equalities.push_back({c, std::move(*key)});
            else
                r.matchesNothing = true;
            break;
        case Filter::Op::Greater:
            if (auto op = base::toOperand(domain, f.value))
                r.residuals.push_back({c, domain, true, std::move(*op)});
            else
                r.matchesNothing = true;
            break;
        case Filter::Op::IsFalse:
            // Yes/no columns hold -1 and 0; "false" is 0, and so it is for any other column.
            if (auto key = base::equalityKey(domain, base::Value::int32(0)))
                r.residuals.push_back({c, domain, false, std::move(*key)});
            else
                r.matchesNothing = true;
            break;
        }
    }
    for (const QString& name : q.orderBy)
        r.order.push_back(resolveColumn(q, data, name));
    if (q.select == Query::Select::Count && q.column != u"*")
        r.countColumn = resolveColumn(q, data, q.column);
    if (q.select == Query::Select::Column)
        r.selectColumn = resolveColumn(q, data, q.column);
    return r;
}

using NumberColumn = RowIndex::NumberColumn;

// The number columns that a query's residual filters or order read, where the index keeps
// them; none for a column of texts or bytes, whose values are no fixed numbers.
std::vector<const NumberColumn*> numberColumns(const jet::TableData& data, RowIndex* index,
                                               const QVector<int>& columns) {
    std::vector<const NumberColumn*> out(std::size_t(columns.size()), nullptr);
    const auto& defs = data.def().columns;
    if (index)
        for (qsizetype k = 0; k < columns.size(); ++k)
            if (const int c = columns[k];
                c >= 0 && c < defs.size() && jet::domainOf(defs[c].type) == base::Domain::Number)
                out[std::size_t(k)] = index->numberColumn(data, c);
    return out;
}

bool passes(const jet::TableData& data, qsizetype row, const ResolvedQuery::Residual& f,
            const NumberColumn* numbers) {
    // A fixed number column compares without a decoded value: NaN matches nothing here as it
    // has no operand there, and -0 equals 0 either way.
    if (f.domain == base::Domain::Number) {
        double d = 0;
        bool number = false;
        if (numbers) {
            const auto kind = numbers->kinds[std::size_t(row)];
            if (kind == NumberColumn::Null)
                return false;
            number = kind == NumberColumn::Number;
            d = numbers->values[std::size_t(row)];
        } else {
            number = data.number(row, f.column, d);
        }
        if (number) {
            const double bound = std::get<double>(f.operand);
            return f.greater ? d > bound : d == bound;
        }
    }
    if (data.isNull(row, f.column))
        return false;
    const base::Value v = data.value(row, f.column);
    if (f.greater) {
        const auto op = base::toOperand(f.domain, v);
        return op && base::greaterThan(*op, f.operand);
    }
    const auto key = base::equalityKey(f.domain, v);
    return key && *key == f.operand;
}

std::vector<qsizetype> matchingRows(const jet::TableData& data, const ResolvedQuery& r, RowIndex* index) {
    std::vector<qsizetype> rows;
    if (r.matchesNothing)
        return rows;
    QVector<int> residualColumns;
    for (const auto& f : r.residuals)
        residualColumns.push_back(f.column);
    const std::vector<const NumberColumn*> numbers = numberColumns(data, index, residualColumns);
    const auto keep = [&](qsizetype row) {
        for (std::size_t k = 0; k < r.residuals.size(); ++k)
            if (!passes(data, row, r.residuals[k], numbers[k]))
                return;
        rows.push_back(row);
    };
    if (r.equalities.empty()) {
        const qsizetype n = data.rowCount();
        rows.reserve(r.residuals.empty() ? size_t(n) : 0);
        for (qsizetype row = 0; row < n; ++row)
            keep(row);
        return rows;
    }
    std::lock_guard lock(index->mutex());
    const RowIndex::Rows& candidates = index->lookup(data, r.equalities);
    if (r.residuals.empty())
        rows.reserve(candidates.size());
    for (RowIndex::RowId row : candidates)
        keep(row);
    return rows;
}

// Orders positions 0..n-1 by `compare` (<0, 0, >0), ties by position. With top > 0 only the
// first top and those tying with the last of them remain.
template <typename Compare> std::vector<size_t> orderPositions(size_t n, int top, Compare compare) {
    const auto before = [&](size_t a, size_t b) {
        const int c = compare(a, b);
        return c < 0 || (c == 0 && a < b);
    };
    std::vector<size_t> at;
    if (top > 0 && size_t(top) < n) {
        // The top-th position in order, found in one pass that keeps the first `top` seen so
        // far in a heap, the latest of them on top: most positions cost one comparison.
        std::vector<size_t> heap(static_cast<size_t>(top));
        std::iota(heap.begin(), heap.end(), size_t(0));
        std::make_heap(heap.begin(), heap.end(), before);
        for (size_t i = size_t(top); i < n; ++i)
            if (before(i, heap.front())) {
                std::pop_heap(heap.begin(), heap.end(), before);
                heap.back() = i;
                std::push_heap(heap.begin(), heap.end(), before);
            }
        const size_t last = heap.front();
        // Every position before it in order, and every one that ties with it.
        for (size_t i = 0; i < n; ++i)
            if (compare(i, last) <= 0)
                at.push_back(i);
    } else {
        at.resize(n);
        std::iota(at.begin(), at.end(), size_t(0));
    }
    std::sort(at.begin(), at.end(), before);
    return at;
}

// A place in ascending order for a number column's value, as orderKey() gives it: Null first,
// then numbers by value with NaN before them all.
struct NumberKey {
    double number = 0;
    std::uint8_t rank = 0;
};

int compareNumberKeys(const NumberKey& a, const NumberKey& b) noexcept {
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
}

// The keys of rows ordered by number columns alone, read without decoding a value; false
// when some value is no number (a text, say).
bool numberKeys(const jet::TableData& data, const QVector<int>& order, const std::vector<qsizetype>& rows,
                RowIndex* index, std::vector<NumberKey>& keys) {
    const size_t width = size_t(order.size());
    const std::vector<const NumberColumn*> numbers = numberColumns(data, index, order);
    keys.resize(rows.size() * width);
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t k = 0; k < width; ++k) {
            NumberKey& key = keys[i * width + k];
            if (const NumberColumn* column = numbers[k]) {
                switch (column->kinds[std::size_t(rows[i])]) {
                case NumberColumn::Null:
                    break;
                case NumberColumn::Number: {
                    const double d = column->values[std::size_t(rows[i])];
                    key.rank = 1;
                    key.number = std::isnan(d) ? -INFINITY : d;
                    break;
                }
                case NumberColumn::Other:
                    return false;
                }
                continue;
            }
            double d = 0;
            if (data.number(rows[i], order[int(k)], d)) {
                key.rank = 1;
                key.number = std::isnan(d) ? -INFINITY : d;
            } else if (!data.isNull(rows[i], order[int(k)])) {
                return false;
            }
        }
    return true;
}

// Sorts rows by the order columns; ties keep stored order. With top > 0 only the first top
// rows and those tying with the last of them remain.
void sortRows(const jet::TableData& data, const QVector<int>& order, int top, RowIndex* index,
              std::vector<qsizetype>& rows) {
    const size_t n = rows.size();
    const size_t width = size_t(order.size());
    std::vector<size_t> at;
    std::vector<NumberKey> numbers;
    if (numberKeys(data, order, rows, index, numbers)) {
        at = orderPositions(n, top, [&](size_t a, size_t b) {
            for (size_t k = 0; k < width; ++k)
                if (const int c = compareNumberKeys(numbers[a * width + k], numbers[b * width + k]))
                    return c;
            return 0;
        });
    } else {
        std::vector<base::OrderKey> keys(n * width);
        for (size_t i = 0; i < n; ++i)
            for (size_t k = 0; k < width; ++k) {
                base::OrderKey& key = keys[i * width + k];
                double d = 0;
                if (data.number(rows[i], order[int(k)], d)) {
                    // As orderKey() places a number, without decoding the value.
                    key.rank = 1;
                    key.number = std::isnan(d) ? -INFINITY : d;
                } else {
                    key = base::orderKey(data.value(rows[i], order[int(k)]));
                }
            }
        at = orderPositions(n, top, [&](size_t a, size_t b) {
            for (size_t k = 0; k < width; ++k)
                if (const int c = base::compareOrderKeys(keys[a * width + k], keys[b * width + k]))
                    return c;
            return 0;
        });
    }
    std::vector<qsizetype> sorted;
    sorted.reserve(at.size());
    for (size_t i : at)
        sorted.push_back(rows[i]);
    rows = std::move(sorted);
}

// The resolved query as bytes: queries of equal forms give equal results on one snapshot.
QByteArray resolvedForm(const Query& q, const ResolvedQuery& r) {
    QByteArray out;
    const auto raw = [&](const void* p, std::size_t n) {
        out.append(static_cast<const char*>(p), qsizetype(n));
    };
    const auto num = [&](qint64 v) { raw(&v, sizeof v); };
    const auto operand = [&](const base::Operand& o) {
        num(qint64(o.index()));
        if (const auto* d = std::get_if<double>(&o)) {
            raw(d, sizeof *d);
        } else if (const auto* t = std::get_if<QString>(&o)) {
            num(t->size());
            raw(t->utf16(), std::size_t(t->size()) * 2);
        } else {
            const QByteArray& b = std::get<QByteArray>(o);
            num(b.size());
            out.append(b);
        }
    };
    num(qint64(q.select));
    num(q.top);
    num(r.matchesNothing);
    num(r.countColumn);
    num(r.selectColumn);
    num(qint64(r.equalities.size()));
    for (const auto& e : r.equalities) {
        num(e.column);
        operand(e.key);
    }
    num(qint64(r.residuals.size()));
    for (const auto& f : r.residuals) {
        num(f.column);
        num(qint64(f.domain));
        num(f.greater);
        operand(f.operand);
    }
    num(r.order.size());
    for (const int c : r.order)
        num(c);
    return out;
}

} // namespace

QueryEngine& QueryEngine::shared() {
    static QueryEngine engine;
    return engine;
}

std::shared_ptr<const ResultSet> QueryEngine::run(const Query& query,
                                                  std::shared_ptr<const jet::TableData> data) {
    if (!data)
        throw tableNotFound(query.table);
    const ResolvedQuery r = resolve(query, *data);
    const std::shared_ptr<RowIndex> index = indexes_.indexFor(data);

    auto result = std::make_shared<ResultSet>();
    switch (query.select) {
    case Query::Select::Count:
        result->countName = QStringLiteral("Anzahl");
        break;
    case Query::Select::Column:
        result->columns.push_back(r.selectColumn);
        break;
    case Query::Select::All:
        result->columns.resize(data->def().columns.size());
        std::iota(result->columns.begin(), result->columns.end(), 0);
        break;
    }

    // The whole table as stored: nothing to find, sort or remember.
    if (query.select != Query::Select::Count && !r.matchesNothing && r.equalities.empty() &&
        r.residuals.empty() && r.order.isEmpty() && (query.top <= 0 || query.top >= data->rowCount())) {
        result->allRows = true;
        result->data = std::move(data);
        return result;
    }

    const QByteArray form = index ? resolvedForm(query, r) : QByteArray();
    if (index) {
        if (auto known = index->remembered(form)) {
            result->rows = std::move(known->rows);
            result->count = known->count;
            result->data = std::move(data);
            return result;
        }
    }

    std::vector<qsizetype> rows = matchingRows(*data, r, index.get());
    if (query.select == Query::Select::Count) {
        qint64 n = 0;
        if (r.countColumn < 0)
            n = qint64(rows.size());
        else
            for (qsizetype row : rows)
                n += data->isNull(row, r.countColumn) ? 0 : 1;
        result->count = n;
    } else {
        if (!r.order.isEmpty())
            sortRows(*data, r.order, query.top, index.get(), rows);
        else if (query.top > 0 && rows.size() > size_t(query.top))
            rows.resize(size_t(query.top));
        result->rows = std::move(rows);
    }
    if (index)
        index->remember(form, {result->rows, result->count});
    result->data = std::move(data);
    return result;
}

} // namespace korax::db
