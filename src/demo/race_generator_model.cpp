/*
 * The model behind the generated races: the tracks and names, the lap times, the course of a run
 * and the ranking. It writes nothing itself and returns plain values that the generator stores.
 * driveRun() calls lapTime() until the time of each stint is used up, sortByTiming() then merges
 * the lanes, and standings() ranks the summed totals. The random source is passed in, so results
 * depend on the order in which these functions are called.
 */
#include "demo/race_generator_model.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace korax::demo::racegen {

// Callers keep arrays by position in this table and reserve eight lanes per track, and the first
// entry serves the 24-hour race.
const Track kTracks[6] = {
    {"Große Bahn", 8, 4.25, 0.03, 4},       {"Holzbahn Süd", 6, 5.4, 0.05, 3},
    {"Carrera-Bahn Nord", 4, 5.0, 0.04, 2}, {"Kellerbahn Köln", 5, 6.1, 0.06, 2},
    {"Ringbahn Mühlheim", 3, 6.4, 0.05, 1}, {"Kinderbahn Gärtnerstraße", 2, 6.6, 0.08, 1},
};

namespace {

const char* const kFirstNames[] = {"Jörg",    "Jürgen",  "Günter",  "Björn",    "Sören",    "Hans-Peter",
                                   "Klaus",   "Uwe",     "Dieter",  "Thorsten", "Matthias", "Stefan",
                                   "Andreas", "Michael", "Frank",   "Jens",     "Anna",     "Käthe",
                                   "Lena",    "Sabine",  "Mareike", "Bärbel",   "Gisela",   "Ömer",
                                   "Özlem",   "René",    "Rüdiger", "Götz"};
const char* const kLastNames[] = {"Müller",  "Schäfer",  "Köhler",  "Weiß",   "Groß",   "Bäcker",   "Hofmann",
                                  "Krüger",  "Schröder", "Böhm",    "Wagner", "Fuchs",  "Jäger",    "Löffler",
                                  "Schulze", "Meißner",  "Hübner",  "Kühn",   "Vogt",   "Brückner", "Dörr",
                                  "Nußbaum", "Lehmann",  "Günther", "Pöschl", "Straßer"};

} // namespace

const char* const kCars[15] = {
    "Ferrari 312 T",  "Porsche 917 K", "BMW M1 Procar", "Audi Quattro S1",  "Ford GT40",
    "Mercedes C 111", "Lotus 72",      "McLaren M23",   "Opel Kadett GT/E", "VW Käfer 1303",
    "Brabham BT46",   "Alfa Romeo 33", "Alpine A110",   "Citroën DS 21",    "Porsche 934 Jägermeister"};

std::vector<Driver> makeDriverPool(Random& rnd) {
    std::vector<Driver> pool;
    QStringList used;
    // Repeated names are drawn again. The lists give 28 times 26, or 728 combinations, so 48
    // different ones are found quickly; much shorter lists could make this loop endless.
    while (pool.size() < 48) {
        const QString name = QString::fromUtf8(kFirstNames[rnd.next() % std::size(kFirstNames)]) + u' ' +
                             QString::fromUtf8(kLastNames[rnd.next() % std::size(kLastNames)]);
        if (used.contains(name))
            continue;
        used.push_back(name);
        pool.push_back({name, QString::fromUtf8(kCars[rnd.next() % std::size(kCars)]), rnd.uniform(1.0, 1.10),
                        rnd.uniform(0.05, 0.14), rnd.uniform(0.004, 0.025)});
    }
    return pool;
}

double round2(double v) {
    return std::round(v * 100.0) / 100.0;
}
double round3(double v) {
    return std::round(v * 1000.0) / 1000.0;
}

