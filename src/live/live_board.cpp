#include "live/live_board.h"

#include "base/collation.h"
#include "browser/race_detail.h"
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

bool faster(const base::Value& time, const base::Value& than) {
    return time.isNumber() && time.toDouble() > 0 && (than.isNull() || time.toDouble() < than.toDouble());
}

double numberOf(const base::Value& v) {
    return v.isNull() ? 0 : race::keyOrder(v);
}

QString text(const base::Value& v) {
    return text::formatGeneral(v, QLatin1Char('.'));
}

// A run by its heat and number, as numbers.
using RunKey = std::pair<double, double>;

struct StintRow {
    RunKey run;
    LineUp entry;
};

QVector<StintRow> stintsOf(db::DataSource& dataKorax, const base::Value& raceKey) {
    namespace f = race::schema::fahrerlaufergtab;
    dataKorax.setRecordSource(db::Query::from(f::table).where(f::rennenId, raceKey));
    dataKorax.refresh();
    QVector<StintRow> out;
    for (; !dataKorax.eof(); dataKorax.moveNext())
        out.push_back({{numberOf(dataKorax.field(f::durchgang)), numberOf(dataKorax.field(f::laufNr))},
                       {int(numberOf(dataKorax.field(f::spurNr))), text(dataKorax.field(f::fahrer)),
                        text(dataKorax.field(f::autoName)).trimmed()}});
    return out;
}

// The lanes of the first run after `after` that has stints (of the first run, without one).
QVector<LineUp> lineUpAfter(const QVector<StintRow>& stints, const std::optional<RunKey>& after) {
    std::optional<RunKey> next;
    for (const StintRow& s : stints)
        if ((!after || s.run > *after) && (!next || s.run < *next))
            next = s.run;
    QVector<LineUp> out;
    for (const StintRow& s : stints)
        if (next && s.run == *next)
            out.push_back(s.entry);
    std::sort(out.begin(), out.end(), [](const LineUp& a, const LineUp& b) { return a.lane < b.lane; });
    return out;
}

void orderRun(QVector<LaneState>& lanes) {
    std::stable_sort(lanes.begin(), lanes.end(), [](const LaneState& a, const LaneState& b) {
        if (a.laps != b.laps)
            return a.laps > b.laps;
        if (a.laps > 0 && a.time != b.time)
            return a.time < b.time;
        return a.lane < b.lane;
    });
    for (int i = 0; i < lanes.size(); ++i) {
        LaneState& s = lanes[i];
        s.position = i + 1;
        s.gap = lanes[0].laps - s.laps;
        if (s.gap == 0 && s.laps > 0)
            s.gapSeconds = s.time - lanes[0].time;
    }
}

// The results as of the last run they were written for, with the laps of the current run added.
QVector<Standing> standingsSoFar(const QVector<browser::ResultRow>& results, const QVector<LaneState>& run) {
    QVector<Standing> out;
    QHash<QString, int> byName;
    for (const browser::ResultRow& r : results) {
        byName.insert(text(r.fahrer).toCaseFolded(), int(out.size()));
        out.push_back({{}, text(r.fahrer), numberOf(r.endrunden), numberOf(r.endzeit)});
    }
    for (const LaneState& l : run) {
        const QString key = l.fahrer.toCaseFolded();
        if (!byName.contains(key)) {
            byName.insert(key, int(out.size()));
            out.push_back({{}, l.fahrer, 0, 0});
        }
        Standing& s = out[byName.value(key)];
        s.laps += double(l.laps);
        s.time += l.time;
    }
    std::sort(out.begin(), out.end(), [](const Standing& a, const Standing& b) {
        if (a.laps != b.laps)
            return a.laps > b.laps;
        if (a.time != b.time)
            return a.time < b.time;
        return base::collate(a.fahrer, b.fahrer) < 0;
    });
    for (int i = 0; i < out.size(); ++i)
        out[i].place = base::Value::int32(i + 1);
    return out;
}

std::optional<double> runLengthOf(const browser::RaceRow& race) {
    const double minutes = numberOf(race.vorgabeDauer);
    if (!(minutes > 0) ||
        !text(race.vorgabe).trimmed().startsWith(QStringLiteral("Minute"), Qt::CaseInsensitive))
        return std::nullopt;
    return minutes * 60;
}

Phase phaseOf(race::RaceState state, const race::RaceFacts& facts) {
    switch (state) {
    case race::RaceState::Scheduled:
        return Phase::LineUp;
    case race::RaceState::Finished:
        return Phase::Finished;
    case race::RaceState::Aborted:
        return Phase::Aborted;
    case race::RaceState::Running:
        break;
    }
    // The race program writes the results when a run has ended.
    return facts.placedResult && facts.resultsHoldStints ? Phase::BetweenRuns : Phase::Run;
}

} // namespace

