#pragma once

// How the generated races drive: the club tracks, the drivers, a run's laps and the standings
// that follow from them. The generator of whole databases and the live simulation share it, so
// that a simulated race drives like a generated one.

#include "demo/race_generator_random.h"

#include <QString>
#include <vector>

namespace korax::demo::racegen {

struct Track {
    const char* name;
    int lanes;
    double base;     // lap time of the best drivers on lane 1, seconds
    double laneStep; // outer lanes are longer
    int weight;      // clubs race most often on their big track
};

extern const Track kTracks[6];
extern const char* const kCars[15];

struct Driver {
    QString name;
    QString car;
    double skill;  // factor on the track's base time
    double spread; // standard deviation of a lap, seconds
    double crash;  // chance of a crash in a lap
};

// 48 drivers with distinct German names, each with a car and a way of driving.
std::vector<Driver> makeDriverPool(Random& rnd);

// One lap's time: the track's pace for the driver on the lane with the driver's spread; a
// standing start, a chaos phase (every lane slower) or a crash (an anomalous lap) add to it.
double lapTime(Random& rnd, const Track& track, const Driver& d, int spur, bool firstLap, bool chaos);

double round2(double v);
double round3(double v);

// A stint to drive in a run, and what it drove.
struct RunStint {
    int spur = 0;
    int driver = 0;    // index into the race's drivers
    double rounds = 0; // laps, with the hundredths of the lap begun when time ran out
    int bestLap = 0;
    double best = 0;
};

struct RunLap {
    double at; // seconds since the run's start when the lap was timed
    int stint; // index into the run's stints
    int runde;
    double time;
    bool chaos;
};

// Drives the stints of one run side by side for `duration` seconds, with a chaos phase now and
// then that slows every lane at once. The laps come stint by stint, each in its order; sort
// them by `at` (then stint) for the order they were timed.
std::vector<RunLap> driveRun(Random& rnd, const Track& track, const std::vector<Driver>& drivers,
                             std::vector<RunStint>& run, double duration, double chaosChance);
void sortByTiming(std::vector<RunLap>& laps);

// A driver's laps and time summed over the race.
struct Total {
    double rounds = 0;
    double time = 0;
};

// Places by laps, then time (ties keep the order given), and the laps behind the leader and
// behind the driver placed one better, in hundredths.
struct Standing {
    int place = 0;
    double toLeader = 0;
    double toNext = 0;
};
std::vector<Standing> standings(const std::vector<Total>& totals);

} // namespace korax::demo::racegen
