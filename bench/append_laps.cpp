// Appends laps to the lap table of a copy of the benchmark's season file as a running race
// would: batches of a second's laps, each one batch of pages written once and one fsync, and
// prints the laps per second beside the page writes per lap. Exits 1 below the target.
//
//   append_laps FILE [BATCHES] [LAPS_PER_BATCH]
#include "base/db_error.h"
#include "jetwrite/jet_appender.h"
#include "race/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace korax::base;
using namespace korax::jet;
using namespace korax::jetwrite;
using namespace korax::race;

// Rows are built outside the timer, so a batch's time covers only TableAppender::append. One
// appender stays open for the whole run: opening it is timed apart, its column lookups serve every
// batch, and the statistics it returns are summed for the page counts. The verdict rests on the
// median batch, so a few slow ones show in the printout without failing the run. Exit code 2 means
// a wrong number of arguments; 1 means a missed target or a DbError.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "Aufruf: append_laps DATEI [STAPEL] [RUNDEN_JE_STAPEL]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    // atoi gives 0 for text that is no number; the floor of 1 turns that, or a negative count,
    // into one batch, so the median and the divisions below never meet an empty run.
    const int batches = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;
    const int perBatch = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2000;
    constexpr double kTarget = 2000; // laps per second
    try {
        QElapsedTimer opened;
        opened.start();
        TableAppender laps(path, schema::zeittab::table);
        const double openMs = opened.nsecsElapsed() / 1e6;
        const TableDef& def = laps.def();
        namespace zt = schema::zeittab;
        const int cRennen = laps.column(zt::rennenId), cDurchgang = laps.column(zt::durchgang),
                  cLauf = laps.column(zt::laufNr), cSpur = laps.column(zt::spurNr),
                  cRunde = laps.column(zt::runde), cZeit = laps.column(zt::rundenZeit),
                  cChaos = laps.column(zt::chaosrunde);
        std::vector<double> seconds;
        long long pageWrites = 0;
        long long newPages = 0;
        // Counts on across batches, so no lane gets the same round twice in a run; a batch of 2000
        // laps adds 250 rounds.
        int runde = 0;
        for (int b = 0; b < batches; ++b) {
            // A second's laps of a race of many lanes: lanes 1 to 8 in turn.
            std::vector<AppendRow> rows(std::size_t(perBatch), AppendRow(std::size_t(def.columns.size())));
            for (int i = 0; i < perBatch; ++i) {
                // Cells are addressed by the column positions looked up in the table; columns not
                // set here keep the default value the row was made with.
                AppendRow& r = rows[std::size_t(i)];
                const int lane = i % 8 + 1;
                if (lane == 1)
                    ++runde;
                r[std::size_t(cRennen)] = Value::int32(201);
                r[std::size_t(cDurchgang)] = Value::int32(1);
                r[std::size_t(cLauf)] = Value::int32(1);
                r[std::size_t(cSpur)] = Value::int32(lane);
                r[std::size_t(cRunde)] = Value::int32(runde);
                // Cycles through 97 lap times, 4.250 to 4.346.
                r[std::size_t(cZeit)] = Value::real(4.25 + (i % 97) * 0.001);
                r[std::size_t(cChaos)] = Value::boolean(false);
            }
            QElapsedTimer t;
            t.start();
            const AppendStats s = laps.append(rows);
            seconds.push_back(t.nsecsElapsed() / 1e9);
            pageWrites += s.pageWrites;
            newPages += s.newPages;
        }
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        double total = 0;
        for (double s : seconds)
            total += s;
        // With an even count this is the upper of the two middle times: for 30 batches index 15,
        // the 16th shortest.
        const double median = sorted[sorted.size() / 2];
        const double lapsPerSecond = double(perBatch) / median;
        const double slowest = double(perBatch) / sorted.back();
        // Widened before multiplying, so large arguments do not overflow int.
        const long long lapCount = (long long)batches * perBatch;
        std::printf(
            "append: %lld laps in %d batches of %d (open %.0f ms): median batch %.2f ms = %.0f laps/s "
            "(slowest %.0f, overall %.0f); %.4f page writes per lap (%lld writes, %lld new pages), "
            "1 fsync per batch; target >= %.0f laps/s: %s\n",
            lapCount, batches, perBatch, openMs, median * 1e3, lapsPerSecond, slowest,
            double(lapCount) / total, double(pageWrites) / double(lapCount), pageWrites, newPages, kTarget,
            lapsPerSecond >= kTarget ? "met" : "MISSED");
        return lapsPerSecond >= kTarget ? 0 : 1;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
