// Times the statistics on an archive: reading it, one walk over every lap, and each
// computation of the statistics pages, in one process with the page cache warm.
//
//   stats_timing FILE [SVG-FOLDER]
//
// Writes the benchmark's archive (make_bench_db --archive: 2,000 races, about 20 million laps)
// at FILE when there is none; writes the charts of the newest race and of the most active
// driver into SVG-FOLDER when given.
#include "base/db_error.h"
#include "charts/race_charts.h"
#include "db/data_source.h"
#include "db/database.h"
#include "demo/race_generator.h"
#include "race/schema.h"
#include "session/parameters.h"
#include "stats/archive.h"
#include "stats/drivers.h"
#include "stats/race_laps.h"
#include "stats/standings.h"
#include "stats/tracks.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

using namespace korax;

namespace {

// Runs f once and prints its wall time, so 2,500,000 ns comes out as "2.5 ms". The return value of
// f is dropped: callers hand their results out through variables captured by reference.
template <class F> double timed(QTextStream& out, const char* what, F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    // The clock is read before anything is formatted, so printing and flushing stay out of the
    // figure.
    const double ms = double(t.nsecsElapsed()) / 1e6;
    out << what << ": " << QString::number(ms, 'f', 1) << " ms\n";
    out.flush();
    return ms;
}

} // namespace

// Returns 2 for a wrong argument count, 1 after a DbError and 0 otherwise. The steps build on each
// other: the archive comes first, and the charts need the driver page and the race laps.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2 || argc > 3) {
        QTextStream(stderr) << "Aufruf: stats_timing DATEI [SVG-ORDNER]\n";
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    try {
        // An existing file is taken as it is, whatever it holds, so figures compare only between
        // runs on the same file.
        if (!QFileInfo::exists(path)) {
            const auto s = demo::generateRaceDatabase(path, demo::RaceGeneratorOptions::archive());
            out << s.races << " Rennen, " << s.stints << " Stints, " << s.laps << " Runden\n";
        }
        db::DataSource source;
        source.setDatabaseName(path);
        // Lives until the end of the try block and so spans all the timed steps.
        const db::ReadScope scope(source.database());
        const int vers = race::detectKoraxVers(source.database());
        stats::Archive archive;
        timed(out, "archive", [&] { archive = stats::Archive::read(source, vers); });
        out << archive.races().size() << " races, " << archive.stints().size() << " stints, "
            << archive.drivers().size() << " drivers\n";
        // The query has neither condition nor order, so it asks for the whole lap table.
        timed(out, "lap table read", [&] {
            source.setRecordSource(db::Query::from(race::schema::zeittab::table));
            source.refresh();
        });
        qint64 n = 0;
        double sum = 0;
        // One Lap object is filled again by each call of next until that returns false. Count and
        // sum are printed below, which keeps the loop's work in use and lets two runs be compared.
        timed(out, "lap walk", [&] {
            stats::Archive::LapWalk walk(archive, source);
            stats::Lap lap;
            while (walk.next(lap)) {
                ++n;
                sum += lap.zeit;
            }
        });
        out << n << " laps, " << sum << "\n";

        // Default parameters, not a user's settings; the driver, standings, track and race steps
        // share these rules.
        const stats::LapRules rules = stats::LapRules::of(session::Parameters{});
        QVector<stats::DriverSummary> list;
        timed(out, "driver list", [&] { list = stats::driverList(archive); });
        // Among equals the first wins: with 12, 40 and 40 races it is the second entry. The
        // iterator points into list, which must stay unchanged until the driver page is done.
        const auto busiest = std::max_element(list.begin(), list.end(),
                                              [](const auto& a, const auto& b) { return a.races < b.races; });
        stats::DriverPage page;
        // The lookup of the driver's index by name is part of the measured time.
        timed(out, "driver page",
              [&] { page = stats::driverPage(archive, source, archive.driverIndex(busiest->name), rules); });
        out << page.name << ": " << page.races.size() << " races, " << page.personalBests.size()
            << " personal bests\n";
        const QVector<int> years = stats::seasons(archive);
        stats::Standings table;
        timed(out, "standings", [&] { table = stats::standings(archive, source, years.back(), {}, rules); });
        out << table.year << ": " << table.races.size() << " races, " << table.rows.size() << " drivers\n";
        QVector<stats::TrackSummary> tracks;
        timed(out, "track list", [&] { tracks = stats::trackList(archive); });
        out << tracks.size() << " tracks\n";
        stats::TrackPage track;
        timed(out, "track page", [&] { track = stats::trackPage(archive, source, 0, rules); });
        out << track.name << ": " << track.races << " races, " << track.cleanLaps << " clean laps\n";
        stats::RaceLaps race;
        // Relies on the archive keeping its newest race last: 2,000 races give index 1999.
        const int newest = int(archive.races().size()) - 1;
        timed(out, "race laps", [&] { race = stats::raceLaps(archive, source, newest, rules); });
        QStringList svgs;
        // The charts are built with or without a folder, so the figure doesn't depend on the
        // arguments; writing the files isn't timed. The first two charts show only the race's
        // first run.
        timed(out, "charts", [&] {
            const charts::ChartStyle style;
            svgs << charts::lapTimeChart(race.runs.front(), rules.anomalie, style)
                 << charts::gapChart(race.runs.front(), style) << charts::lapBoxChart(race, style)
                 << charts::bestLapChart(archive, page, style);
        });
        if (argc == 3) {
            const QDir dir(QString::fromLocal8Bit(argv[2]));
            // Runs parallel to svgs: index 2, the box chart, goes to boxen.svg. A chart added
            // above needs its name here at the same position, or the loop reads past the array.
            const char* names[] = {"runden.svg", "abstand.svg", "boxen.svg", "bestzeiten.svg"};
            for (int i = 0; i < svgs.size(); ++i) {
                QFile file(dir.filePath(QString::fromLatin1(names[i])));
                if (file.open(QIODevice::WriteOnly))
                    file.write(svgs[i].toUtf8());
            }
        }
    } catch (const base::DbError& e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    return 0;
}
