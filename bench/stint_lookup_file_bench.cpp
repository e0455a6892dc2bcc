// The report's per-stint lookups through the data source on a race database file: 800 stints
// (4 heats, 25 runs, 8 lanes) of one race with 150,000 laps, among the laps of other races.
// Each lookup reads the file as it is on disk now, so this measures the snapshot check of the
// reader together with the query layer.
#include "db/data_source.h"
#include "jetwrite/jet_writer.h"
#include "race/stint_lookups.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

using namespace korax::base;
using namespace korax::jet;
using namespace korax::db;
using namespace korax::jetwrite;
using namespace korax::race;

namespace {

QString writeRaces(const QString& dir, int races) {
    const QString path = dir + QStringLiteral("/trakondatv1.mdb");
    JetWriter writer(path);
    const QVector<JetColumnSpec> columns = {{QStringLiteral("RennenID"), ColumnType::LongInteger},
                                            {QStringLiteral("Durchgang"), ColumnType::LongInteger},
                                            {QStringLiteral("LaufNr"), ColumnType::LongInteger},
                                            {QStringLiteral("SpurNr"), ColumnType::LongInteger},
                                            {QStringLiteral("Runde"), ColumnType::LongInteger},
                                            {QStringLiteral("RundenZeit"), ColumnType::Double},
                                            {QStringLiteral("chaosrunde"), ColumnType::Boolean}};
    auto& laps = writer.addTable(QStringLiteral("Zeittab"), columns);
    for (int race = 1; race <= races; ++race)
        for (int heat = 1; heat <= 4; ++heat)
            for (int run = 1; run <= 25; ++run)
                for (int lap = 1; lap <= 188; ++lap)
                    for (int lane = 1; lane <= 8; ++lane)
                        laps.addRow(std::vector<Value>{
                            Value::int32(race), Value::int32(heat), Value::int32(run), Value::int32(lane),
                            Value::int32(lap), Value::real(5.0 + (lap * 7 + lane * 3) % 11),
                            Value::boolean(lap % 17 == 0)});
    writer.finish();
    return path;
}

qint64 report(DataSource& dataKorax1) {
    qint64 total = 0;
    for (int heat = 1; heat <= 4; ++heat)
        for (int run = 1; run <= 25; ++run)
            for (int lane = 1; lane <= 8; ++lane)
                total += GetAnomalie(
                    dataKorax1, {Value::int32(1), Value::int32(run), Value::int32(lane), Value::int32(heat)},
                    u"8");
    return total;
}

void stintCounts(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeRaces(dir.path(), int(state.range(0)));
    DataSource dataKorax1;
    dataKorax1.setDatabaseName(path);
    report(dataKorax1); // the first report builds the indexes
    for (auto _ : state)
        benchmark::DoNotOptimize(report(dataKorax1));
}

} // namespace

BENCHMARK(stintCounts)->Arg(1)->Arg(13)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
