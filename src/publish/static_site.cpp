#include "publish/static_site.h"

#include "base/db_error.h"
#include "base/worker_count.h"
#include "db/data_source.h"
#include "db/database.h"
#include "publish/site_digest.h"
#include "publish/site_figures.h"
#include "publish/site_files.h"
#include "race/lap_rows.h"
#include "race/race_file.h"
#include "race/schema.h"
#include "stats/drivers.h"
#include "stats/lap_rules.h"
#include "stats/standings.h"
#include "web/assets.h"
#include "web/page_catalogue.h"
#include "web/stats_pages.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace korax::publish {

namespace {

namespace schema = race::schema;
using web::Inputs;

// Raised when what a page shows or how it is made changes in a way its inputs do not show.
constexpr quint64 kFormat = 2;

// The race file of one thread that makes files: each thread reads through its own pair of data
// sources, all on the one database that the site's read scope holds.
struct Sources : race::RaceFile {
    Sources(const QString& path, int vers) {
        setDatabaseName(path);
        koraxVers = vers;
    }
};

// What every statistics page shares (the clean laps, the lap figures), made by the first thread
// that needs it while the others wait for it.
template <class T> class Shared {
public:
    explicit Shared(std::function<T(Sources&)> make) : make_(std::move(make)) {}
    const T& operator()(Sources& s) {
        const std::lock_guard lock(mutex_);
        if (!value_)
            value_.emplace(make_(s));
        return *value_;
    }
    void release() {
        const std::lock_guard lock(mutex_);
        value_.reset();
    }

private:
    std::mutex mutex_;
    std::function<T(Sources&)> make_;
    std::optional<T> value_;
};

// The files of one page (a race's page with its charts and downloads, a driver's page and its
// tables): what they share is made by the first of them and let go once the last is made.
class FileGroup {
public:
    std::atomic<int> left{0};

    std::shared_ptr<const void> shared(int slot, const std::function<std::shared_ptr<const void>()>& make) {
        std::shared_ptr<Slot> s;
        {
            const std::lock_guard lock(mutex_);
            std::shared_ptr<Slot>& held = slots_[slot];
            if (!held)
                held = std::make_shared<Slot>();
            s = held;
        }
        const std::lock_guard lock(s->mutex);
        if (!s->value)
            s->value = make();
        return s->value;
    }
    void release() {
        const std::lock_guard lock(mutex_);
        slots_.clear();
    }

private:
    struct Slot {
        std::mutex mutex;
        std::shared_ptr<const void> value;
    };
    std::mutex mutex_;
    std::map<int, std::shared_ptr<Slot>> slots_;
};

// A file of the static site: where it goes, what it was made from, and the catalogue's page that
// makes it.
struct Planned {
    QString path; // relative to the folder, "/" between folders
    quint64 digest = 0;
    const web::Page* page = nullptr;
    web::PageKey key;
    qsizetype weight = 0;    // how much it reads, roughly: the heavy ones are made first
    int group = -1;          // index into the run's file groups; -1 for none
    bool statistics = false; // made from the clean laps that the statistics pages share
};

// The digests of what the files are made from, race by race and track by track.
struct Digests {
    quint64 settings = 0;   // what every file depends on
    quint64 everything = 0; // every race: the lists and the archive
    // Each race's rows table by table, by index into Archive::races().
    std::vector<quint64> raceRows, resultRows, stintRows, lapRows;
    std::vector<quint64> trackRecords; // each track's stored records
    // A race's rows with the names its pages show, which its own rows may spell otherwise: all
    // of them (race), or all but its results, for what shows only the laps driven (laps: the
    // charts, a track's figures).
    QVector<quint64> race, laps;
    QVector<QVector<int>> driversOfRace;
    bool lapsKnown = false; // the lap rows' digests as the last run kept them
};

// One run of the static site: what it read, what it digested, what it plans and how it went.
struct Run {
    Run(const SiteOptions& o, db::DataSource& dataKorax, int vers)
        : options(o), vers(vers), archive(stats::Archive::read(dataKorax, vers)),
          list(web::collectArchive(dataKorax)), seasons(stats::seasons(archive)), folder(o.folder),
          kept(readKeptFigures(folder.filePath(kFiguresName), archive)),
          toWalk(std::size_t(archive.races().size()), 0), clean([this](Sources& s) {
              return stats::CleanLaps::read(archive, s.dataKorax, stats::LapRules::of(options.parameters),
                                            toWalk);
          }),
          figures([this](Sources& s) {
              stats::LapFigures walked = stats::LapFigures::of(archive, clean(s));
              for (std::size_t r = 0; r < toWalk.size(); ++r)
                  if (!toWalk[r])
                      walked.setRace(int(r), kept.figures.ofRace(int(r)));
              return walked;
          }) {}

