// The report and the lap file of the newest race written again and again on a warm database,
// so that what is timed is mostly the formatting and writing, not the first decoding of the
// file. WalkLaps runs the lap file's queries and reads the same fields without writing
// anything: the difference to WriteLapFile is what the writing costs.
//
// The benchmark's database (bench/run passes it in KORAX_BENCH_DB), else one generated here.
#include "base/number_text.h"
#include "browser/race_detail.h"
#include "browser/race_list.h"
#include "db/data_source.h"
#include "db/database.h"
#include "demo/race_generator.h"
#include "export/lap_file.h"
#include "race/race_file.h"
#include "race/schema.h"
#include "report/report.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace korax;

namespace {

struct BenchSetup {
    QTemporaryDir dir;
    QString path;
    QString out;
    qint32 raceId = 0;
    browser::RaceDetail detail;
    race::RaceFile file;
    db::DataSource& dataKorax = file.dataKorax;
    db::DataSource& dataKorax1 = file.dataKorax1;

    BenchSetup() {
        path = qEnvironmentVariable("KORAX_BENCH_DB");
        if (path.isEmpty()) {
            path = dir.filePath(QStringLiteral("bench.mdb"));
            demo::generateRaceDatabase(path, demo::RaceGeneratorOptions::benchmark());
        }
        out = dir.path();
        file.setDatabaseName(path);
        browser::RaceList list;
        browser::RennenFuellen(list, dataKorax);
        raceId = list.selected() ? list.selected()->id : 0;
        file.detectKoraxVers();
        browser::DetailInputs in;
        in.raceId = raceId;
        in.txtSpuren = QStringLiteral("8");
        browser::lbRennen_FelderFuellen(detail, in, file);
    }
};

BenchSetup& setup() {
    static BenchSetup s;
    return s;
}

exporter::LapFileInputs lapFileInputs(QChar separator) {
    BenchSetup& s = setup();
    exporter::LapFileInputs in;
    in.ausgabePfad = s.out;
    in.rStart = s.detail.rStart;
    in.strecke = s.detail.strecke;
    in.raceId = s.raceId;
    in.decimalSeparator = separator;
    return in;
}

void WriteLapFile(benchmark::State& state) {
    BenchSetup& s = setup();
    const exporter::LapFileInputs in = lapFileInputs(state.range(0) ? u',' : u'.');
    for (auto _ : state)
        benchmark::DoNotOptimize(exporter::writeLapFile(in, s.file));
}
BENCHMARK(WriteLapFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The lap file's walk: the same stint and lap queries, the same fields read, nothing written.
void WalkLaps(benchmark::State& state) {
    BenchSetup& s = setup();
    namespace stints = race::schema::fahrerlaufergtab;
    namespace laps = race::schema::zeittab;
    const base::Value raceKey = race::keyValue(s.file.koraxVers, s.raceId);
    for (auto _ : state) {
        const db::ReadScope scope(s.dataKorax.database());
        s.dataKorax.setRecordSource(db::Query::from(stints::table)
                                        .where(stints::rennenId, raceKey)
                                        .orderedBy({stints::durchgang, stints::laufNr, stints::spurNr}));
        s.dataKorax.refresh();
        double sum = 0;
        for (; !s.dataKorax.eof(); s.dataKorax.moveNext()) {
            s.dataKorax1.setRecordSource(db::Query::from(laps::table)
                                             .where(laps::rennenId, raceKey)
                                             .where(laps::laufNr, s.dataKorax.field(stints::laufNr))
                                             .where(laps::durchgang, s.dataKorax.field(stints::durchgang))
                                             .where(laps::spurNr, s.dataKorax.field(stints::spurNr))
                                             .orderedBy({laps::laufNr, laps::runde}));
            s.dataKorax1.refresh();
            for (; !s.dataKorax1.eof(); s.dataKorax1.moveNext())
                sum += s.dataKorax1.field(laps::rundenZeit).toDouble() +
                       s.dataKorax1.field(laps::runde).toDouble() +
                       s.dataKorax1.field(laps::spurNr).toDouble();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(WalkLaps)->Unit(benchmark::kMillisecond);

// Every section with the stint details.
void WriteReport(benchmark::State& state) {
    BenchSetup& s = setup();
    report::ReportInputs in;
    in.takeRaceFields(s.detail);
    in.ausgabePfad = s.out;
    in.raceId = s.raceId;
    in.chkAusgabe.fill(1);
    in.txtMinZeit = QStringLiteral("0.2");
    in.txtSpuren = QStringLiteral("8");
    in.txtAnomalie = QStringLiteral("8");
    in.farben.fill(QStringLiteral("#FFFFFF"));
    in.decimalSeparator = state.range(0) ? u',' : u'.';
    for (auto _ : state)
        benchmark::DoNotOptimize(report::writeReport(in, s.file));
}
BENCHMARK(WriteReport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
