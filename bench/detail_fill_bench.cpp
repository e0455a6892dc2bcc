// A race click in the window on an unchanged file: lbRennen_FelderFuellen on the two data
// sources of a warm database reads the file again (it must see the file as it is now) but
// decodes no lap again: the unchanged lap table comes back as the same snapshot, with the
// partitions of earlier clicks. Measured against reading the file once, and against the
// first click, which decodes everything.
//
// The benchmark's database (bench/run passes it in KORAX_BENCH_DB), else one generated here.
#include "browser/race_detail.h"
#include "browser/race_list.h"
#include "db/data_source.h"
#include "demo/race_generator.h"
#include "race/race_file.h"
#include "race/schema.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace korax;

namespace {

struct BenchFile {
    QTemporaryDir dir;
    QString path;
    BenchFile() {
        path = qEnvironmentVariable("KORAX_BENCH_DB");
        if (path.isEmpty()) {
            path = dir.filePath(QStringLiteral("bench.mdb"));
            demo::generateRaceDatabase(path, demo::RaceGeneratorOptions::benchmark());
        }
    }
};

const QString& benchFile() {
    static const BenchFile f;
    return f.path;
}

// The newest race, as the window selects it after filling the race list.
browser::DetailInputs newestRace(race::RaceFile& file) {
    browser::RaceList list;
    browser::RennenFuellen(list, file.dataKorax);
    browser::DetailInputs in;
    in.raceId = list.selected() ? list.selected()->id : 0;
    file.detectKoraxVers();
    in.txtSpuren = QStringLiteral("8");
    return in;
}

void ReadFileOnce(benchmark::State& state) {
    QFile f(benchFile());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        state.SkipWithError("cannot open the file");
        return;
    }
    std::vector<char> buffer(std::size_t(1) << 20);
    for (auto _ : state) {
        f.seek(0);
        qint64 total = 0;
        for (qint64 n; (n = f.read(buffer.data(), qint64(buffer.size()))) > 0;)
            total += n;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * f.size());
}
BENCHMARK(ReadFileOnce)->Unit(benchmark::kMillisecond);

// The first click after opening the file: every table is read and the lap table partitioned.
void DetailFillFirstClick(benchmark::State& state) {
    for (auto _ : state) {
        race::RaceFile file;
        file.setDatabaseName(benchFile());
        const browser::DetailInputs in = newestRace(file);
        browser::RaceDetail view;
        browser::lbRennen_FelderFuellen(view, in, file);
        benchmark::DoNotOptimize(view.list2.size());
    }
}
BENCHMARK(DetailFillFirstClick)->Unit(benchmark::kMillisecond);

// Every further click on the unchanged file.
void DetailFillWarm(benchmark::State& state) {
    race::RaceFile file;
    file.setDatabaseName(benchFile());
    const browser::DetailInputs in = newestRace(file);
    browser::RaceDetail view;
    browser::lbRennen_FelderFuellen(view, in, file);
    const qsizetype lines = view.list2.size();
    for (auto _ : state) {
        browser::lbRennen_FelderFuellen(view, in, file);
        if (view.list2.size() != lines)
            state.SkipWithError("a click on the unchanged file showed something else");
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(DetailFillWarm)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
