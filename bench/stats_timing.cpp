// Times the statistics on an archive: reading it, one walk over every lap, and each
// computation of the statistics pages, in one process with the page cache warm.
//
//   stats_timing FILE [RACES]
//
// Writes a new seeded archive of RACES races (default 2,000, about 20 million laps) at FILE
// when there is none.
#include "db/data_source.h"
#include "db/database.h"
#include "db/db_error.h"
#include "db/race_generator.h"
#include "db/schema.h"
#include "stats/archive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

using namespace korax;

namespace {

template <class F>
double timed(QTextStream& out, const char* what, F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    out << what << ": " << QString::number(ms, 'f', 1) << " ms\n";
    out.flush();
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2 || argc > 3) {
        QTextStream(stderr) << "Aufruf: stats_timing DATEI [RENNEN]\n";
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    try {
        if (!QFileInfo::exists(path)) {
            db::RaceGeneratorOptions options;
            options.seed = 24;
            options.raceCount = argc == 3 ? std::atoi(argv[2]) : 2000;
            const auto s = db::generateRaceDatabase(path, options);
            out << s.races << " Rennen, " << s.stints << " Stints, " << s.laps << " Runden\n";
        }
        db::DataSource source;
        source.setDatabaseName(path);
        const db::ReadScope scope(source.database());
        const int vers = db::detectKoraxVers(source.database());
        stats::Archive archive;
        timed(out, "archive", [&] { archive = stats::Archive::read(source, vers); });
        out << archive.races().size() << " races, " << archive.stints().size() << " stints, "
            << archive.drivers().size() << " drivers\n";
        timed(out, "lap table read", [&] {
            source.setRecordSource(db::Query::from(db::schema::zeittab::table));
            source.refresh();
        });
        qint64 n = 0;
        double sum = 0;
        timed(out, "lap walk", [&] {
            stats::Archive::LapWalk walk(archive, source);
            stats::Lap lap;
            while (walk.next(lap)) {
                ++n;
                sum += lap.zeit;
            }
        });
        out << n << " laps, " << sum << "\n";
    } catch (const db::DbError& e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    return 0;
}
