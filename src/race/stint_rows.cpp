/*
 * Gathers a race's stints in two passes. The first walks the sorted rows on dataKorax and copies
 * the fields into StintRow values; the second runs one GetAnomalie query per collected row, using
 * the key saved in it. A race without stints gives an empty vector and runs no count.
 */
#include "race/stint_rows.h"

#include "db/data_source.h"
#include "race/race_file.h"
#include "race/schema.h"

namespace korax::race {

QVector<StintRow> stintRows(RaceFile& file, const base::Value& raceKey, QStringView txtAnomalie) {
    db::DataSource& dataKorax = file.dataKorax;
    namespace f = race::schema::fahrerlaufergtab;
    dataKorax.setRecordSource(db::Query::from(f::table)
                                  .where(f::rennenId, raceKey)
                                  .orderedBy({f::durchgang, f::laufNr, f::spurNr}));
    dataKorax.refresh();
    QVector<StintRow> rows;
    for (; !dataKorax.eof(); dataKorax.moveNext()) {
        StintRow r;
        // The braces fill StintKey by position: race, run, lane, heat. This differs from the sort
        // order above, and since the four share one type, a swap would compile and match the wrong
        // laps.
        r.key = {dataKorax.field(f::rennenId), dataKorax.field(f::laufNr), dataKorax.field(f::spurNr),
                 dataKorax.field(f::durchgang)};
        r.fahrer = dataKorax.field(f::fahrer);
        r.autoName = dataKorax.field(f::autoName);
        r.laufergrnd = dataKorax.field(f::laufergrnd);
        r.laufergzeit = dataKorax.field(f::laufergzeit);
        r.bzinrnd = dataKorax.field(f::bzinrnd);
        r.bestzeit = dataKorax.field(f::bestzeit);
        rows.push_back(std::move(r));
    }
    // The counts after the walk: each one replaces what dataKorax1 holds, never dataKorax.
    for (StintRow& r : rows)
        r.anomalien = race::GetAnomalie(file.dataKorax1, r.key, txtAnomalie);
    return rows;
}

} // namespace korax::race
