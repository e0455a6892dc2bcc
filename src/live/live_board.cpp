/*
 * Builds the board of a race from its lap rows. liveBoard() takes the last row of the race list
 * and hands it to raceBoard(), which goes over the ordered laps twice, first for standings and the
 * fastest lap, then for the lanes of the current run. Lanes without a lap are added from the stint
 * table. That step gives dataKorax a new record source, so callers must not rely on its former
 * position.
 */
#include "live/live_board.h"

#include "base/collation.h"
#include "db/data_source.h"
#include "db/database.h"
#include "race/race_file.h"
#include "race/schema.h"
#include "text/number_format.h"

#include <QHash>
#include <algorithm>
#include <map>

namespace korax::live {

namespace {

bool sameRun(const race::LapRow& a, const base::Value& heat, const base::Value& run) {
    return a.durchgang == heat && a.laufNr == run;
}

// A Null `than` means no best time yet, so any time above 0 wins. An equal time does not, which
// keeps the earlier lap.
bool faster(const base::Value& time, const base::Value& than) {
    return time.isNumber() && time.toDouble() > 0 && (than.isNull() || time.toDouble() < than.toDouble());
}

} // namespace

LiveBoard liveBoard(race::RaceFile& file) {
    const db::ReadScope scope(file.database());
    browser::RaceList list;
    QVector<browser::RaceRow> rows;
    browser::RennenFuellen(list, file.dataKorax, &rows);
    if (rows.isEmpty())
        return {};
    return raceBoard(rows.back(), file);
}

LiveBoard raceBoard(const browser::RaceRow& race, race::RaceFile& file) {
    const db::ReadScope scope(file.database());
    db::DataSource& dataKorax = file.dataKorax;
    LiveBoard board;
    board.race = race;
    const base::Value raceKey = race::keyValue(file.koraxVers, race.id);
    const QVector<race::DrivenLap> laps = race::lapsInOrder(file, raceKey);

    // Standings and the race's fastest lap over every lap.
    QHash<QString, Standing> byDriver;
    for (const race::DrivenLap& l : laps) {
        Standing& s = byDriver[l.fahrer];
        s.fahrer = l.fahrer;
        ++s.laps;
        s.time += l.lap.rundenZeit.toDouble();
        if (faster(l.lap.rundenZeit, board.raceBest ? board.raceBest->lap.rundenZeit : base::Value()))
            board.raceBest = l;
    }
    board.standings = byDriver.values().toVector();
    std::sort(board.standings.begin(), board.standings.end(), [](const Standing& a, const Standing& b) {
        // 20 laps in 210 s rank before 20 laps in 215 s, and 19 laps in 180 s come after both.
        if (a.laps != b.laps)
            return a.laps > b.laps;
        if (a.time != b.time)
            return a.time < b.time;
        return base::collate(a.fahrer, b.fahrer) < 0;
    });
    // Without laps there is no current run, so the lanes stay empty even where stints exist.
    if (laps.isEmpty())
        return board;

    // Laps are ordered by heat and run: the last one belongs to the current run.
    board.heat = laps.back().lap.durchgang;
    board.run = laps.back().lap.laufNr;
    // The map's ascending lane numbers become the order of board.lanes.
    std::map<int, LaneState> lanes;
    for (const race::DrivenLap& l : laps) {
        if (!sameRun(l.lap, board.heat, board.run))
            continue;
        LaneState& s = lanes[int(race::keyOrder(l.lap.spurNr))];
        s.fahrer = l.fahrer;
        ++s.laps;
        s.lastLap = l.lap.rundenZeit; // lap numbers ascend within the lane
        if (faster(l.lap.rundenZeit, s.bestLap))
            s.bestLap = l.lap.rundenZeit;
    }
    // Lanes whose stint has begun without a lap yet.
    namespace f = race::schema::fahrerlaufergtab;
    dataKorax.setRecordSource(db::Query::from(f::table)
                                  .where(f::rennenId, raceKey)
                                  .where(f::durchgang, board.heat)
                                  .where(f::laufNr, board.run));
    dataKorax.refresh();
    for (; !dataKorax.eof(); dataKorax.moveNext()) {
        const int lane = int(race::keyOrder(dataKorax.field(f::spurNr)));
        // A lane that already has laps keeps the driver taken from them.
        if (!lanes.count(lane))
            lanes[lane].fahrer = text::formatGeneral(dataKorax.field(f::fahrer), QLatin1Char('.'));
    }
    qint64 most = 0;
    for (const auto& [lane, s] : lanes)
        most = std::max(most, s.laps);
    // With 12, 10 and 0 laps the gaps are 0, 2 and 12.
    for (auto& [lane, s] : lanes) {
        s.lane = lane;
        s.gap = most - s.laps;
        board.lanes.push_back(s);
    }
    return board;
}

} // namespace korax::live
