/*
 * Plays a race into a database, run by run, as if the race program were writing it. The options
 * are checked first; then the file is found or generated, a lock entry is set beside it, and
 * RaceSimulation is driven until it has no further run or a stop signal is raised. Each run gives
 * one line of output, also one that was broken off.
 */
#include "base/db_error.h"
#include "base/message_text.h"
#include "cli/cli_common.h"
#include "db/file_lookup.h"
#include "demo/race_generator.h"
#include "demo/race_simulation.h"
#include "platform/stop_signals.h"
#include "race/lock_file.h"
#include "text/number_format.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>

namespace korax::cli {
namespace {

// The whole number of an option, with both bounds included. The fallback is answered without a
// range check, so a caller can pass one from outside the range to mark an option not given. With
// the bounds 1 and 8, "8" is taken, while "9" and "4x" throw a usage error.
int wholeOption(const QCommandLineParser& parser, const QCommandLineOption& o, int fallback, int lo, int hi) {
    if (!parser.isSet(o))
        return fallback;
    bool ok = false;
    const int v = parser.value(o).toInt(&ok);
    if (!ok || v < lo || v > hi)
        throw CliFailure{QStringLiteral("Die Option --%1 braucht eine ganze Zahl von %2 bis %3: %4")
                             .arg(o.names().front())
                             .arg(lo)
                             .arg(hi)
                             .arg(base::forMessage(parser.value(o))),
                         Usage};
    return v;
}

// Fixed places with the system's decimal separator: 12.5 with two places reads "12,50" where that
// is a comma.
QString decimal(double v, int places) {
    return QString::number(v, 'f', places).replace(u'.', text::systemDecimalSeparator());
}

int simulate(Context& ctx) {
    QCommandLineParser parser;
    const QCommandLineOption lanes(QStringLiteral("lanes"), QStringLiteral("Spuren (1 bis 8)"),
                                   QStringLiteral("N"));
    const QCommandLineOption minutes(QStringLiteral("minutes"), QStringLiteral("Minuten je Lauf"),
                                     QStringLiteral("M"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Läufe"), QStringLiteral("R"));
    const QCommandLineOption speed(QStringLiteral("speed"), QStringLiteral("Tempo, 1 = Echtzeit"),
                                   QStringLiteral("X"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Startwert des Zufalls"),
                                  QStringLiteral("S"));
    parser.addOptions({lanes, minutes, runs, speed, seed});
    parseOptions(parser, ctx);

    demo::SimulationOptions options;
    options.lanes = wholeOption(parser, lanes, 4, 1, 8);
    options.minutes = wholeOption(parser, minutes, 3, 1, 24 * 60);
    // The fallback 0 lies below the smallest value that can be typed, so 0 here means that --runs
    // was not given.
    options.runs = wholeOption(parser, runs, 0, 1, 1000);
    options.seed = std::uint64_t(wholeOption(parser, seed, 1, 0, 2147483647));
    if (parser.isSet(speed)) {
        bool ok = false;
        options.speed = parser.value(speed).toDouble(&ok);
        if (!ok || !(options.speed > 0) || options.speed > 10000)
            throw CliFailure{QStringLiteral("Die Option --speed braucht eine Zahl über 0 bis 10000: %1")
                                 .arg(base::forMessage(parser.value(speed))),
                             Usage};
    }

    // A missing file is no error here, unlike with existingDatabase: it is generated below.
    const QString path = ctx.dbPath.isEmpty() ? defaultDatabasePath() : db::findFileIgnoringCase(ctx.dbPath);
    try {
        if (!QFileInfo::exists(path)) {
            demo::generateRaceDatabase(path, demo::RaceGeneratorOptions::demo());
            ctx.out << "Neue Demo-Datenbank: " << QDir::toNativeSeparators(path) << '\n';
        }
        // As the race program does while it runs: others see a user and keep away.
        const race::LockFileEntry lock(path, QStringLiteral("korax2web simulate"));
        // The simulation is told which entry is this command's own, to tell it from those of other
        // users.
        options.ownLockEntry = lock.entry();
        // Ctrl+C or SIGTERM: the race stops between two batches, the file whole.
        const platform::StopFlag stopOnSignal;
        // Declared after the lock and the stop flag, so it is destroyed before both, and the lock
        // entry outlasts the simulation.
        demo::RaceSimulation race(path, options);
        // An empty answer ends the loop. The callback lets the simulation ask for the stop flag
        // while a run is under way.
        while (const auto run = race.driveNextRun([&stopOnSignal] { return stopOnSignal.raised(); })) {
            ctx.out << "Rennen " << race.raceId() << ", Lauf " << run->lauf << " von " << race.runCount()
                    << (run->complete ? QString() : QStringLiteral(" (abgebrochen)")) << ": " << run->laps
                    << " Runden; vorn " << run->leader << " mit " << decimal(run->leaderRounds, 2)
                    << " Runden\n";
            // A run can take minutes; without the flush its line would wait in the stream's
            // buffer.
            ctx.out.flush();
        }
    } catch (const base::DbError& e) {
        throw CliFailure{e.message()};
    }
    return Ok;
}

const Registration reg("simulate",
                       "simulate [--lanes N] [--minutes M] [--runs R] [--speed X] [--seed S]   ein laufendes "
                       "Rennen in die Datenbank schreiben",
                       "korax2web-cli --db trakondatv1.mdb simulate --lanes 4 --minutes 2 --speed 10",
                       simulate);

} // namespace
} // namespace korax::cli
