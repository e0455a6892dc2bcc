#include "web/static_site.h"

#include "base/db_error.h"
#include "base/message_text.h"
#include "base/value_compare.h"
#include "base/worker_count.h"
#include "charts/race_charts.h"
#include "db/data_source.h"
#include "db/database.h"
#include "export/lap_file.h"
#include "export/lap_rows.h"
#include "race/schema.h"
#include "report/report.h"
#include "stats/clean_laps.h"
#include "stats/drivers.h"
#include "stats/lap_figures.h"
#include "stats/lap_rules.h"
#include "stats/race_laps.h"
#include "stats/standings.h"
#include "stats/tracks.h"
#include "text/csv_format.h"
#include "text/line_file.h"
#include "text/number_format.h"
#include "web/assets.h"
#include "web/pages.h"
#include "web/site_digest.h"
#include "web/site_figures.h"
#include "web/site_files.h"
#include "web/stats_pages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace korax::web {

namespace {

// Raised when what a page shows or how it is made changes in a way its inputs do not show.
constexpr quint64 kFormat = 2;

// The data sources of one thread that makes files: each thread reads through its own pair,
// all on the one database that the export's read scope holds.
struct Sources {
    db::DataSource dataKorax, dataKorax1;
    explicit Sources(const QString& path) {
        dataKorax.setDatabaseName(path);
        dataKorax1.setDatabaseName(path);
    }
};

// What several files share (a race's page and its tables' downloads, the clean laps of every
// statistics page), made by the first thread that needs it while the others wait for it, and
// let go once the last file that needs it is made.
template <class T> class Shared {
public:
    explicit Shared(std::function<T(Sources&)> make) : slot_(std::make_shared<Slot>()) {
        slot_->make = std::move(make);
    }
    const T& operator()(Sources& s) const {
        const std::lock_guard lock(slot_->mutex);
        if (!slot_->value)
            slot_->value.emplace(slot_->make(s));
        return *slot_->value;
    }
    void release() const {
        const std::lock_guard lock(slot_->mutex);
        slot_->value.reset();
    }

private:
    struct Slot {
        std::mutex mutex;
        std::function<T(Sources&)> make;
        std::optional<T> value;
    };
    std::shared_ptr<Slot> slot_;
};

template <class F> auto once(F make) {
    return Shared<std::invoke_result_t<F, Sources&>>(std::move(make));
}

// Files that share what Shared holds: when the last of them is made, it is let go.
struct FileGroup {
    std::atomic<int> left{0};
    std::function<void()> release;
};

// A file of the export: where it goes, what it was made from, and how it is made.
struct Planned {
    QString path; // relative to the folder, "/" between folders
    quint64 digest = 0;
    std::function<QByteArray(Sources&)> make;
    qsizetype weight = 0; // how much it reads, roughly: the heavy ones are made first
    int group = -1;       // index into the run's file groups; -1 for none
};

} // namespace

