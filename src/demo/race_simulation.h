#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace korax::demo {

struct SimulationOptions {
    int lanes = 4;      // drivers and lanes, 1 to 8
    int minutes = 3;    // length of a run
    int runs = 0;       // 0: one per lane, so that every driver drives every lane
    double speed = 1.0; // 10 drives ten times faster than real time
    std::uint64_t seed = 1;
    // The entry of this process in the database's lock file (LockFileEntry): the race program's
    // own entry while it runs, which our writes see as none of another user.
    QByteArray ownLockEntry;
};

// What a run ended with.
struct SimulatedRun {
    int lauf = 0;
    int laps = 0;         // timed in the run, on all lanes
    bool complete = true; // false when it was stopped before its time was up
    QString leader;       // first in the results after the run
    double leaderRounds = 0;
};

// A race driven live into an existing race database, the way the race program writes it while
// a race runs: in place, beside readers. At the start the race row (the next id, today's date
// and time, the smallest track of tblbahndaten with at least as many lanes) and one result row
// per driver; then run after run (heat 1): the stint rows as the run starts, each lap as it is
// driven (the generated races' lap model: the track's pace, each driver's spread, chaos phases,
// now and then a crash), the stint totals after each lap, and the results when the run ends
// (places by laps, then time; laps behind the leader and the next). Laps due at the same moment
// go in as one batch. Throws DbError, also when the race program holds the file.
class RaceSimulation {
public:
    RaceSimulation(const QString& databasePath, const SimulationOptions& options);
    ~RaceSimulation();
    RaceSimulation(const RaceSimulation&) = delete;
    RaceSimulation& operator=(const RaceSimulation&) = delete;

    int raceId() const noexcept;
    const QString& track() const noexcept;
    int runCount() const noexcept;

    // Drives the next run in real time times the speed; `stop`, asked between batches, ends it
    // early, with the totals and results of what was driven. nullopt once every run is driven.
    std::optional<SimulatedRun> driveNextRun(const std::function<bool()>& stop = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace korax::demo
