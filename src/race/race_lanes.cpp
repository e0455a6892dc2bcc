/*
 * Finds the highest lane a race uses by walking its stints and its laps one after the other and
 * taking the larger maximum.
 */
#include "race/race_lanes.h"

#include "base/number_text.h"
#include "db/data_source.h"
#include "db/query.h"
#include "race/schema.h"

#include <algorithm>
#include <cmath>

namespace korax::race {

using base::Value;
using db::Query;

namespace {

int highestIn(DataSource& source, const QString& table, const QString& raceColumn, const QString& laneColumn,
              const Value& raceKey) {
    // This replaces what the source was walking and the loop leaves it at its end, so a caller
    // must not be in the middle of a walk on it.
    source.setRecordSource(Query::from(table).where(raceColumn, raceKey));
    source.refresh();
    int top = 0;
    for (; !source.eof(); source.moveNext()) {
        const Value v = source.field(laneColumn);
        // A text counts by its leading number and Null as 0, which the range check drops: lanes 1,
        // 3, 1500 and Null give 3.
        const double lane = v.isText() ? base::leadingNumber(v.textValue()) : v.isNull() ? 0 : v.toDouble();
        // A lane beyond any track's is no lane: the pages walk 1 up to it.
        if (lane >= 1 && lane <= 1000)
            top = std::max(top, int(std::lround(lane)));
    }
    return top;
}

} // namespace

int highestLaneDriven(DataSource& source, int koraxVers, qint64 raceId) {
    namespace st = schema::fahrerlaufergtab;
    namespace zt = schema::zeittab;
    const Value key = keyValue(koraxVers, raceId);
    return std::max(highestIn(source, st::table, st::rennenId, st::spurNr, key),
                    highestIn(source, zt::table, zt::rennenId, zt::spurNr, key));
}

} // namespace korax::race
