#pragma once

#include "base/value.h"
#include "browser/race_list.h"
#include "race/lap_rows.h"
#include "race/race_state.h"

#include <QString>
#include <QVector>
#include <optional>

namespace korax::race {
struct RaceFile;
}

namespace korax::live {

// One lane of the run being driven.
struct LaneState {
    int position = 0; // in the run: most laps first, then the least time
    int lane = 0;
    QString fahrer;      // the driver of the lane's stint in this run
    qint64 laps = 0;     // lap rows so far
    double time = 0;     // the sum of those laps' times
    base::Value lastLap; // time of the lap with the highest number
    base::Value bestLap; // fastest time above 0, as the fastest-lap lists take them
    qint64 gap = 0;      // laps behind the leader of the run
    // With as many laps as the leader: how much longer it took to drive them.
    std::optional<double> gapSeconds;
};

// A driver's race so far.
struct Standing {
    base::Value place; // endplazierung where the standings are the results; else the position
    QString fahrer;
    double laps = 0;
    double time = 0;
};

// A lane of a run about to start, from its stint (lane 0 where only the results name the driver).
struct LineUp {
    int lane = 0;
    QString fahrer;
    QString autoName;
};

// What the board shows.
enum class Phase {
    NoRace,      // no race in the file
    LineUp,      // scheduled: the line-up of the first run
    Run,         // a run under way
    BetweenRuns, // the results were written after the run: "Lauf N beendet", the next line-up
    Finished,    // the podium and the final results
    Aborted,     // without a result
};

// The board of the newest race: its current run (the highest run of the highest heat that has
// laps), by position, its fastest lap, and the standings of the race. Between runs and at the
// end the standings are the results table, in its order; during a run they are the results
// (of the runs before) with the laps of this run added, ordered by laps (most first), then
// time (least first), then name.
struct LiveBoard {
    std::optional<browser::RaceRow> race; // none without races
    race::RaceState state = race::RaceState::Scheduled;
    Phase phase = Phase::NoRace;
    base::Value heat; // of the current run; Null before the first lap
    base::Value run;
    QVector<LaneState> lanes; // by position
    std::optional<race::DrivenLap> raceBest;
    QVector<Standing> standings;
    bool standingsAreResults = false;
    QVector<LineUp> lineUp; // the first run's (scheduled) or the next run's (between runs)
    int runs = 0;           // runs of the race as its stints' lanes say (one run per lane); 0: none
    double longestLap = 0;  // of the current run
    qsizetype lapRows = 0;  // of the race, every run
    // The run's length in seconds where the race is preset in minutes (VorgabeDauer, Vorgabe).
    std::optional<double> runLength;
};

// The board as the file holds it now; the race list on dataKorax, lookups on dataKorax1.
LiveBoard liveBoard(race::RaceFile& file);

// The board of the given race (its row as the race list gave it); `newest` as for its state.
LiveBoard raceBoard(const browser::RaceRow& race, race::RaceFile& file, bool newest = true);

// "abgebrochen", "läuft" and so on as the API names a phase.
QString phaseKey(Phase phase);

} // namespace korax::live