SiteResult writeSite(const SiteOptions& options, db::DataSource& dataKorax, db::DataSource& dataKorax1) {
    const db::ReadScope scope(dataKorax.database(), db::ReadScope::Reading::Whole);
    namespace s = race::schema;
    // The race tables are read each on a thread of its own from the start: the lap table, by far
    // the largest, while the races, results and stints are read and digested; and on a file
    // written a moment ago each table's read waits a moment to see its pages stand, which the
    // threads wait out together rather than one after another.
    std::vector<std::jthread> readAhead;
    for (const QString& table : {s::rennen::table, s::ergebnis::table, s::fahrerlaufergtab::table,
                                 s::zeittab::table, s::tblbahndaten::table})
        readAhead.emplace_back([&database = dataKorax.database(), table] {
            try {
                database.snapshot(table);
            } catch (...) { // fails again where its rows are asked for, and is reported there
            }
        });
    const int vers = race::detectKoraxVers(dataKorax.database());
    const session::Parameters& p = options.parameters;
    const stats::LapRules rules = stats::LapRules::of(p);
    charts::ChartStyle style;
    style.laneColours = charts::ChartStyle::colours(p);

    const stats::Archive archive = stats::Archive::read(dataKorax, vers);
    const ArchiveData list = collectArchive(dataKorax);
    const QVector<int> seasons = stats::seasons(archive);
    const QVector<stats::DriverSummary> drivers = stats::driverList(archive);

    // What every file depends on: the settings, the season's rules, the way files are made.
    Digest settings;
    settings.number(kFormat).number(quint64(vers));
    settings.text(p.spuren).text(p.anomalie).text(p.minZeit).text(p.ordner);
    for (int c : p.chk)
        settings.number(quint64(c));
    for (const QString& f : p.farbe)
        settings.text(f);
    for (const QString& t : options.season.countedTypes)
        settings.text(t);
    for (int n : options.season.points)
        settings.number(quint64(n));
    settings.number(quint64(options.season.drop));

    // Each race's rows, each track's stored records.
    // Each race's rows table by table, each track's stored records.
    const std::size_t raceCount = std::size_t(archive.races().size());
    std::vector<quint64> raceRows(raceCount, 0), resultRows(raceCount, 0), stintRows(raceCount, 0),
        lapRows(raceCount, 0);
    const auto raceGroup = [&](const base::Value& v) {
        const double n = exporter::keyNumber(v);
        if (!std::isfinite(n) || n < INT32_MIN || n > INT32_MAX)
            return -1;
        return archive.raceIndex(qint32(n));
    };
    digestRows(dataKorax1, s::rennen::table, s::rennen::id, raceGroup, raceRows);
    digestRows(dataKorax1, s::ergebnis::table, s::ergebnis::rennenId, raceGroup, resultRows);
    digestRows(dataKorax1, s::fahrerlaufergtab::table, s::fahrerlaufergtab::rennenId, raceGroup, stintRows);
    // The laps: where the lap table's pages are those that the last run kept its figures from,
    // each race's lap rows are as it digested them.
    const QDir folder(options.folder);
    const KeptFigures kept = readKeptFigures(folder.filePath(kFiguresName), archive);
    const std::optional<jet::PageDigest> lapTable =
        dataKorax1.database().snapshot(s::zeittab::table)->storedDigest();
    bool lapsKnown = lapTable && kept.lapTable == lapTable;
    for (std::size_t r = 0; r < raceCount && lapsKnown; ++r) {
        const auto it = kept.lapRows.constFind(archive.races()[qsizetype(r)].id);
        lapsKnown = it != kept.lapRows.cend();
        lapRows[r] = lapsKnown ? *it : 0;
    }
    if (!lapsKnown) {
        std::fill(lapRows.begin(), lapRows.end(), 0);
        digestRows(dataKorax1, s::zeittab::table, s::zeittab::rennenId, raceGroup, lapRows);
    }
    std::vector<quint64> trackRecords(std::size_t(archive.tracks().size()), 0);
    digestRows(
        dataKorax1, s::tblbahndaten::table, s::tblbahndaten::name,
        [&](const base::Value& v) { return v.isText() ? archive.trackIndex(v.textValue()) : -1; },
        trackRecords);
    // A race's rows with the names its pages show, which its own rows may spell otherwise: all
    // of them (raceDigest), or all but its results, for what shows only the laps driven
    // (lapDigest: the charts, a track's figures).
    QVector<QVector<int>> driversOfRace(archive.races().size());
    for (const stats::Stint& st : archive.stints())
        if (st.race >= 0 && st.driver >= 0)
            driversOfRace[st.race].push_back(st.driver);
    for (const stats::Result& r : archive.results())
        if (r.race >= 0 && r.driver >= 0)
            driversOfRace[r.race].push_back(r.driver);
    QVector<quint64> raceDigest(archive.races().size()), lapDigest(archive.races().size());
    for (int r = 0; r < raceDigest.size(); ++r) {
        const auto i = std::size_t(r);
        Digest d;
        d.number(raceRows[i]).number(stintRows[i]).number(lapRows[i]).number(settings.result());
        QVector<int>& ds = driversOfRace[r];
        std::sort(ds.begin(), ds.end());
        ds.erase(std::unique(ds.begin(), ds.end()), ds.end());
        for (int driver : ds)
            d.text(archive.drivers()[driver].name);
        const int track = archive.races()[r].track;
        d.text(track >= 0 ? archive.tracks()[track].name : QString());
        lapDigest[r] = d.result();
        raceDigest[r] = d.number(resultRows[i]).result();
    }
    Digest everything;
    everything.number(settings.result());
    for (quint64 d : raceDigest)
        everything.number(d);
    for (int y : seasons)
        everything.number(quint64(y));
    const auto over = [&](const QVector<int>& racesShown, quint64 more = 0,
                          const QVector<quint64>& digests = {}) {
        Digest d;
        d.number(settings.result()).number(more);
        for (int r : racesShown)
            d.number((digests.isEmpty() ? raceDigest : digests)[r]);
        for (int y : seasons) // the links to every season
            d.number(quint64(y));
        return d.result();
    };

    QVector<Planned> plan;
    // A file made without the data sources, or with those of the thread that makes it.
    qsizetype weight = 0;
    std::deque<FileGroup> groups; // each stays where it is: the threads count down in place
    int group = -1;
    const auto add = [&](QString path, quint64 digest, auto make) {
        if constexpr (std::is_invocable_v<decltype(make), Sources&>)
            plan.push_back({std::move(path), digest, std::move(make), weight, group});
        else
            plan.push_back({std::move(path), digest, [make](Sources&) { return make(); }, weight, group});
    };
    const auto newGroup = [&](std::function<void()> release) {
        groups.emplace_back().release = std::move(release);
        return int(groups.size() - 1);
    };
    const Links root = Links::files(0), below = Links::files(1);

    // The style sheet, script and icon, and the lane colours.
    for (const char* name : {"style.css", "app.js", "icon.svg"}) {
        const QByteArray bytes = asset(QLatin1Char('/') + QLatin1String(name))->bytes;
        add(QString::fromLatin1(name), Digest().bytes(bytes.constData(), std::size_t(bytes.size())).result(),
            [bytes] { return bytes; });
    }
    add(QStringLiteral("farben.css"), settings.result(), [&] { return laneColoursCss(p.farbe); });

    add(QStringLiteral("index.html"), everything.result(), [&] { return archivePage(list, {}, root); });
    add(QStringLiteral("archiv.csv"), everything.result(),
        [&] { return tableCsv(archiveTable(list, {}, root)); });
    add(QStringLiteral("fahrer.html"), everything.result(),
        [&] { return driverListPage(archive, drivers, seasons, root); });
    add(QStringLiteral("fahrer.csv"), everything.result(),
        [&] { return tableCsv(driverListTable(archive, drivers, root)); });
    add(QStringLiteral("bahnen.html"), everything.result(),
        [&] { return trackListPage(archive, stats::trackList(archive), root); });
    add(QStringLiteral("bahnen.csv"), everything.result(),
        [&] { return tableCsv(trackListTable(archive, stats::trackList(archive), root)); });

    const QVector<QVector<RunKey>> runsOfRace = raceRuns(archive);
    QVector<qsizetype> stintsOfRace(archive.races().size(), 0);
    for (const stats::Stint& st : archive.stints())
        if (st.race >= 0)
            ++stintsOfRace[st.race];
    for (int r = 0; r < archive.races().size(); ++r) {
        weight = stintsOfRace[r];
        const qint32 id = archive.races()[r].id;
        const QString base = QStringLiteral("rennen/") + QString::number(id);
        const quint64 d = raceDigest[r], drawn = lapDigest[r];
        const auto data = once([&, id](Sources& s) {
            auto race = collectRace(id, p, s.dataKorax, s.dataKorax1, vers);
            if (!race)
                throw base::DbError(QStringLiteral("Das Rennen %1 ist nicht mehr da.").arg(id));
            return *race;
        });
        const QVector<RunKey>& runs = runsOfRace[r];
        // The charts of the runs that the page lists, from one walk over the race's laps.
        const auto laps =
            once([&, r](Sources& s) { return stats::raceLaps(archive, s.dataKorax, r, rules); });
        group = newGroup([data, laps] {
            data.release();
            laps.release();
        });
        add(base + QStringLiteral(".html"), d, [&, id, data, runs](Sources& s) {
            return racePage(data(s), below, raceCharts(id, runs, below));
        });
        add(base + QLatin1Char('/') + kBoxesFile, drawn,
            [&, laps](Sources& s) { return charts::lapBoxChart(laps(s), style).toUtf8(); });
        for (const RunKey& run : runs) {
            add(base + QLatin1Char('/') + lapTimesFile(run), drawn, [&, laps, run](Sources& s) {
                return charts::lapTimeChart(runOf(laps(s), run), rules.anomalie, style).toUtf8();
            });
            add(base + QLatin1Char('/') + gapsFile(run), drawn,
                [&, laps, run](Sources& s) { return charts::gapChart(runOf(laps(s), run), style).toUtf8(); });
        }
        add(base + QStringLiteral("/wertung.csv"), d,
            [data](Sources& s) { return tableCsv(resultsTable(data(s))); });
        add(base + QStringLiteral("/qualifikation.csv"), d,
            [data](Sources& s) { return tableCsv(qualificationTable(data(s))); });
        add(base + QStringLiteral("/stints.csv"), d,
            [data](Sources& s) { return tableCsv(stintsTable(data(s))); });
        add(base + QStringLiteral("/schnellste.csv"), d,
            [data](Sources& s) { return tableCsv(fastestLapsTable(data(s))); });
        add(base + QStringLiteral("/bericht.htm"), d, [&, id](Sources& s) {
            const report::ReportInputs in = report::reportInputs(p, reportFields(id, p, s.dataKorax, vers),
                                                                 id, vers, text::systemDecimalSeparator());
            return report::renderReport(in, s.dataKorax, s.dataKorax1);
        });
        add(base + QStringLiteral("/Korax2Web.srt"), d, [&, id](Sources& s) {
            const exporter::LapFileInputs in = exporter::lapFileInputs(
                reportFields(id, p, s.dataKorax, vers), p.ordner, id, vers, text::systemDecimalSeparator());
            return exporter::renderLapFile(in, s.dataKorax, s.dataKorax1);
        });
        add(base + QStringLiteral("/runden.csv"), d, [&, id](Sources& s) {
            return lapsCsv(exporter::lapsInOrder(s.dataKorax, s.dataKorax1, race::keyValue(vers, id)));
        });
    }

    weight = 0;
    group = -1;
    bool walkFirst = false;

    // The statistics pages. A driver's page and a season's standings are made from the races' lap
    // figures: those of a race whose rows did not change since the last run as it kept them,
    // the others from one walk over their laps, which also serves the pages of the tracks to
    // make. The walk is started by the first of them, and that goes first, so that it runs
    // beside the races' files rather than after them. The races to walk are known once the
    // files to make are.
    std::vector<char> toWalk(raceCount, 0);
    const auto clean =
        once([&](Sources& s) { return stats::CleanLaps::read(archive, s.dataKorax, rules, toWalk); });
    group = newGroup([clean] { clean.release(); });
    const auto figures = once([&](Sources& s) {
        stats::LapFigures walked = stats::LapFigures::of(archive, clean(s));
        for (std::size_t r = 0; r < raceCount; ++r)
            if (!toWalk[r])
                walked.setRace(int(r), kept.figures.ofRace(int(r)));
        return walked;
    });

    // The drivers: the races they have a result or a stint in.
    QVector<QVector<int>> racesOfDriver(archive.drivers().size());
    for (int r = 0; r < driversOfRace.size(); ++r)
        for (int driver : driversOfRace[r])
            racesOfDriver[driver].push_back(r);
    for (const stats::DriverSummary& summary : drivers) {
        const int driver = archive.driverIndex(summary.name);
        if (driver < 0)
            continue;
        const QString base = driverPath(root, summary.name);
        const quint64 d = over(racesOfDriver[driver]);
        const auto computed =
            once([&, driver](Sources& s) { return stats::driverPage(archive, figures(s), driver); });
        if (!walkFirst) {
            walkFirst = true;
            weight = std::numeric_limits<qsizetype>::max();
        }
        add(base + QStringLiteral(".html"), d,
            [&, computed](Sources& s) { return driverPage(archive, computed(s), style, below); });
        weight = 0;
        add(base + QStringLiteral("/rennen.csv"), d,
            [&, computed](Sources& s) { return tableCsv(driverRacesTable(archive, computed(s), below)); });
        add(base + QStringLiteral("/bestzeiten.csv"), d,
            [&, computed](Sources& s) { return tableCsv(personalBestsTable(archive, computed(s), below)); });
    }

    for (int year : seasons) {
        QVector<int> ofYear;
        for (int r = 0; r < archive.races().size(); ++r)
            if (archive.races()[r].season == year)
                ofYear.push_back(r);
        const QString base = standingsPath(year);
        const quint64 d = over(ofYear);
        const auto computed = once(
            [&, year](Sources& s) { return stats::standings(archive, figures(s), year, options.season); });
        add(base + QStringLiteral(".html"), d,
            [&, computed](Sources& s) { return standingsPage(archive, computed(s), seasons, below); });
        add(base + QStringLiteral("/wertung.csv"), d,
            [&, computed](Sources& s) { return tableCsv(standingsTable(archive, computed(s), below)); });
    }

    std::vector<std::pair<qsizetype, qsizetype>> filesOfTrack; // index range in the plan
    for (int t = 0; t < archive.tracks().size(); ++t) {
        filesOfTrack.emplace_back(plan.size(), plan.size());
        QVector<int> onTrack;
        for (int r = 0; r < archive.races().size(); ++r)
            if (archive.races()[r].track == t)
                onTrack.push_back(r);
        const stats::Track& track = archive.tracks()[t];
        const QString base = trackPath(root, track.name);
        const quint64 d = over(onTrack, trackRecords[std::size_t(t)], lapDigest);
        const auto computed =
            once([&, t](Sources& s) { return stats::trackPage(archive, clean(s), s.dataKorax, t); });
        add(base + QStringLiteral(".html"), d,
            [&, computed](Sources& s) { return trackPage(archive, computed(s), below); });
        add(base + QStringLiteral("/spuren.csv"), d,
            [&, computed](Sources& s) { return tableCsv(trackLanesTable(archive, computed(s), below)); });
        add(base + QStringLiteral("/rekorde.csv"), d,
            [&, computed](Sources& s) { return tableCsv(recordHistoryTable(archive, computed(s), below)); });
        filesOfTrack.back().second = plan.size();
    }

    // Which files changed: those whose inputs or size differ from what the manifest records.
    const QString manifestPath = folder.filePath(kManifestName);
    const QHash<QString, Recorded> before = readManifest(manifestPath);
    enum class Outcome : char { Left, Written, Failed };
    std::vector<Outcome> outcome(std::size_t(plan.size()), Outcome::Left);
    std::vector<qint64> sizes(std::size_t(plan.size()), -1);
    std::vector<QString> failure(std::size_t(plan.size()));
    // One look at each file on disk, on a few threads: an export has thousands.
    std::vector<char> unchanged(std::size_t(plan.size()), 0);
    std::atomic<std::size_t> nextLook{0};
    constexpr std::size_t kLooks = 512;
    base::runWorkers(base::workersFor(std::size_t(plan.size()), kLooks, 8), [&](std::size_t) {
        FileLooks looks(folder.path());
        for (std::size_t from = nextLook.fetch_add(kLooks); from < std::size_t(plan.size());
             from = nextLook.fetch_add(kLooks)) {
            for (std::size_t i = from; i < std::min(std::size_t(plan.size()), from + kLooks); ++i) {
                const Planned& f = plan[qsizetype(i)];
                const auto was = before.constFind(f.path);
                if (was != before.cend() && was->digest == f.digest && looks.sizeOf(f.path) == was->size) {
                    unchanged[i] = 1;
                    sizes[i] = was->size;
                }
            }
        }
    });
    std::vector<std::size_t> toMake;
    for (std::size_t i = 0; i < std::size_t(plan.size()); ++i)
        if (!unchanged[i])
            toMake.push_back(i);

    // The laps to walk: of the races without kept figures, and of every race on a track whose
    // page is made.
    bool allKept = lapsKnown && kept.races == archive.races().size();
    for (std::size_t r = 0; r < raceCount; ++r) {
        toWalk[r] = !kept.holds(int(r), lapDigest[qsizetype(r)]);
        allKept = allKept && !toWalk[r];
    }
    for (int t = 0; t < archive.tracks().size(); ++t) {
        const auto [from, to] = filesOfTrack[std::size_t(t)];
        if (std::any_of(unchanged.begin() + from, unchanged.begin() + to, [](char u) { return !u; }))
            for (std::size_t r = 0; r < raceCount; ++r)
                toWalk[r] = toWalk[r] || archive.races()[qsizetype(r)].track == t;
    }
    for (std::size_t i : toMake)
        if (plan[qsizetype(i)].group >= 0)
            ++groups[std::size_t(plan[qsizetype(i)].group)].left;

    // Made on a few threads, each with data sources of its own on the one database; the files
    // of the longest races first, so that no thread is left with one of them at the end.
    std::stable_sort(toMake.begin(), toMake.end(), [&](std::size_t a, std::size_t b) {
        return plan[qsizetype(a)].weight > plan[qsizetype(b)].weight;
    });
    std::atomic<std::size_t> next{0};
    const std::size_t threads = base::workersFor(toMake.size(), 16, base::coreCount());
    base::runWorkers(threads, [&](std::size_t) {
        Sources sources(dataKorax.database().path());
        for (std::size_t k = next++; k < toMake.size(); k = next++) {
            const std::size_t i = toMake[k];
            const Planned& f = plan[qsizetype(i)];
            try {
                const QByteArray bytes = f.make(sources);
                writeSiteFile(folder.path(), f.path, bytes);
                outcome[i] = Outcome::Written;
                sizes[i] = bytes.size();
            } catch (const base::DbError& e) {
                outcome[i] = Outcome::Failed; // not in the manifest: the next run tries again
                failure[i] = e.message();
            }
            if (f.group >= 0) {
                FileGroup& g = groups[std::size_t(f.group)];
                if (--g.left == 0)
                    g.release();
            }
        }
    });

    SiteResult result;
    QByteArray manifest;
    QSet<QString> planned;
    for (std::size_t i = 0; i < std::size_t(plan.size()); ++i) {
        const Planned& f = plan[qsizetype(i)];
        planned.insert(f.path);
        if (outcome[i] == Outcome::Failed) {
            result.failures.push_back(failure[i]);
            continue;
        }
        ++(outcome[i] == Outcome::Written ? result.written : result.left);
        manifest += manifestLine(f.path, Recorded{f.digest, sizes[i]});
    }
    // What an earlier run wrote and this one no longer makes (a race taken out of the database).
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!planned.contains(it.key()) && ownName(it.key()) && removeSiteFile(folder.path(), it.key()))
            ++result.removed;
    // The lap figures for the next run, before the manifest that names the files made from them.
    if (!allKept) {
        try {
            Sources sources(dataKorax.database().path());
            writeSiteFile(folder.path(), kFiguresName,
                          keptFiguresBytes(archive, figures(sources), lapDigest, lapRows, lapTable));
        } catch (const base::DbError& e) {
            result.failures.push_back(e.message());
        }
    }
    try {
        writeManifest(folder.path(), kManifestName, manifest);
    } catch (const base::DbError& e) {
        result.failures.push_back(e.message());
    }
    return result;
}

} // namespace korax::web
