#pragma once

#include <QString>
#include <cstdint>

namespace korax::demo {

// A seeded generator of realistic race databases, for the demo and the benchmark. The same
// options give the same file, byte for byte.
//
// Every race runs on one of a few club tracks with 2 to 8 lanes. The drivers (German names,
// umlauts included) qualify over a few laps, then drive one or more heats (Durchgang); in
// each heat they drive in groups of at most the lane count, and a group drives one run
// (LaufNr) per lane so that everyone drives every lane once. A run lasts a few minutes; lap
// times of a few seconds follow the track, the lane and the driver's skill and consistency,
// with slow anomalous laps (crashes, above 8 s) and track-wide chaos phases whose laps are
// marked chaosrunde. Laps of one run are stored in the order they were timed, interleaved
// across the lanes. Results carry positions, laps, times and the gaps to the leader and to
// the next better driver; tblbahndaten holds every track's records per lane.
struct RaceGeneratorOptions {
    std::uint64_t seed = 1;
    int raceCount = 12; // at least 1
    int schemaVersion = 2;
    // The newest race becomes a 24-hour team race on 8 lanes: about 150,000 laps in 800 stints.
    bool enduranceFinale = false;
    // Length of a club race's runs in minutes; 0 draws three to five. Longer runs give longer
    // stints (about ten laps a minute).
    int runMinutes = 0;

    // The benchmark's file: 200 races ending in the 24-hour race, about 2 million laps (~67 MB).
    static RaceGeneratorOptions benchmark(std::uint64_t seed = 24);
    // A club's archive of ten years: 2,000 races ending in the 24-hour race, about 20 million
    // laps (~0.5 GB).
    static RaceGeneratorOptions archive(std::uint64_t seed = 24);
    // The demo's file: six races on tracks of 4 to 6 lanes with twenty-minute runs, the size of
    // most club tracks and of the stints clubs drive.
    static RaceGeneratorOptions demo();
};

struct RaceGeneratorSummary {
    int races = 0;
    int tracks = 0;
    std::int64_t results = 0;
    std::int64_t stints = 0;
    std::int64_t laps = 0;
};

// Writes a new race database at path (replacing it when complete). Throws DbError.
RaceGeneratorSummary generateRaceDatabase(const QString& path, const RaceGeneratorOptions& options);

} // namespace korax::demo