QString phaseKey(Phase phase) {
    switch (phase) {
    case Phase::NoRace:
        return QStringLiteral("no_race");
    case Phase::LineUp:
        return QStringLiteral("line_up");
    case Phase::Run:
        return QStringLiteral("run");
    case Phase::BetweenRuns:
        return QStringLiteral("between_runs");
    case Phase::Finished:
        return QStringLiteral("finished");
    case Phase::Aborted:
        break;
    }
    return QStringLiteral("aborted");
}

LiveBoard liveBoard(race::RaceFile& file) {
    const db::ReadScope scope(file.database());
    db::DataSource& dataKorax = file.dataKorax;
    browser::RaceList list;
    QVector<browser::RaceRow> rows;
    browser::RennenFuellen(list, file.dataKorax, &rows);
    if (rows.isEmpty())
        return {};
    return raceBoard(rows.back(), file, true);
}

LiveBoard raceBoard(const browser::RaceRow& race, race::RaceFile& file, bool newest) {
    const db::ReadScope scope(file.database());
    db::DataSource& dataKorax = file.dataKorax;
    const int koraxVers = file.koraxVers;
    LiveBoard board;
    board.race = race;
    board.runLength = runLengthOf(race);
    const race::RaceFacts facts = race::raceFactsOf(dataKorax, koraxVers, race.id, newest);
    board.state = race::raceState(facts);
    board.phase = phaseOf(board.state, facts);
    const base::Value raceKey = race::keyValue(koraxVers, race.id);
    const QVector<race::DrivenLap> laps = race::lapsInOrder(file, raceKey);
    board.lapRows = laps.size();
    for (const race::DrivenLap& l : laps)
        if (faster(l.lap.rundenZeit, board.raceBest ? board.raceBest->lap.rundenZeit : base::Value()))
            board.raceBest = l;

    const QVector<StintRow> stints = stintsOf(dataKorax, raceKey);
    QVector<int> lanesUsed;
    for (const StintRow& s : stints)
        if (!lanesUsed.contains(s.entry.lane))
            lanesUsed.push_back(s.entry.lane);
    board.runs = int(lanesUsed.size());

    browser::DetailInputs in;
    in.raceId = race.id;
    const QVector<browser::ResultRow> results = browser::raceResults(in, file);

    std::optional<RunKey> current;
    if (!laps.isEmpty()) {
        // Laps are ordered by heat and run: the last one belongs to the current run.
        board.heat = laps.back().lap.durchgang;
        board.run = laps.back().lap.laufNr;
        current = RunKey{numberOf(board.heat), numberOf(board.run)};
        std::map<int, LaneState> lanes;
        for (const race::DrivenLap& l : laps) {
            if (!sameRun(l.lap, board.heat, board.run))
                continue;
            LaneState& s = lanes[int(race::keyOrder(l.lap.spurNr))];
            s.fahrer = l.fahrer;
            ++s.laps;
            s.time += numberOf(l.lap.rundenZeit);
            board.longestLap = std::max(board.longestLap, numberOf(l.lap.rundenZeit));
            s.lastLap = l.lap.rundenZeit; // lap numbers ascend within the lane
            if (faster(l.lap.rundenZeit, s.bestLap))
                s.bestLap = l.lap.rundenZeit;
        }
        // Lanes whose stint has begun without a lap yet.
        for (const StintRow& s : stints)
            if (s.run == *current && !lanes.count(s.entry.lane))
                lanes[s.entry.lane].fahrer = s.entry.fahrer;
        for (auto& [lane, s] : lanes) {
            s.lane = lane;
            board.lanes.push_back(s);
        }
        orderRun(board.lanes);
    }

    if (board.phase == Phase::LineUp || board.phase == Phase::BetweenRuns)
        board.lineUp = lineUpAfter(stints, current);
    if (board.phase == Phase::LineUp && board.lineUp.isEmpty())
        for (const browser::ResultRow& r : results)
            board.lineUp.push_back({0, text(r.fahrer), text(r.autoName).trimmed()});

    // Between runs and at the end the results hold every lap driven: they are the standings.
    board.standingsAreResults = board.phase != Phase::Run;
    if (board.standingsAreResults) {
        if (board.phase != Phase::LineUp && board.phase != Phase::Aborted)
            for (const browser::ResultRow& r : results)
                board.standings.push_back(
                    {r.endplazierung, text(r.fahrer), numberOf(r.endrunden), numberOf(r.endzeit)});
    } else {
        board.standings = standingsSoFar(results, board.lanes);
    }
    return board;
}

} // namespace korax::live
