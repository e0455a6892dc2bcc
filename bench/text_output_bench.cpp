// The per-lap costs of the report: a lap time through its pattern, a cell escaped, a line encoded.
#include "text/html_text.h"
#include "text/number_format.h"

#include <benchmark/benchmark.h>
#include <vector>

using korax::base::Value;
using namespace korax::text;

namespace {

// Timed laps in thousandths, as a lap counter delivers them (short decimal forms), or with
// the full 17 digits that computed values have; and the same as singles.
std::vector<Value> lapTimes(int kind) {
    std::vector<Value> v;
    v.reserve(150000);
    for (int i = 0; i < 150000; ++i) {
        // Runs from 4.0 to 13.972 and starts over after 9973 values; from i = 6000 on there are
        // two digits before the point.
        const double ms = (4000 + i % 9973) / 1000.0;
        // Steps of 0.001237 give more decimals than the pattern shows: i = 1 is 4.001237.
        const double computed = 4.0 + (i % 9973) * 0.001237;
        v.push_back(kind == 0   ? Value::real(ms)
                    : kind == 1 ? Value::real(computed)
                                : Value::single(float(ms)));
    }
    return v;
}

// The laps are built before the loop and the pattern is constexpr, so neither counts towards the
// measured time.
void FormatLapTimes(benchmark::State& state) {
    const auto laps = lapTimes(int(state.range(0)));
    constexpr NumberPattern pattern("0.000");
    QString line;
    for (auto _ : state) {
        for (const Value& lap : laps) {
            // Unlike clear(), resize(0) keeps the buffer, so the loop measures formatting rather
            // than an allocation per lap.
            line.resize(0);
            line += QLatin1StringView("<td>");
            appendNumber(line, lap, pattern, u',');
            line += QLatin1StringView("</td>");
            benchmark::DoNotOptimize(line.constData());
        }
    }
    state.SetItemsProcessed(state.iterations() * qint64(laps.size()));
}
BENCHMARK(FormatLapTimes)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The numbers run from 0 to 399, thus one to three digits. Building each Value is part of the
// measurement.
void GeneralFormOfLapNumbers(benchmark::State& state) {
    QString line;
    for (auto _ : state) {
        for (int i = 0; i < 150000; ++i) {
            line.resize(0);
            appendGeneral(line, Value::int32(i % 400), u',');
            benchmark::DoNotOptimize(line.constData());
        }
    }
    state.SetItemsProcessed(state.iterations() * 150000);
}
BENCHMARK(GeneralFormOfLapNumbers)->Unit(benchmark::kMillisecond);

void EncodeReportLines(benchmark::State& state) {
    // Every character here exists in Windows-1252, so the fallback for unmappable ones is never
    // needed.
    const QString plain = QStringLiteral("<tr><td>Jörg Müller</td><td>Blitz-</td><td>12,345</td></tr>");
    // The quotes and the euro sign are in Windows-1252 but not in Latin-1; 中 is in neither and
    // takes the numeric reference.
    const QString foreign = QStringLiteral("<tr><td>Li 中 Wei</td><td>„Blitz“ €</td><td>12,345</td></tr>");
    const QString& line = state.range(0) ? foreign : plain;
    QByteArray out;
    for (auto _ : state) {
        for (int i = 0; i < 200000; ++i) {
            out.resize(0);
            appendWindows1252(out, line, Unmappable::NumericReference);
            benchmark::DoNotOptimize(out.constData());
        }
    }
    // Lets the rate be reported per line instead of per pass of 200,000.
    state.SetItemsProcessed(state.iterations() * 200000);
}
BENCHMARK(EncodeReportLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The name holds no markup characters such as & or <, so this is the cost of text with no markup
// to escape.
void EscapeDriverNames(benchmark::State& state) {
    const QString name = QStringLiteral("Jörg Müller");
    QString line;
    for (auto _ : state) {
        for (int i = 0; i < 200000; ++i) {
            line.resize(0);
            appendHtmlEscaped(line, name);
            benchmark::DoNotOptimize(line.constData());
        }
    }
}
BENCHMARK(EscapeDriverNames)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
