// Writing race databases: the raw Jet writer with two million laps of seven columns, and the
// generator's benchmark file (200 races, the 24-hour finale, about two million laps).

#include "demo/race_generator.h"
#include "jetwrite/jet_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace korax::jet;
using namespace korax::jetwrite;
using namespace korax::demo;

namespace {

// Both benchmarks write a whole database per iteration, at one path in a temporary directory that
// outlasts the iterations and is removed when the function returns. This one computes its rows by
// plain arithmetic and drives JetWriter directly, so its time holds none of the generator's work;
// the other goes through generateRaceDatabase.
void writeTwoMillionLaps(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("laps.mdb"));
    for (auto _ : state) {
        JetWriter w(path);
        JetTableWriter& laps = w.addTable(QStringLiteral("zeittab"), {{"RennenID", ColumnType::LongInteger},
                                                                      {"Durchgang", ColumnType::LongInteger},
                                                                      {"LaufNr", ColumnType::LongInteger},
                                                                      {"SpurNr", ColumnType::LongInteger},
                                                                      {"Runde", ColumnType::LongInteger},
                                                                      {"RundenZeit", ColumnType::Double},
                                                                      {"chaosrunde", ColumnType::Boolean}});
        for (int i = 0; i < 2'000'000; ++i) {
            // Setters take column positions in the order of the addTable list. A race has 10,000
            // rows and a run 400, 50 rounds on 8 lanes: row 405 is race 1, run 2, lane 6, round 1.
            laps.setInt(0, 1 + i / 10000).setInt(1, 1).setInt(2, 1 + i / 400 % 50).setInt(3, 1 + i % 8);
            laps.setInt(4, 1 + i / 8 % 50).setReal(5, 4.0 + (i % 4000) / 1000.0).setBool(6, i % 101 == 0);
            laps.addRow();
        }
        // Inside the loop, so finishing the file is part of the measured time.
        w.finish();
    }
    state.SetItemsProcessed(state.iterations() * 2'000'000);
}
BENCHMARK(writeTwoMillionLaps)->Unit(benchmark::kMillisecond)->Iterations(3);

void generateBenchmarkDatabase(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("trakondatv1.mdb"));
    RaceGeneratorSummary s;
    for (auto _ : state)
        s = generateRaceDatabase(path, RaceGeneratorOptions::benchmark());
    // The summary and the file size are those of the last iteration.
    state.counters["laps"] = double(s.laps);
    state.counters["MB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}
BENCHMARK(generateBenchmarkDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // BENCHMARK_MAIN would create no QCoreApplication, hence a main of its own.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
