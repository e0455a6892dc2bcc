#pragma once

#include <QHash>
#include <QString>
#include <QVector>

namespace korax::db {
class DataSource;
}

namespace korax::race {

using db::DataSource;

// Where a race stands, as the race program's rows tell it. Every page, the API, the board, the
// archive and the standings read it from here.
enum class RaceState {
    Scheduled, // angesetzt: the race row, no lap yet
    Running,   // läuft: laps, and the results do not yet hold the whole race
    Finished,  // beendet: the results carry the final places
    Aborted,   // abgebrochen (ohne Wertung): no lap or no placed result, and nothing more to come
};

// What the rows of one race say, gathered by raceStates().
struct RaceFacts {
    // The newest race of the file (the race list's last) while the race program has the file
    // open (its engine's lock file shows a user): the only race that may still be driven.
    // Every older one was left behind when a newer one was set up, and with the program
    // closed nothing more comes.
    bool live = false;
    // A lap driven: a stint or a result with laps, or (newest race) a row of zeittab.
    bool laps = false;
    // A result row with a place of 1 or more and laps: the race program writes the places
    // when it sets the race up, the laps when a run has ended.
    bool placedResult = false;
    // Every driver's endrunden equals the laps of his or her stints (to the hundredth that the
    // results keep): the results were written after the last lap driven. True without stints.
    bool resultsHoldStints = false;
    // Every driver of the stints has driven on every lane that the stints use: the race program
    // drives one run per lane so that each driver has each lane once. True without stints.
    bool everyLaneDriven = false;
};

RaceState raceState(const RaceFacts& facts);

// "angesetzt", "läuft", "beendet", "abgebrochen (ohne Wertung)": as the pages show it.
QString stateText(RaceState state);
// "scheduled", "running", "finished", "aborted": as the API gives it.
QString stateKey(RaceState state);

// The state of each race of `races` (ids in the race list's order, the newest last), by race id;
// rennen is not read. One read each of ergebnis and fahrerlaufergtab, and of the newest race's
// laps.
QHash<qint32, RaceState> raceStates(DataSource& source, int koraxVers, const QVector<qint32>& races);
// The facts of one race, from its own rows only (queries by its key).
RaceFacts raceFactsOf(DataSource& source, int koraxVers, qint32 race, bool newest);

// Whether the race program has the database open: its lock file shows a user.
bool raceProgramHasFile(DataSource& source);

} // namespace korax::race