    const SiteOptions& options;
    const int vers;
    const stats::Archive archive;
    const web::ArchiveData list;
    const QVector<int> seasons;
    const QDir folder;
    const KeptFigures kept;
    std::optional<jet::PageDigest> lapTable;
    Digests digests;

    // The statistics pages are made from the races' lap figures: those of a race whose rows did
    // not change since the last run as it kept them, the others from one walk over their laps,
    // which also serves the pages of the tracks to make. The races to walk are known once the
    // files to make are.
    std::vector<char> toWalk;
    Shared<stats::CleanLaps> clean;
    Shared<stats::LapFigures> figures;
    std::atomic<int> statisticsLeft{0};

    QVector<Planned> plan;
    std::deque<FileGroup> groups; // each stays where it is: the threads count down in place
    std::vector<std::pair<qsizetype, qsizetype>> filesOfTrack; // index range in the plan
};

// A file's inputs: the run's reads, the data sources of the thread that makes it, and what the
// files of its page share.
class FileInputs final : public web::PageInputs {
public:
    FileInputs(Run& run, Sources& s, FileGroup* group) : run_(run), s_(s), group_(group) {}
    const session::Parameters& parameters() override { return run_.options.parameters; }
    const stats::SeasonRules& season() override { return run_.options.season; }
    race::RaceFile& file() override { return s_; }
    const stats::Archive& archive() override { return run_.archive; }
    const web::ArchiveData& archiveList() override { return run_.list; }
    bool hasRace(qint32 id) override { return run_.archive.raceIndex(id) >= 0; }
    // The one walk serves every page: it holds at least the races of each.
    const stats::LapFigures& figures(const std::vector<char>&) override { return run_.figures(s_); }
    const stats::CleanLaps& cleanLaps(const std::vector<char>&) override { return run_.clean(s_); }
    std::shared_ptr<const void> shared(int slot,
                                       const std::function<std::shared_ptr<const void>()>& make) override {
        if (group_)
            return group_->shared(slot, make);
        std::shared_ptr<const void>& held = own_[slot];
        if (!held)
            held = make();
        return held;
    }

private:
    Run& run_;
    Sources& s_;
    FileGroup* group_;
    std::map<int, std::shared_ptr<const void>> own_;
};

// The race tables are read each on a thread of its own from the start: the lap table, by far
// the largest, while the races, results and stints are read and digested; and on a file
// written a moment ago each table's read waits a moment to see its pages stand, which the
// threads wait out together rather than one after another.
std::vector<std::jthread> readAhead(db::Database& database) {
    std::vector<std::jthread> threads;
    for (const QString& table :
         {schema::rennen::table, schema::ergebnis::table, schema::fahrerlaufergtab::table,
          schema::zeittab::table, schema::tblbahndaten::table})
        threads.emplace_back([&database, table] {
            try {
                database.snapshot(table);
            } catch (...) { // fails again where its rows are asked for, and is reported there
            }
        });
    return threads;
}

// What every file depends on: the settings, the season's rules, the way files are made.
quint64 settingsDigest(const SiteOptions& options, int vers) {
    const session::Parameters& p = options.parameters;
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
    return settings.result();
}

// Each race's rows table by table, each track's stored records. The laps: where the lap
// table's pages are those that the last run kept its figures from, each race's lap rows are as
// it digested them.
void digestTables(Run& run, db::DataSource& dataKorax1) {
    const stats::Archive& archive = run.archive;
    Digests& d = run.digests;
    const std::size_t races = std::size_t(archive.races().size());
    d.raceRows.assign(races, 0);
    d.resultRows.assign(races, 0);
    d.stintRows.assign(races, 0);
    d.lapRows.assign(races, 0);
    const auto raceGroup = [&](const base::Value& v) {
        const double n = race::keyOrder(v);
        if (!std::isfinite(n) || n < INT32_MIN || n > INT32_MAX)
            return -1;
        return archive.raceIndex(qint32(n));
    };
    digestRows(dataKorax1, schema::rennen::table, schema::rennen::id, raceGroup, d.raceRows);
    digestRows(dataKorax1, schema::ergebnis::table, schema::ergebnis::rennenId, raceGroup, d.resultRows);
    digestRows(dataKorax1, schema::fahrerlaufergtab::table, schema::fahrerlaufergtab::rennenId, raceGroup,
               d.stintRows);
    run.lapTable = dataKorax1.database().snapshot(schema::zeittab::table)->storedDigest();
    d.lapsKnown = run.lapTable && run.kept.lapTable == run.lapTable;
    for (std::size_t r = 0; r < races && d.lapsKnown; ++r) {
        const auto it = run.kept.lapRows.constFind(archive.races()[qsizetype(r)].id);
        d.lapsKnown = it != run.kept.lapRows.cend();
        d.lapRows[r] = d.lapsKnown ? *it : 0;
    }
    if (!d.lapsKnown) {
        std::fill(d.lapRows.begin(), d.lapRows.end(), 0);
        digestRows(dataKorax1, schema::zeittab::table, schema::zeittab::rennenId, raceGroup, d.lapRows);
    }
    d.trackRecords.assign(std::size_t(archive.tracks().size()), 0);
    digestRows(
        dataKorax1, schema::tblbahndaten::table, schema::tblbahndaten::name,
        [&](const base::Value& v) { return v.isText() ? archive.trackIndex(v.textValue()) : -1; },
        d.trackRecords);
}

// The drivers of each race, a result or a stint of theirs, each once.
QVector<QVector<int>> driversOfRaces(const stats::Archive& archive) {
    QVector<QVector<int>> out(archive.races().size());
    for (const stats::Stint& st : archive.stints())
        if (st.race >= 0 && st.driver >= 0)
            out[st.race].push_back(st.driver);
    for (const stats::Result& r : archive.results())
        if (r.race >= 0 && r.driver >= 0)
            out[r.race].push_back(r.driver);
    for (QVector<int>& ds : out) {
        std::sort(ds.begin(), ds.end());
        ds.erase(std::unique(ds.begin(), ds.end()), ds.end());
    }
    return out;
}

// Each race's digests from its rows and the names its pages show, and that of every race.
void digestRaces(Run& run) {
    const stats::Archive& archive = run.archive;
    Digests& d = run.digests;
    d.driversOfRace = driversOfRaces(archive);
    d.race.resize(archive.races().size());
    d.laps.resize(archive.races().size());
    for (int r = 0; r < d.race.size(); ++r) {
        const auto i = std::size_t(r);
        Digest race;
        race.number(d.raceRows[i]).number(d.stintRows[i]).number(d.lapRows[i]).number(d.settings);
        for (int driver : d.driversOfRace[r])
            race.text(archive.drivers()[driver].name);
        const int track = archive.races()[r].track;
        race.text(track >= 0 ? archive.tracks()[track].name : QString());
        d.laps[r] = race.result();
        d.race[r] = race.number(d.resultRows[i]).result();
    }
    Digest everything;
    everything.number(d.settings);
    for (quint64 race : d.race)
        everything.number(race);
    for (int y : run.seasons)
        everything.number(quint64(y));
    d.everything = everything.result();
}

// A statistics page's digest: the races it shows (their full digests, or those of their laps
// alone), what else it shows, and the links to every season.
quint64 over(const Run& run, const QVector<int>& racesShown, quint64 more = 0, bool lapsAlone = false) {
    Digest d;
    d.number(run.digests.settings).number(more);
    for (int r : racesShown)
        d.number((lapsAlone ? run.digests.laps : run.digests.race)[r]);
    for (int y : run.seasons)
        d.number(quint64(y));
    return d.result();
}

// The catalogue's pages that the static site writes, of one kind of inputs.
std::vector<const web::Page*> pagesOf(std::initializer_list<Inputs> kinds) {
    std::vector<const web::Page*> out;
    for (const web::Page& page : web::pageCatalogue())
        if (page.published && std::find(kinds.begin(), kinds.end(), page.inputs) != kinds.end())
            out.push_back(&page);
    return out;
}

void add(Run& run, const web::Page& page, web::PageKey key, quint64 digest, qsizetype weight = 0,
         int group = -1, bool statistics = false) {
    QString path = web::pageFile(page, key);
    // The pages at the root link from there, all others from one folder down.
    key.links = web::Links::files(path.contains(u'/') ? 1 : 0);
    if (web::hasSpreadsheetForm(page) && !key.spreadsheet) {
        web::PageKey sheet = key;
        sheet.spreadsheet = true;
        run.plan.push_back(
            {web::pageFile(page, sheet), digest, &page, std::move(sheet), 0, group, statistics});
    }
    run.plan.push_back({std::move(path), digest, &page, std::move(key), weight, group, statistics});
}

int newGroup(Run& run) {
    run.groups.emplace_back();
    return int(run.groups.size() - 1);
}

// The style sheet, script and icon, the lane colours, the archive and the lists.
void planWhole(Run& run) {
    for (const web::Page* page : pagesOf({Inputs::Asset, Inputs::Settings, Inputs::Archive})) {
        web::PageKey key;
        key.path = page->pattern;
        quint64 digest = run.digests.everything;
        if (page->inputs == Inputs::Asset) {
            const QByteArray bytes = web::asset(key.path)->bytes;
            digest = Digest().bytes(bytes.constData(), std::size_t(bytes.size())).result();
        } else if (page->inputs == Inputs::Settings) {
            digest = run.digests.settings;
        }
        add(run, *page, std::move(key), digest);
    }
}

// Every race's page with its charts (those of the runs that the page lists) and downloads; the
// files of the longest races are made first, so that no thread is left with one at the end.
void planRaces(Run& run) {
    const stats::Archive& archive = run.archive;
    const std::vector<const web::Page*> pages = pagesOf({Inputs::Race, Inputs::RaceLaps});
    const QVector<QVector<web::RunKey>> runsOfRace = web::raceRuns(archive);
    QVector<qsizetype> stintsOfRace(archive.races().size(), 0);
    for (const stats::Stint& st : archive.stints())
        if (st.race >= 0)
            ++stintsOfRace[st.race];
    for (int r = 0; r < archive.races().size(); ++r) {
        const int group = newGroup(run);
        web::PageKey key;
        key.race = archive.races()[r].id;
        for (const web::Page* page : pages) {
            if (page->inputs == Inputs::Race) {
                add(run, *page, key, run.digests.race[r], stintsOfRace[r], group);
                continue;
            }
            QStringList charts{web::kBoxesFile};
            for (const web::RunKey& runKey : runsOfRace[r])
                charts << web::lapTimesFile(runKey) << web::gapsFile(runKey);
            for (const QString& chart : charts) {
                web::PageKey k = key;
                k.file = chart;
                add(run, *page, std::move(k), run.digests.laps[r], stintsOfRace[r], group);
            }
        }
    }
}

// The pages of one driver, season or track: one group, made from the shared clean laps.
void planPage(Run& run, Inputs kind, web::PageKey key, quint64 digest, qsizetype firstWeight = 0) {
    const int group = newGroup(run);
    qsizetype weight = firstWeight;
    for (const web::Page* page : pagesOf({kind})) {
        add(run, *page, key, digest, weight, group, true);
        weight = 0;
    }
}

// The statistics: each driver's pages (the races they have a result or a stint in), each
// season's standings, each track's pages. The walk over the laps is started by the first of
// them, and that goes first, so that it runs beside the races' files rather than after them.
void planStatistics(Run& run) {
    const stats::Archive& archive = run.archive;
    QVector<QVector<int>> racesOfDriver(archive.drivers().size());
    for (int r = 0; r < run.digests.driversOfRace.size(); ++r)
        for (int driver : run.digests.driversOfRace[r])
            racesOfDriver[driver].push_back(r);
    bool walkFirst = true;
    for (const stats::DriverSummary& summary : stats::driverList(archive)) {
        const int driver = archive.driverIndex(summary.name);
        if (driver < 0)
            continue;
        web::PageKey key;
        key.name = summary.name;
        planPage(run, Inputs::Driver, std::move(key), over(run, racesOfDriver[driver]),
                 walkFirst ? std::numeric_limits<qsizetype>::max() : 0);
        walkFirst = false;
    }
    for (int year : run.seasons) {
        QVector<int> ofYear;
        for (int r = 0; r < archive.races().size(); ++r)
            if (archive.races()[r].season == year)
                ofYear.push_back(r);
        web::PageKey key;
        key.year = QString::number(year);
        planPage(run, Inputs::Season, std::move(key), over(run, ofYear));
    }
    for (int t = 0; t < archive.tracks().size(); ++t) {
        QVector<int> onTrack;
        for (int r = 0; r < archive.races().size(); ++r)
            if (archive.races()[r].track == t)
                onTrack.push_back(r);
        web::PageKey key;
        key.name = archive.tracks()[t].name;
        const qsizetype from = run.plan.size();
        planPage(run, Inputs::Track, std::move(key),
                 over(run, onTrack, run.digests.trackRecords[std::size_t(t)], true));
        run.filesOfTrack.emplace_back(from, run.plan.size());
    }
}

// Which files are as the manifest records them: the same inputs and the same size on disk. One
// look at each file, on a few threads: a site has thousands.
std::vector<char> unchangedFiles(const Run& run, const QHash<QString, Recorded>& before,
                                 std::vector<qint64>& sizes) {
    const QVector<Planned>& plan = run.plan;
    std::vector<char> unchanged(std::size_t(plan.size()), 0);
    std::atomic<std::size_t> nextLook{0};
    constexpr std::size_t kLooks = 512;
    base::runWorkers(base::workersFor(std::size_t(plan.size()), kLooks, 8), [&](std::size_t) {
        FileLooks looks(run.folder.path());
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
    return unchanged;
}

// The laps to walk: of the races without kept figures, and of every race on a track whose page
// is made. Whether every race's kept figures hold.
bool markWalk(Run& run, const std::vector<char>& unchanged) {
    const stats::Archive& archive = run.archive;
    const std::size_t races = run.toWalk.size();
    bool allKept = run.digests.lapsKnown && run.kept.races == archive.races().size();
    for (std::size_t r = 0; r < races; ++r) {
        run.toWalk[r] = !run.kept.holds(int(r), run.digests.laps[qsizetype(r)]);
        allKept = allKept && !run.toWalk[r];
    }
    for (int t = 0; t < archive.tracks().size(); ++t) {
        const auto [from, to] = run.filesOfTrack[std::size_t(t)];
        if (std::any_of(unchanged.begin() + from, unchanged.begin() + to, [](char u) { return !u; }))
            for (std::size_t r = 0; r < races; ++r)
                run.toWalk[r] = run.toWalk[r] || archive.races()[qsizetype(r)].track == t;
    }
    return allKept;
}

// The folders that this run and the one before wrote in ("" for the output folder itself):
// where a run that ended before its time can have left its temporary files.
QStringList foldersOf(const QVector<Planned>& plan, const QHash<QString, Recorded>& before) {
    QSet<QString> folders{QString()};
    const auto add = [&](const QString& path) {
        if (const qsizetype slash = path.lastIndexOf(u'/'); slash > 0)
            folders.insert(path.first(slash));
    };
    for (const Planned& f : plan)
        add(f.path);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (ownName(it.key()))
            add(it.key());
    return QStringList(folders.begin(), folders.end());
}

enum class Outcome : char { Left, Written, Failed };

struct Made {
    std::vector<Outcome> outcome;
    std::vector<qint64> sizes;
    std::vector<QString> failure;
};

// One file made and written; what it shares with others let go after the last of them.
void makeFile(Run& run, Sources& sources, std::size_t i, Made& made) {
    const Planned& f = run.plan[qsizetype(i)];
    FileGroup* group = f.group >= 0 ? &run.groups[std::size_t(f.group)] : nullptr;
    try {
        FileInputs in(run, sources, group);
        const QByteArray bytes = f.page->make(in, f.key);
        writeSiteFile(run.folder.path(), f.path, bytes);
        made.outcome[i] = Outcome::Written;
        made.sizes[i] = bytes.size();
    } catch (const base::DbError& e) {
        made.outcome[i] = Outcome::Failed; // not in the manifest: the next run tries again
        made.failure[i] = e.message();
    } catch (const web::PageNotFound&) { // a race that the archive listed and the read no longer finds
        made.outcome[i] = Outcome::Failed;
        made.failure[i] = QStringLiteral("Das Rennen %1 ist nicht mehr da.").arg(f.key.race);
    }
    if (group && --group->left == 0)
        group->release();
    if (f.statistics && --run.statisticsLeft == 0)
        run.clean.release();
}

// Made on a few threads, each with data sources of its own on the one database; the heavy
// files first.
void makeFiles(Run& run, std::vector<std::size_t> toMake, const QString& database, Made& made) {
    for (std::size_t i : toMake) {
        const Planned& f = run.plan[qsizetype(i)];
        if (f.group >= 0)
            ++run.groups[std::size_t(f.group)].left;
        run.statisticsLeft += f.statistics;
    }
    std::stable_sort(toMake.begin(), toMake.end(), [&](std::size_t a, std::size_t b) {
        return run.plan[qsizetype(a)].weight > run.plan[qsizetype(b)].weight;
    });
    std::atomic<std::size_t> next{0};
    base::runWorkers(base::workersFor(toMake.size(), 16, base::coreCount()), [&](std::size_t) {
        Sources sources(database, run.vers);
        for (std::size_t k = next++; k < toMake.size(); k = next++)
            makeFile(run, sources, toMake[k], made);
    });
}

// The manifest, the files an earlier run wrote and this one no longer makes (a race taken out
// of the database), and the lap figures for the next run, before the manifest that names the
// files made from them.
SiteResult finish(Run& run, const Made& made, const QHash<QString, Recorded>& before, bool allKept,
                  const QString& database) {
    SiteResult result;
    QByteArray manifest;
    QSet<QString> planned;
    for (std::size_t i = 0; i < std::size_t(run.plan.size()); ++i) {
        const Planned& f = run.plan[qsizetype(i)];
        planned.insert(f.path);
        if (made.outcome[i] == Outcome::Failed) {
            result.failures.push_back(made.failure[i]);
            continue;
        }
        ++(made.outcome[i] == Outcome::Written ? result.written : result.left);
        manifest += manifestLine(f.path, Recorded{f.digest, made.sizes[i]});
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!planned.contains(it.key()) && ownName(it.key()) && removeSiteFile(run.folder.path(), it.key()))
            ++result.removed;
    if (!allKept) {
        try {
            Sources sources(database, run.vers);
            writeSiteFile(run.folder.path(), kFiguresName,
                          keptFiguresBytes(run.archive, run.figures(sources), run.digests.laps,
                                           run.digests.lapRows, run.lapTable));
        } catch (const base::DbError& e) {
            result.failures.push_back(e.message());
        }
    }
    try {
        writeManifest(run.folder.path(), kManifestName, manifest);
    } catch (const base::DbError& e) {
        result.failures.push_back(e.message());
    }
    return result;
}

} // namespace

SiteResult writeSite(const SiteOptions& options, race::RaceFile& file) {
    db::DataSource& dataKorax = file.dataKorax;
    db::DataSource& dataKorax1 = file.dataKorax1;
    const db::ReadScope scope(file.database(), db::ReadScope::Reading::Whole);
    const std::vector<std::jthread> ahead = readAhead(file.database());
    const int vers = file.detectKoraxVers();
    Run run(options, dataKorax, vers);
    run.digests.settings = settingsDigest(options, vers);
    digestTables(run, dataKorax1);
    digestRaces(run);

    planWhole(run);
    planRaces(run);
    planStatistics(run);

    // Which files changed: those whose inputs or size differ from what the manifest records.
    const QHash<QString, Recorded> before = readManifest(run.folder.filePath(kManifestName));
    Made made{std::vector<Outcome>(std::size_t(run.plan.size()), Outcome::Left),
              std::vector<qint64>(std::size_t(run.plan.size()), -1),
              std::vector<QString>(std::size_t(run.plan.size()))};
    const std::vector<char> unchanged = unchangedFiles(run, before, made.sizes);
    std::vector<std::size_t> toMake;
    for (std::size_t i = 0; i < unchanged.size(); ++i)
        if (!unchanged[i])
            toMake.push_back(i);
    const bool allKept = markWalk(run, unchanged);
    const QString database = dataKorax.database().path();
    FolderRun hold(run.folder.path());
    hold.removeLeftovers(foldersOf(run.plan, before));
    makeFiles(run, std::move(toMake), database, made);
    return finish(run, made, before, allKept, database);
}

} // namespace korax::publish
