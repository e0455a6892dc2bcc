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

namespace korax::race {

namespace laps = race::schema::zeittab;

double keyOrder(const base::Value& v) {
    if (v.isNull())
        return -std::numeric_limits<double>::infinity();
    return race::keyNumber(v);
}

QVector<LapRow> raceLaps(db::DataSource& dataKorax, const base::Value& raceKey) {
    dataKorax.setRecordSource(db::Query::from(laps::table).where(laps::rennenId, raceKey));
    dataKorax.refresh();
    enum { Durchgang, LaufNr, SpurNr, Runde, RundenZeit, Chaos };
    QVector<LapRow> rows;
    if (dataKorax.eof())
        return rows;
    const db::ResultColumns c(dataKorax, {laps::durchgang, laps::laufNr, laps::spurNr, laps::runde,
                                          laps::rundenZeit, laps::chaosrunde});
    rows.reserve(dataKorax.rowCount());
    for (; !dataKorax.eof(); dataKorax.moveNext())
        rows.push_back(LapRow{c.value(Durchgang), c.value(LaufNr), c.value(SpurNr), c.value(Runde),
                              c.value(RundenZeit), c.value(Chaos)});
    return rows;
}

QVector<DrivenLap> lapsInOrder(RaceFile& file, const base::Value& raceKey) {
    const QVector<LapRow> stored = raceLaps(file.dataKorax, raceKey);
    struct Keyed {
        double heat, run, lane, lap;
        qsizetype at;
    };
    std::vector<Keyed> order;
    order.reserve(std::size_t(stored.size()));
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const LapRow& r = stored[i];
        order.push_back(
            {keyOrder(r.durchgang), keyOrder(r.laufNr), keyOrder(r.spurNr), keyOrder(r.runde), i});
    }
    std::stable_sort(order.begin(), order.end(), [](const Keyed& a, const Keyed& b) {
        return std::tie(a.heat, a.run, a.lane, a.lap) < std::tie(b.heat, b.run, b.lane, b.lap);
    });
    QVector<DrivenLap> out;
    out.reserve(stored.size());
    QString fahrer;
    const LapRow* stint = nullptr;
    for (const Keyed& k : order) {
        const LapRow& r = stored[k.at];
        // Laps of one stint stand together now: one lookup for each.
        if (!stint ||
            !(stint->durchgang == r.durchgang && stint->laufNr == r.laufNr && stint->spurNr == r.spurNr)) {
            fahrer = race::GetFahrer(file.dataKorax1, {raceKey, r.laufNr, r.spurNr, r.durchgang});
            stint = &r;
        }
        out.push_back(DrivenLap{r, fahrer});
    }
    return out;
}

} // namespace korax::race
