// The query layer alone, on laps held in memory: the report's per-stint lookups (800 stints of
// one race with 150,000 laps: 4 heats, 25 runs, 8 lanes), optionally among the laps of other
// races, and the 20 fastest laps of a race.
#include "db/query_engine.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace korax::base;
using namespace korax::jet;
using namespace korax::db;

namespace {

class LapTable : public TableData {
public:
    LapTable(int races, int lapsPerStint) {
        const char* names[] = {"RennenID", "Durchgang",  "LaufNr",    "SpurNr",
                               "Runde",    "RundenZeit", "chaosrunde"};
        const ColumnType types[] = {ColumnType::LongInteger, ColumnType::LongInteger, ColumnType::LongInteger,
                                    ColumnType::LongInteger, ColumnType::LongInteger, ColumnType::Double,
                                    ColumnType::Boolean};
        for (int i = 0; i < 7; ++i) {
            ColumnDef c;
            c.name = QString::fromLatin1(names[i]);
            c.type = types[i];
            def_.columns.push_back(c);
        }
        def_.name = QStringLiteral("zeittab");
        // Laps arrive as the race runs: stint after stint, races after one another.
        for (int race = 1; race <= races; ++race)
            for (int heat = 1; heat <= 4; ++heat)
                for (int run = 1; run <= 25; ++run)
                    for (int lap = 1; lap <= lapsPerStint; ++lap)
                        for (int lane = 1; lane <= 8; ++lane)
                            rows_.push_back(
                                {race, heat, run, lane, lap,
                                 5.0 +
                                     ((lap * 7919 + lane * 104729 + run * 31 + heat * 17) % 100000) / 10000.0,
                                 lap % 17 == 0});
    }
    const TableDef& def() const override { return def_; }
    qsizetype rowCount() const override { return qsizetype(rows_.size()); }
    // Values are made on each read, as a reader decodes them from a page.
    Value value(qsizetype row, int column) const override {
        const Lap& l = rows_[size_t(row)];
        switch (column) {
        case 0:
            return Value::int32(l.race);
        case 1:
            return Value::int32(l.heat);
        case 2:
            return Value::int32(l.run);
        case 3:
            return Value::int32(l.lane);
        case 4:
            return Value::int32(l.lap);
        case 5:
            return Value::real(l.time);
        default:
            return Value::boolean(l.chaos);
        }
    }
    bool isNull(qsizetype, int) const override { return false; }

private:
    struct Lap {
        qint32 race, heat, run, lane, lap;
        double time;
        bool chaos;
    };
    TableDef def_;
    std::vector<Lap> rows_;
};

qint64 allStints(QueryEngine& engine, const std::shared_ptr<const TableData>& laps, int race) {
    qint64 total = 0;
    for (int heat = 1; heat <= 4; ++heat)
        for (int run = 1; run <= 25; ++run)
            for (int lane = 1; lane <= 8; ++lane) {
                Query q = Query::from(QStringLiteral("zeittab"))
                              .where(QStringLiteral("RennenID"), Value::int32(race))
                              .where(QStringLiteral("LaufNr"), Value::int32(run))
                              .where(QStringLiteral("SpurNr"), Value::int32(lane))
                              .where(QStringLiteral("Durchgang"), Value::int32(heat))
                              .whereFalse(QStringLiteral("chaosrunde"))
                              .whereGreater(QStringLiteral("RundenZeit"), Value::real(8.0))
                              .countOf(QStringLiteral("Runde"));
                total += *engine.run(q, laps)->count;
            }
    return total;
}

// 800 lookups on a fresh snapshot: includes building the indexes.
void firstReport(benchmark::State& state) {
    const auto laps = std::make_shared<LapTable>(int(state.range(0)), 188);
    for (auto _ : state) {
        state.PauseTiming();
        // A copy is a new snapshot object, so the indexes are built again.
        const auto fresh = std::make_shared<LapTable>(*laps);
        QueryEngine engine;
        state.ResumeTiming();
        benchmark::DoNotOptimize(allStints(engine, fresh, 1));
    }
    state.counters["rows"] = double(laps->rowCount());
}

// 800 lookups when the snapshot is unchanged since the last report.
void nextReport(benchmark::State& state) {
    const std::shared_ptr<const TableData> laps = std::make_shared<LapTable>(int(state.range(0)), 188);
    QueryEngine engine;
    allStints(engine, laps, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(allStints(engine, laps, 1));
    state.counters["rows"] = double(laps->rowCount());
}

// The top-20 statistics: the race's laps ordered by lap time, the first 20 with their ties.
void fastestLaps(benchmark::State& state) {
    const std::shared_ptr<const TableData> laps = std::make_shared<LapTable>(int(state.range(0)), 188);
    QueryEngine engine;
    const Query q = Query::from(QStringLiteral("zeittab"))
                        .where(QStringLiteral("RennenID"), Value::int32(1))
                        .orderedBy({QStringLiteral("RundenZeit")})
                        .first(20);
    engine.run(q, laps);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.run(q, laps)->size());
}

} // namespace

BENCHMARK(fastestLaps)->Arg(1)->Arg(13)->Unit(benchmark::kMillisecond);
BENCHMARK(firstReport)->Arg(1)->Arg(13)->Unit(benchmark::kMillisecond);
BENCHMARK(nextReport)->Arg(1)->Arg(13)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
