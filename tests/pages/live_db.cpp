// The race program for the page tests: makes a race database and grows it while the pages
// watch. "make DIR N" writes N generations of it (each with more laps in the run under way)
// and puts the first in place as DIR/trakondatv1.mdb, with a lock file as the race program's
// engine keeps beside it; "write DIR FROM TO PAUSE_MS" copies the
// changed pages of generations FROM to TO into that file, page by page, as a program writes;
// "states DIR" writes one database for each state of the board, each in a folder of its name;
// "announced DIR" makes the generations of a race whose events the announcements say.

#include "server/server_fixture.h"
#include "support/page_order.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <cstdio>

using namespace korax;

namespace {

constexpr qsizetype kPage = 4096;
constexpr int kLapsPerGeneration = 4;

QString generation(const QString& dir, int g) {
    return QDir(dir).filePath(QStringLiteral("gen-%1.mdb").arg(g));
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The race program's lock file beside the database: one user.
bool holdFile(const QString& dir) {
    QFile lock(QDir(dir).filePath(QStringLiteral("trakondatv1.ldb")));
    return lock.open(QIODevice::WriteOnly) && lock.write(QByteArray(64, 'R')) == 64;
}

// Generations 0 … count-1 of a database, each built by `build`, the first in place.
template <typename Build> int makeGenerations(const QString& dir, int count, Build build) {
    QDir().mkpath(dir);
    for (int g = 0; g < count; ++g) {
        korax::test::RaceFixture f(2);
        build(f, g);
        const QString written = f.write();
        QFile::remove(generation(dir, g));
        if (!QFile::copy(written, generation(dir, g)))
            return 1;
    }
    const QString target = QDir(dir).filePath(QStringLiteral("trakondatv1.mdb"));
    QFile::remove(target);
    if (!QFile::copy(generation(dir, 0), target))
        return 1;
    // The race program has the file open while it runs: its engine's lock file shows a user.
    return holdFile(dir) ? 0 : 1;
}

int make(const QString& dir, int count) {
    return makeGenerations(dir, count, [](korax::test::RaceFixture& f, int g) {
        server::test::addRaces(f, kLapsPerGeneration * g);
    });
}

// A race of two runs as the announcements hear it, one event a generation: run 1 under way
// with Anna ahead (0), Bernd's race best lap (1), Bernd ahead (2), the results after run 1 (3),
// Anna ahead in run 2 (4), the final results (5).
void announcedRace(korax::test::RaceFixture& f, int g) {
    const QString anna = QStringLiteral("Anna"), bernd = QStringLiteral("Bernd");
    f.race(1, QStringLiteral("Hauptlauf"), QStringLiteral("02.03.2019"), QStringLiteral("18:00"));
    const bool run1Written = g >= 3, finished = g >= 5;
    f.result(1, anna, finished ? 1 : 2,
             finished      ? 5
             : run1Written ? 2
                           : 0,
             finished      ? 25.0
             : run1Written ? 10.0
                           : 0);
    f.result(1, bernd, finished ? 2 : 1,
             finished      ? 4
             : run1Written ? 3
                           : 0,
             finished      ? 20.4
             : run1Written ? 15.2
                           : 0);
    f.stintWithLaps(1, 1, 1, 1, anna, {5.0, 5.0});
    if (g == 0)
        f.stintWithLaps(1, 1, 1, 2, bernd, {5.5});
    else if (g == 1)
        f.stintWithLaps(1, 1, 1, 2, bernd, {5.5, 4.8});
    else
        f.stintWithLaps(1, 1, 1, 2, bernd, {5.5, 4.8, 4.9});
    if (g < 4) {
        f.stint(1, 1, 2, 2, anna);
        f.stint(1, 1, 2, 1, bernd);
    } else {
        f.stintWithLaps(1, 1, 2, 2, anna, {5.0, 5.0, 5.0});
        f.stintWithLaps(1, 1, 2, 1, bernd, {5.2});
    }
}

// Race 1 driven before; race 2 the newest, by the two drivers on two lanes, one run per lane.
void raceDay(korax::test::RaceFixture& f, int runsDriven, bool resultsWritten) {
    f.race(1, QStringLiteral("Vorlauf"), QStringLiteral("01.03.2019"), QStringLiteral("18:00"));
    f.result(1, QStringLiteral("Anna"), 1, 3, 15.0);
    f.result(1, QStringLiteral("Bernd"), 2, 2, 11.0);
    f.stintWithLaps(1, 1, 1, 1, QStringLiteral("Anna"), {5.0, 5.0, 5.0});
    f.stintWithLaps(1, 1, 1, 2, QStringLiteral("Bernd"), {5.5, 5.5});
    f.race(2, QStringLiteral("Hauptlauf"), QStringLiteral("02.03.2019"), QStringLiteral("18:00"));
    const double anna = runsDriven >= 1 ? 2 + (runsDriven >= 2 ? 1 : 0) : 0;
    const double bernd = runsDriven >= 1 ? 1 + (runsDriven >= 2 ? 3 : 0) : 0;
    const bool bern = bernd > anna && resultsWritten;
    f.result(2, QStringLiteral("Anna"), bern ? 2 : 1, resultsWritten ? anna : 0,
             resultsWritten ? 5.0 * anna : 0);
    f.result(2, QStringLiteral("Bernd"), bern ? 1 : 2, resultsWritten ? bernd : 0,
             resultsWritten ? 5.2 * bernd : 0);
    if (runsDriven >= 1) {
        f.stintWithLaps(2, 1, 1, 1, QStringLiteral("Anna"), {5.0, 5.0});
        f.stintWithLaps(2, 1, 1, 2, QStringLiteral("Bernd"), {5.5});
    } else {
        f.stint(2, 1, 1, 1, QStringLiteral("Anna")).set("Auto", "Ferrari 312");
        f.stint(2, 1, 1, 2, QStringLiteral("Bernd")).set("Auto", "Lotus 49");
    }
    if (runsDriven >= 2) {
        f.stintWithLaps(2, 1, 2, 2, QStringLiteral("Anna"), {5.0});
        f.stintWithLaps(2, 1, 2, 1, QStringLiteral("Bernd"), {5.0, 5.1, 5.2});
    } else if (runsDriven == 1) {
        f.stint(2, 1, 2, 2, QStringLiteral("Anna"));
        f.stint(2, 1, 2, 1, QStringLiteral("Bernd"));
    }
}

// DIR/NAME/trakondatv1.mdb for each state the board shows.
int states(const QString& dir) {
    struct State {
        const char* name;
        bool held;
        int runs; // -1: no race at all
        bool results;
    };
    for (const State& s : {State{"kein-rennen", true, -1, false}, State{"angesetzt", true, 0, false},
                           State{"zwischen-laeufen", true, 1, true}, State{"beendet", false, 2, true},
                           State{"abgebrochen", false, 0, false}}) {
        const QString at = QDir(dir).filePath(QString::fromUtf8(s.name));
        QDir().mkpath(at);
        korax::test::RaceFixture f(2);
        if (s.runs >= 0)
            raceDay(f, s.runs, s.results);
        const QString target = QDir(at).filePath(QStringLiteral("trakondatv1.mdb"));
        QFile::remove(target);
        if (!QFile::copy(f.write(), target) || (s.held && !holdFile(at)))
            return 1;
    }
    return 0;
}

int write(const QString& dir, int from, int to, int pauseMs) {
    QFile out(QDir(dir).filePath(QStringLiteral("trakondatv1.mdb")));
    if (!out.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return 1;
    for (int g = from; g <= to; ++g) {
        const QByteArray next = readAll(generation(dir, g));
        out.seek(0);
        const QByteArray now = out.readAll();
        for (qsizetype p : korax::test::pagesToWrite(now, next, kPage)) {
            out.seek(p * kPage);
            out.write(next.constData() + p * kPage, kPage);
            QThread::usleep(500);
        }
        std::printf("generation %d\n", g);
        std::fflush(stdout);
        QThread::msleep(pauseMs);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 4 && a[1] == QLatin1String("make"))
        return make(a[2], a[3].toInt());
    if (a.size() == 3 && a[1] == QLatin1String("states"))
        return states(a[2]);
    if (a.size() == 3 && a[1] == QLatin1String("announced"))
        return makeGenerations(a[2], 6, announcedRace);
    if (a.size() == 6 && a[1] == QLatin1String("write"))
        return write(a[2], a[3].toInt(), a[4].toInt(), a[5].toInt());
    std::fprintf(stderr, "live_db make DIR N | live_db write DIR FROM TO PAUSE_MS | live_db states DIR | "
                         "live_db announced DIR\n");
    return 2;
}
