/*
 * Computes digests of single values and of a table's rows, group by group. digestRows() turns each
 * row into a Digest, gathers neighbouring rows of one group into runs, and joins the runs into the
 * caller's groups. Tables of fixed numbers are split into blocks for several threads, others are
 * read with the source's cursor. Both ways depend on runs being joined in stored order, since the
 * combination is not commutative.
 */
#include "publish/site_digest.h"

#include "base/value_compare.h"
#include "base/worker_count.h"
#include "db/data_source.h"
#include "db/database.h"
#include "jet/column_domain.h"
#include "jet/table_def.h"
#include "text/csv_format.h"

#include <algorithm>
#include <atomic>

namespace korax::publish {

namespace {

// A group's digest over its rows' digests h1, h2, ... hn: (...(h1 * P + h2) * P ...) + hn.
// Rows read on several threads come in runs of one group; a run's digest and P^length join
// the group's digest before it in stored order: D * P^length + run.
constexpr quint64 kP = 0x100000001B3ull * 0x9E3779B97F4A7C15ull | 1;

struct Run {
    int group = -1;
    quint64 digest = 0;
    quint64 power = 1; // kP to the run's length
};

// The caller's groups must start at 0 and have an entry for every number groupOf can return. With
// g from earlier rows and a run of h1, h2, the digest is h1 * P + h2 and the power P^2, so g
// becomes g * P^2 + h1 * P + h2, as if the rows had come singly. Overflow wraps modulo 2^64, which
// keeps this equality.
void join(std::vector<quint64>& groups, const Run& run) {
    if (run.group < 0)
        return;
    quint64& g = groups[std::size_t(run.group)];
    g = g * run.power + run.digest;
}

void addRow(std::vector<Run>& runs, int group, quint64 row) {
    if (runs.empty() || runs.back().group != group)
        runs.push_back({group, 0, 1});
    Run& r = runs.back();
    r.digest = r.digest * kP + row;
    r.power *= kP;
}

// Whether every column is a fixed number, so that any row can be read on any thread.
bool allFixedNumbers(db::DataSource& source, const QString& table, int columns) {
    // A name without a table definition, or one whose columns do not match the source's fields in
    // number, takes the cursor path.
    const jet::TableDef* def = source.database().table(table);
    if (!def || def->columns.size() != columns)
        return false;
    return std::all_of(def->columns.begin(), def->columns.end(), jet::holdsFixedNumbers);
}

} // namespace

Digest& Digest::value(const base::Value& v) {
    // The kind goes in first, so a null, which adds nothing more, differs from an empty text,
    // which still adds its length.
    number(quint64(v.kind()));
    if (v.isNull())
        return *this;
    if (v.isText())
        return text(v.textValue());
    if (v.isNumber())
        return real(v.toDouble());
    return text(text::csvField(v));
}

void digestRows(db::DataSource& source, const QString& table, const QString& keyColumn,
                const std::function<int(const base::Value&)>& groupOf, std::vector<quint64>& groups) {
    // This repoints the caller's source, and its former record source is not restored.
    source.setRecordSource(table);
    source.refresh();
    if (source.eof())
        return;
    const auto names = source.fields();
    int key = -1;
    // With several matching names the last one wins.
    for (int i = 0; i < int(names.size()); ++i)
        if (names[i].first.compare(keyColumn, Qt::CaseInsensitive) == 0)
            key = i;
    if (key < 0)
        return;
    const int columns = int(names.size());

    if (!allFixedNumbers(source, table, columns)) {
        std::vector<Run> runs;
        for (; !source.eof(); source.moveNext()) {
            const int group = groupOf(source.fieldAt(key));
            // A skipped row does not end a run: the next row of the same group still extends it.
            if (group < 0)
                continue;
            Digest row;
            for (int c = 0; c < columns; ++c) {
                double d = 0;
                if (source.numberAt(c, d))
                    row.real(d);
                else
                    row.value(source.fieldAt(c));
            }
            addRow(runs, group, row.result());
        }
        for (const Run& r : runs)
            join(groups, r);
        return;
    }

    // Blocks of rows on a few threads, each block's runs joined in stored order.
    constexpr qsizetype kBlock = 1 << 15;
    const qsizetype rows = source.rowCount();
    // Rounded up: 70,000 rows make 3 blocks, the last with 4,464 rows.
    const std::size_t blocks = std::size_t((rows + kBlock - 1) / kBlock);
    std::vector<std::vector<Run>> runs(blocks);
    std::atomic<std::size_t> next{0};
    const std::size_t workers = base::workersFor(blocks, 1, base::coreCount());
    base::runWorkers(workers, [&](std::size_t) {
        // The counter gives each block to one worker, which alone writes runs[b], so the runs need
        // no lock.
        for (std::size_t b = next++; b < blocks; b = next++) {
            double lastKey = 0;
            bool lastNull = true;
            int lastGroup = -2;
            for (qsizetype row = qsizetype(b) * kBlock; row < std::min(rows, qsizetype(b + 1) * kBlock);
                 ++row) {
                double k = 0;
                const bool isNumber = source.numberOfRow(row, key, k);
                // groupOf is asked again only when the key changes or turns to or from null: keys
                // 5, 5, 7 cost two calls. The -2 forces a call on a block's first row.
                if (lastGroup == -2 || isNumber == lastNull || (isNumber && k != lastKey)) {
                    // The key arrives as a real whatever the column's number type, so groupOf must
                    // accept that form.
                    lastGroup = groupOf(isNumber ? base::Value::real(k) : base::Value());
                    lastKey = k;
                    lastNull = !isNumber;
                }
                if (lastGroup < 0)
                    continue;
                // A null adds its kind alone, as in Digest::value, so that it cannot pass for a
                // zero.
                Digest d;
                for (int c = 0; c < columns; ++c) {
                    double v = 0;
                    if (source.numberOfRow(row, c, v))
                        d.real(v);
                    else
                        d.number(quint64(base::Value().kind()));
                }
                addRow(runs[b], lastGroup, d.result());
            }
        }
    });
    // A group cut by a block's border has a run on each side, and joining them in block order
    // gives the digest of the uncut run.
    for (const auto& block : runs)
        for (const Run& r : block)
            join(groups, r);
}

} // namespace korax::publish
