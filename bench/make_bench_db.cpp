// Writes the benchmark's race database: 200 races ending in a 24-hour race, about 2 million
// laps. The same seed gives the same file, so bench/run keeps it by seed between runs.
//
//   make_bench_db FILE [SEED]
#include "demo/race_generator.h"
#include "jet/db_error.h"

#include <QCoreApplication>
#include <QTextStream>
#include <charconv>
#include <cstring>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc < 2 || argc > 3) {
        err << "Aufruf: make_bench_db DATEI [SEED]\n";
        return 2;
    }
    std::uint64_t seed = 24;
    if (argc == 3) {
        const char* s = argv[2];
        const auto [end, ec] = std::from_chars(s, s + std::strlen(s), seed);
        if (ec != std::errc() || *end != '\0') {
            err << "Ungültiger Seed: " << s << "\n";
            return 2;
        }
    }
    try {
        const auto summary = korax::db::generateRaceDatabase(
            QString::fromLocal8Bit(argv[1]), korax::db::RaceGeneratorOptions::benchmark(seed));
        QTextStream(stdout) << summary.races << " Rennen, " << summary.stints << " Stints, " << summary.laps
                            << " Runden\n";
    } catch (const korax::db::DbError& e) {
        err << e.message() << "\n";
        return 1;
    }
    return 0;
}
