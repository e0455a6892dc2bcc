// The reader's costs on the benchmark's season file: zeittab with about 2 million laps in a
// 67 MB database from the race generator. A cold snapshot locates every row; a warm one finds
// all pages unchanged; the walks read one column, or every column, of every row.
#include "db/database.h"
#include "demo/race_generator.h"
#include "jet/jet_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace korax;

namespace {

// The Access-written test files of the repository.
QString corpusFile(const QString& name) {
    return QDir(QStringLiteral(KORAX_CORPUS_DIR)).filePath(name);
}

struct BigFile {
    QTemporaryDir dir;
    QString path;
    BigFile() : path(dir.filePath(QStringLiteral("trakondatv1.mdb"))) {
        demo::generateRaceDatabase(path, demo::RaceGeneratorOptions::benchmark());
    }
};

const BigFile& bigFile() {
    static const BigFile f;
    return f;
}

void ColdSnapshot(benchmark::State& state) {
    const QString path = bigFile().path;
    for (auto _ : state) {
        db::Database database(path);
        const auto s = database.snapshot(u"zeittab");
        benchmark::DoNotOptimize(s->rowCount());
    }
}
BENCHMARK(ColdSnapshot)->Unit(benchmark::kMillisecond);

void WarmSnapshot(benchmark::State& state) {
    db::Database database(bigFile().path);
    const auto first = database.snapshot(u"zeittab");
    for (auto _ : state) {
        const auto s = database.snapshot(u"zeittab");
        if (s != first)
            state.SkipWithError("unchanged table gave a new snapshot");
    }
}
BENCHMARK(WarmSnapshot)->Unit(benchmark::kMillisecond);

// The same where the file's times cannot tell that nothing changed (a network share, or a file
// changed within the last second): every page is read again and compared with the snapshot's.
void WarmSnapshotTimesChanged(benchmark::State& state) {
    db::Database database(bigFile().path);
    const auto first = database.snapshot(u"zeittab");
    const QByteArray name = QFile::encodeName(bigFile().path);
    for (auto _ : state) {
        state.PauseTiming();
        ::utimensat(AT_FDCWD, name.constData(), nullptr, 0);
        state.ResumeTiming();
        const auto s = database.snapshot(u"zeittab");
        if (s != first)
            state.SkipWithError("unchanged table gave a new snapshot");
    }
}
BENCHMARK(WarmSnapshotTimesChanged)->Unit(benchmark::kMillisecond);

void WalkNumbers(benchmark::State& state) {
    db::Database database(bigFile().path);
    const auto s = std::dynamic_pointer_cast<const jet::JetTableSnapshot>(database.snapshot(u"zeittab"));
    for (auto _ : state) {
        double sum = 0;
        const int col = s->def().columnIndex(u"RundenZeit");
        for (qsizetype r = 0; r < s->rowCount(); ++r) {
            double d = 0;
            if (s->number(r, col, d))
                sum += d;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(WalkNumbers)->Unit(benchmark::kMillisecond);

void WalkValues(benchmark::State& state) {
    db::Database database(bigFile().path);
    const auto s = database.snapshot(u"zeittab");
    for (auto _ : state) {
        double sum = 0;
        const int col = s->def().columnIndex(u"RundenZeit");
        for (qsizetype r = 0; r < s->rowCount(); ++r)
            sum += s->value(r, col).toDouble();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(WalkValues)->Unit(benchmark::kMillisecond);

void WalkRows(benchmark::State& state) {
    db::Database database(bigFile().path);
    const auto s = database.snapshot(u"zeittab");
    const int columns = int(s->def().columns.size());
    for (auto _ : state) {
        qsizetype nonNull = 0;
        for (qsizetype r = 0; r < s->rowCount(); ++r)
            for (int c = 0; c < columns; ++c)
                nonNull += !s->value(r, c).isNull();
        benchmark::DoNotOptimize(nonNull);
    }
}
BENCHMARK(WalkRows)->Unit(benchmark::kMillisecond);

void CorpusLargestTableColdSnapshot(benchmark::State& state) {
    const QString path = corpusFile(QStringLiteral("jackcess-compIndexTestV2000.mdb"));
    for (auto _ : state) {
        db::Database database(path);
        const auto s = database.snapshot(u"Table1");
        benchmark::DoNotOptimize(s->rowCount());
    }
}
BENCHMARK(CorpusLargestTableColdSnapshot)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
