/*
 * Reads the lap rows of one race, either in stored order or sorted with a driver attached to each
 * lap. Both public readers go through collectLaps, which leaves the data source it is given at the
 * end of a new record set. The sorted path orders small numeric keys first, moves the laps to
 * match, and then looks up drivers through the race file's second data source.
 */
#include "race/lap_rows.h"

#include "db/data_source.h"
#include "db/result_columns.h"
#include "race/race_file.h"
#include "race/schema.h"
#include "race/stint_lookups.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace korax::race {

namespace laps = race::schema::zeittab;

// A null key becomes minus infinity and so sorts ahead of every finite number; text keys are
// compared by their leading number, so " 10" comes after " 9".
double keyOrder(const base::Value& v) {
    if (v.isNull())
        return -std::numeric_limits<double>::infinity();
    return race::keyNumber(v);
}

namespace {

// Every lap row of the race in stored order, each made into a T from its LapRow.
template <typename T, typename Make>
QVector<T> collectLaps(db::DataSource& dataKorax, const base::Value& raceKey, Make make) {
    dataKorax.setRecordSource(db::Query::from(laps::table).where(laps::rennenId, raceKey));
    dataKorax.refresh();
    // These positions index the column list given to ResultColumns below, so both must keep the
    // same order.
    enum { Durchgang, LaufNr, SpurNr, Runde, RundenZeit, Chaos };
    QVector<T> rows;
    if (dataKorax.eof())
        return rows;
    const db::ResultColumns c(dataKorax, {laps::durchgang, laps::laufNr, laps::spurNr, laps::runde,
                                          laps::rundenZeit, laps::chaosrunde});
    rows.reserve(dataKorax.rowCount());
    for (; !dataKorax.eof(); dataKorax.moveNext())
        rows.push_back(make(LapRow{c.value(Durchgang), c.value(LaufNr), c.value(SpurNr), c.value(Runde),
                                   c.value(RundenZeit), c.value(Chaos)}));
    return rows;
}

// Puts element order[i] at place i, in place: a race's laps are many, and a second copy of
// them costs more than the moves.
template <typename T> void permute(QVector<T>& items, std::vector<qsizetype> order) {
    // The order must hold each index from 0 to size - 1 exactly once, or a cycle would not close.
    // Settled places are marked by order[at] = at, which is why it is taken by value. With items
    // A, B, C and order 2, 0, 1, the single cycle from place 0 yields C, A, B.
    for (qsizetype i = 0; i < qsizetype(order.size()); ++i) {
        if (order[std::size_t(i)] == i)
            continue;
        // Follow the cycle through i: each place takes the element that belongs there.
        T held = std::move(items[i]);
        qsizetype at = i;
        for (;;) {
            const qsizetype from = order[std::size_t(at)];
            order[std::size_t(at)] = at;
            if (from == i) {
                items[at] = std::move(held);
                break;
            }
            items[at] = std::move(items[from]);
            at = from;
        }
    }
}

} // namespace

QVector<LapRow> raceLaps(db::DataSource& dataKorax, const base::Value& raceKey) {
    return collectLaps<LapRow>(dataKorax, raceKey, [](LapRow&& r) { return std::move(r); });
}

QVector<DrivenLap> lapsInOrder(RaceFile& file, const base::Value& raceKey) {
    QVector<DrivenLap> out = collectLaps<DrivenLap>(file.dataKorax, raceKey, [](LapRow&& r) {
        return DrivenLap{std::move(r), {}};
    });
    struct Keyed {
        double heat, run, lane, lap;
        qsizetype at;
    };
    // Key texts are turned into numbers once per lap here, not at each comparison.
    std::vector<Keyed> keyed;
    keyed.reserve(std::size_t(out.size()));
    for (qsizetype i = 0; i < out.size(); ++i) {
        const LapRow& r = out[i].lap;
        keyed.push_back(
            {keyOrder(r.durchgang), keyOrder(r.laufNr), keyOrder(r.spurNr), keyOrder(r.runde), i});
    }
    // Laps with equal keys keep their stored order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return std::tie(a.heat, a.run, a.lane, a.lap) < std::tie(b.heat, b.run, b.lane, b.lap);
    });
    std::vector<qsizetype> order;
    order.reserve(keyed.size());
    for (const Keyed& k : keyed)
        order.push_back(k.at);
    keyed = {};
    permute(out, std::move(order));
    QString fahrer;
    // Points into out, which must not grow or shrink during this loop.
    const LapRow* stint = nullptr;
    for (DrivenLap& d : out) {
        const LapRow& r = d.lap;
        // Laps of one stint stand together now: one lookup for each.
        if (!stint ||
            !(stint->durchgang == r.durchgang && stint->laufNr == r.laufNr && stint->spurNr == r.spurNr)) {
            fahrer = race::GetFahrer(file.dataKorax1, {raceKey, r.laufNr, r.spurNr, r.durchgang});
            stint = &r;
        }
        d.fahrer = fahrer;
    }
    return out;
}

} // namespace korax::race
