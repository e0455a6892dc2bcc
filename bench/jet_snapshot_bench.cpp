// The reader's costs on a lap-table-sized table: 2 million rows (about 64 MB) grown from a
// corpus table on a page-map usage map. A cold snapshot decodes every page; a warm one finds
// all pages unchanged; the walks read one fixed column of every row.
#include "../tests/support/grown_table.h"
#include "db/database.h"
#include "db/jet_table.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace korax;

namespace {

QString corpusFile(const QString& name) {
    const QString env = qEnvironmentVariable("KORAX_CORPUS_DIR");
    const QDir here = QFileInfo(QStringLiteral(__FILE__)).dir();
    for (const QString& dir : {env, here.filePath(QStringLiteral("../../shared/corpus")),
                               here.filePath(QStringLiteral("../../../shared/corpus"))})
        if (!dir.isEmpty() && QFileInfo::exists(QDir(dir).filePath(name)))
            return QDir(dir).filePath(name);
    return {};
}

struct BigFile {
    QTemporaryDir dir;
    QString path;
    BigFile() {
        const QString source = corpusFile(QStringLiteral("jackcess-compIndexTestV2000.mdb"));
        std::uint32_t tdef = 0;
        {
            db::Database d(source);
            tdef = d.table(u"Table1")->tdefPage;
        }
        const auto grown = test::growTable(source, QStringLiteral("Table1"), tdef, 2000000);
        path = dir.filePath(QStringLiteral("laps.mdb"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(grown.image);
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
        const auto s = database.snapshot(u"Table1");
        benchmark::DoNotOptimize(s->rowCount());
    }
    state.SetLabel("2,000,384 rows");
}
BENCHMARK(ColdSnapshot)->Unit(benchmark::kMillisecond);

void WarmSnapshot(benchmark::State& state) {
    db::Database database(bigFile().path);
    const auto first = database.snapshot(u"Table1");
    for (auto _ : state) {
        const auto s = database.snapshot(u"Table1");
        if (s != first)
            state.SkipWithError("unchanged table gave a new snapshot");
    }
}
BENCHMARK(WarmSnapshot)->Unit(benchmark::kMillisecond);

void WalkNumbers(benchmark::State& state) {
    db::Database database(bigFile().path);
    const auto s = std::dynamic_pointer_cast<const db::JetTableSnapshot>(database.snapshot(u"Table1"));
    for (auto _ : state) {
        double sum = 0;
        for (qsizetype r = 0; r < s->rowCount(); ++r) {
            double d = 0;
            if (s->number(r, 0, d))
                sum += d;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(WalkNumbers)->Unit(benchmark::kMillisecond);

void WalkValues(benchmark::State& state) {
    db::Database database(bigFile().path);
    const auto s = database.snapshot(u"Table1");
    for (auto _ : state) {
        double sum = 0;
        for (qsizetype r = 0; r < s->rowCount(); ++r)
            sum += s->value(r, 0).toDouble();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(WalkValues)->Unit(benchmark::kMillisecond);

void WalkTexts(benchmark::State& state) {
    db::Database database(bigFile().path);
    const auto s = database.snapshot(u"Table1");
    for (auto _ : state) {
        qsizetype chars = 0;
        for (qsizetype r = 0; r < s->rowCount(); ++r)
            chars += s->value(r, 1).textValue().size();
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK(WalkTexts)->Unit(benchmark::kMillisecond);

void CorpusLargestTableColdSnapshot(benchmark::State& state) {
    const QString path = corpusFile(QStringLiteral("mdbtestdata-nwind.mdb"));
    for (auto _ : state) {
        db::Database database(path);
        const auto s = database.snapshot(u"Order Details");
        benchmark::DoNotOptimize(s->rowCount());
    }
}
BENCHMARK(CorpusLargestTableColdSnapshot)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
