// Writes the benchmark's race database: 200 races ending in a 24-hour race, about 2 million
// laps; with --archive a club's archive of 2,000 races, about 20 million laps. The same seed
// gives the same file, so bench/run keeps it by seed between runs.
//
//   make_bench_db [--archive] FILE [SEED]
#include "base/db_error.h"
#include "demo/race_generator.h"

#include <QCoreApplication>
#include <QTextStream>
#include <charconv>
#include <cstring>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const bool archive = argc > 1 && std::strcmp(argv[1], "--archive") == 0;
    const int first = archive ? 2 : 1; // the file
    const int given = argc - first;
    if (given < 1 || given > 2) {
        err << "Aufruf: make_bench_db [--archive] DATEI [SEED]\n";
        return 2;
    }
    std::uint64_t seed = 24;
    if (given == 2) {
        const char* s = argv[first + 1];
        const auto [end, ec] = std::from_chars(s, s + std::strlen(s), seed);
        if (ec != std::errc() || *end != '\0') {
            err << "Ungültiger Seed: " << s << "\n";
            return 2;
        }
    }
    try {
        const auto summary =
            korax::demo::generateRaceDatabase(QString::fromLocal8Bit(argv[first]),
                                              archive ? korax::demo::RaceGeneratorOptions::archive(seed)
                                                      : korax::demo::RaceGeneratorOptions::benchmark(seed));
        QTextStream(stdout) << summary.races << " Rennen, " << summary.stints << " Stints, " << summary.laps
                            << " Runden\n";
    } catch (const korax::base::DbError& e) {
        err << e.message() << "\n";
        return 1;
    }
    return 0;
}