double lapTime(Random& rnd, const Track& track, const Driver& d, int spur, bool firstLap, bool chaos) {
    double t = track.base * d.skill + (spur - 1) * track.laneStep + d.spread * rnd.normal();
    if (firstLap)
        t += rnd.uniform(0.3, 0.8); // standing start
    if (chaos)
        t += rnd.uniform(2.5, 6.0);
    else if (rnd.chance(d.crash))
        t += rnd.uniform(3.8, 8.0); // off the track: an anomalous lap
    // The lower limit cuts off extreme scatter. It also keeps every lap time positive, without
    // which the loop in driveRun() might not end.
    return round3(std::max(t, track.base * 0.92));
}

std::vector<RunLap> driveRun(Random& rnd, const Track& track, const std::vector<Driver>& drivers,
                             std::vector<RunStint>& run, double duration, double chaosChance) {
    // With both limits at -1 no time from 0 on lies in the window, so the run has no chaos.
    double chaosFrom = -1;
    double chaosTo = -1;
    if (rnd.chance(chaosChance)) {
        // One window for all lanes. In a run of 180 s, draws of 0.5 and 20 give 90 to 110 s; a lap
        // belongs to it if it starts inside.
        chaosFrom = rnd.uniform(0.1, 0.85) * duration;
        chaosTo = chaosFrom + rnd.uniform(10.0, 35.0);
    }
    std::vector<RunLap> laps;
    for (std::size_t s = 0; s < run.size(); ++s) {
        RunStint& st = run[s];
        const Driver& d = drivers[std::size_t(st.driver)];
        double at = 0;
        int runde = 0;
        for (;;) {
            const bool chaos = at >= chaosFrom && at < chaosTo;
            const double t = lapTime(rnd, track, d, st.spur, runde == 0, chaos);
            // A lap that ends exactly with the run still counts. With 34 laps done at 176 of 180 s
            // and a next lap of 5 s, 4 / 5 gives 34.8 rounds; the unfinished lap itself is not
            // returned.
            if (at + t > duration) {
                // The part of the lap begun when time ran out, in hundredths, never a whole lap.
                st.rounds = runde + std::floor((duration - at) / t * 100.0) / 100.0;
                break;
            }
            at += t;
            ++runde;
            laps.push_back({at, int(s), runde, t, chaos});
            // A bestLap of 0 stands for no lap yet, so the stint must come in with it at 0. On
            // equal times the earlier lap stays.
            if (st.bestLap == 0 || t < st.best) {
                st.best = t;
                st.bestLap = runde;
            }
        }
    }
    return laps;
}

void sortByTiming(std::vector<RunLap>& laps) {
    // Laps of different lanes can end at the same moment. The stint index settles such ties, so
    // the order does not depend on how std::sort treats equal elements.
    std::sort(laps.begin(), laps.end(), [](const RunLap& a, const RunLap& b) {
        return a.at != b.at ? a.at < b.at : a.stint < b.stint;
    });
}

std::vector<Standing> standings(const std::vector<Total>& totals) {
    const std::size_t n = totals.size();
    std::vector<std::size_t> byPlace(n);
    for (std::size_t i = 0; i < n; ++i)
        byPlace[i] = i;
    std::stable_sort(byPlace.begin(), byPlace.end(), [&](std::size_t a, std::size_t b) {
        return totals[a].rounds != totals[b].rounds ? totals[a].rounds > totals[b].rounds
                                                    : totals[a].time < totals[b].time;
    });
    // Indexed like totals, not by place. Rounds of 40.5, 42.25 and 41 give the places 3, 1, 2, the
    // gaps to the leader 1.75, 0, 1.25 and to the next better 0.5, 0, 1.25. Gaps count laps only,
    // so drivers separated by time alone show 0.
    std::vector<Standing> out(n);
    for (std::size_t p = 0; p < n; ++p) {
        const std::size_t i = byPlace[p];
        out[i].place = int(p) + 1;
        out[i].toLeader = round2(totals[byPlace[0]].rounds - totals[i].rounds);
        out[i].toNext = p == 0 ? 0.0 : round2(totals[byPlace[p - 1]].rounds - totals[i].rounds);
    }
    return out;
}

} // namespace korax::demo::racegen
