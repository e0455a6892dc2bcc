/*
 * Tallies the rows of the result table in a single pass into a hash keyed by race id, picking each
 * winner while counting. Rows with a Null race id are passed over, and a race without results gets
 * no entry.
 */
#include "browser/race_summary.h"

#include "base/number_text.h"
#include "db/data_source.h"
#include "race/schema.h"
#include "text/number_format.h"

#include <cmath>

namespace korax::browser {

namespace {

// A key or place as a number: schema version 1 keeps them as texts (" 17").
double numberOf(const base::Value& v) {
    return race::keyNumber(v);
}

} // namespace

QHash<qint32, RaceSummary> raceSummaries(db::DataSource& dataKorax) {
    using namespace race::schema;
    dataKorax.setRecordSource(
        db::Query::from(ergebnis::table).orderedBy(QStringList{ergebnis::endplazierung}));
    dataKorax.refresh();
    QHash<qint32, RaceSummary> out;
    for (; !dataKorax.eof(); dataKorax.moveNext()) {
        const base::Value race = dataKorax.field(ergebnis::rennenId);
        if (race.isNull())
            continue;
        RaceSummary& s = out[qint32(std::llround(numberOf(race)))];
        ++s.drivers;
        const base::Value place = dataKorax.field(ergebnis::endplazierung);
        // With two rows placed 1, the first non-empty driver text stays and the second row only
        // raises the count.
        if (s.winner.isEmpty() && !place.isNull() && numberOf(place) == 1.0)
            s.winner = text::formatGeneral(dataKorax.field(ergebnis::fahrer), QLatin1Char('.'));
    }
    return out;
}

} // namespace korax::browser
