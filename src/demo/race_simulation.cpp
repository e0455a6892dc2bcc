/*
 * Drives a race against the clock and writes it into a race database while it runs. The
 * constructor finds free ids and a track, draws the drivers and appends the race row and the
 * result rows. After that each driveNextRun call computes one run completely, then replays its
 * laps as the scaled clock reaches them: laps are appended in batches, and the stint totals are
 * patched after each batch. The places and sums in the result rows are patched once the run ends.
 * Impl carries what outlasts a run: the random generator, the totals so far, the ids and the open
 * writers.
 */
#include "demo/race_simulation.h"

#include "base/db_error.h"
#include "base/number_text.h"
#include "base/typed_text.h"
#include "db/database.h"
#include "demo/race_generator_model.h"
#include "jet/column_number.h"
#include "jetwrite/jet_appender.h"
#include "jetwrite/row_patcher.h"
#include "race/lock_file.h"
#include "race/schema.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace korax::demo {

using racegen::Driver;
using racegen::RunLap;
using racegen::RunStint;
using racegen::Track;

namespace {

namespace rn = race::schema::rennen;
namespace er = race::schema::ergebnis;
namespace st = race::schema::fahrerlaufergtab;
namespace zt = race::schema::zeittab;
namespace tb = race::schema::tblbahndaten;

// The highest whole number of a column, 0 for an empty table.
qint64 highest(db::Database& db, const QString& table, const QString& column) {
    // The keys are compared as numbers, not as stored. Ids 3, 7 and 5 give 7, so the caller,
    // adding one, uses 8. A column that doesn't exist also gives 0, because the loop is then never
    // entered.
    const auto data = db.snapshot(table);
    const int c = data->def().columnIndex(column);
    qint64 top = 0;
    for (qsizetype r = 0; c >= 0 && r < data->rowCount(); ++r) {
        const base::Value v = data->value(r, c);
        const double n = race::keyNumber(v);
        top = std::max(top, qint64(n));
    }
    return top;
}

// A track of tblbahndaten with its lane count (its highest lane with a record) and a pace:
// the generator's own for its tracks, else a little slower than the track's best record.
struct TrackChoice {
    Track pace{}; // its name is the generator's, or none
    // The name as tblbahndaten has it. This one goes into the race row, while pace.name may be
    // null.
    QString name;
};

// Takes the smallest track that has enough lanes, and throws when there is none. Asked for 4 lanes
// with tracks of 6, 4 and 8 in that order, it takes the 6, replaces it with the 4 and passes over
// the 8.
TrackChoice chooseTrack(db::Database& db, int lanes) {
    const auto data = db.snapshot(tb::table);
    const int nameColumn = data->def().columnIndex(tb::name);
    std::optional<TrackChoice> best;
    // The largest lane count seen on any row, needed only for the error message.
    int most = 0;
    for (qsizetype r = 0; nameColumn >= 0 && r < data->rowCount(); ++r) {
        int has = 0;
        double fastest = 0;
        for (int lane = 1; lane <= tb::laneCount; ++lane) {
            const int c = data->def().columnIndex(tb::bestZeitSpur(lane));
            // Shown as read: a number, or a number's text.
            const base::Value v = c < 0 ? base::Value() : data->value(r, c);
            const double record = v.isText()     ? base::leadingNumber(v.textValue())
                                  : v.isNumber() ? v.toDouble()
                                                 : 0;
            // A lane counts when it has a positive record, and the highest such lane sets the
            // count: records on lanes 1, 2 and 4 make a track of 4 lanes. The pace comes from the
            // fastest record of all lanes.
            if (record > 0) {
                has = lane;
                fastest = fastest == 0 ? record : std::min(fastest, record);
            }
        }
        most = std::max(most, has);
        // With `<=` the first of several equally small tracks stays chosen. As the constructor has
        // already required at least one lane, a row without any record is skipped here and
        // `fastest` is positive below.
        if (has < lanes || (best && best->pace.lanes <= has))
            continue;
        TrackChoice t;
        t.name = data->value(r, nameColumn).textValue();
        // A track the generator doesn't know gets a base of 3 % over its best record, so 10 s
        // becomes 10.3 s, and no difference between lanes.
        t.pace = {nullptr, has, fastest * 1.03, 0.0, 1};
        // For a track known by name the generator's pace replaces the derived one, but the lane
        // count stays the one found in the database.
        for (const Track& known : racegen::kTracks)
            if (QString::fromUtf8(known.name) == t.name)
                t.pace = {known.name, has, known.base, known.laneStep, known.weight};
        best = std::move(t);
    }
    if (!best)
        throw base::DbError(
            QStringLiteral("In der Tabelle „tblbahndaten“ gibt es keine Bahn mit mindestens %1 Spuren "
                           "(die größte hat %2).")
                .arg(lanes)
                .arg(most));
    return *best;
}

} // namespace

struct RaceSimulation::Impl {
    QString path;
    SimulationOptions options;
    int koraxVers = 2;
    int raceId = 0;
    TrackChoice track;
    // The seed here is only a start value; the constructor replaces the generator with one from
    // options.seed before the first draw.
    racegen::Random rnd{1};
    // Drivers, resultIds and totals run in parallel: index i means the same driver in all three,
    // and RunStint::driver is that index too. Reordering one of them alone would credit results to
    // the wrong driver.
    std::vector<Driver> drivers;
    std::vector<qint64> resultIds; // per driver
    std::vector<racegen::Total> totals;
    int runs = 0;
    // Counts the runs begun, so it is also the number of the latest run. Once it equals `runs` no
    // further run is driven.
    int nextRun = 0;
    std::unique_ptr<jetwrite::TableAppender> rennen, ergebnis, stints, zeittab;
    std::unique_ptr<jetwrite::RowPatcher> patcher;

    // A key in the form this database's version uses. Rows that refer to the race, heat, run or
    // lane go through here, whereas the race's own id is written as a plain integer.
    base::Value key(qint64 n) const { return race::keyValue(koraxVers, n); }

    // The row as the table's columns go; columns not named stay Null.
    static jetwrite::AppendRow rowOf(const jetwrite::TableAppender& t,
                                     std::initializer_list<std::pair<const QString&, base::Value>> values) {
        // Sized by the table's full column count and filled by column position, so the order of
        // the named values doesn't matter.
        jetwrite::AppendRow row(std::size_t(t.def().columns.size()));
        for (const auto& [name, value] : values)
            row[std::size_t(t.column(name))] = value;
        return row;
    }
    // A number in the type of its column, as the patcher writes it.
    base::Value number(const QString& table, const QString& column, double n) const {
        // The column's type is asked of the patcher, so the patcher must exist before any number
        // is converted. A value the type can't hold throws instead of being stored altered.
        const jet::ColumnDef& c = patcher->patchableColumn(patcher->table(table), column);
        const auto v = jet::numberAsColumnValue(n, c.type);
        if (!v)
            throw base::DbError(QStringLiteral("Die Zahl %1 passt nicht in die Spalte „%2“ der Tabelle „%3“.")
                                    .arg(n)
                                    .arg(c.name, table));
        return *v;
    }
    // The check for a lock by the race program is made anew for each patch, because a race can
    // last long enough for the program to open the file in between.
    void patch(const std::vector<jetwrite::RowPatchRequest>& requests) {
        patcher->patch(requests, race::refuseWhileInUse(path, options.ownLockEntry));
    }
    // Builds the patch for one stint row, found by race, heat 1, run and lane; the row must have
    // been appended before. Laps and time are passed separately from `s`, since at the end of a
    // complete run they differ from what the timed laps alone give.
    jetwrite::RowPatchRequest stintTotals(int lauf, int spur, const RunStint& s, double rounds,
                                          double time) const {
        jetwrite::RowPatchRequest r{st::table,
                                    st::rennenId,
                                    raceId,
                                    {},
                                    {{st::durchgang, 1}, {st::laufNr, lauf}, {st::spurNr, spur}}};
        r.assignments = {{st::laufergrnd, number(st::table, st::laufergrnd, rounds)},
                         {st::laufergzeit, number(st::table, st::laufergzeit, racegen::round3(time))},
                         {st::bzinrnd, number(st::table, st::bzinrnd, s.bestLap)},
                         {st::bestzeit, number(st::table, st::bestzeit, s.best)}};
        return r;
    }
    // Recomputes the places from the totals of all runs so far, so it has to come after a run has
    // been added to them. It overwrites the same result rows each time.
    void writeResults() {
        const std::vector<racegen::Standing> table = racegen::standings(totals);
        std::vector<jetwrite::RowPatchRequest> requests;
        for (std::size_t i = 0; i < drivers.size(); ++i)
            requests.push_back(
                {er::table,
                 er::id,
                 resultIds[i],
                 {{er::endplazierung, number(er::table, er::endplazierung, table[i].place)},
                  {er::endrunden, number(er::table, er::endrunden, racegen::round2(totals[i].rounds))},
                  {er::endzeit, number(er::table, er::endzeit, racegen::round3(totals[i].time))},
                  {er::rueckRndErster, number(er::table, er::rueckRndErster, table[i].toLeader)},
                  {er::rueckRndNaechster, number(er::table, er::rueckRndNaechster, table[i].toNext)}},
                 {}});
        patch(requests);
    }
};

RaceSimulation::RaceSimulation(const QString& databasePath, const SimulationOptions& options)
    : d(std::make_unique<Impl>()) {
    // The options are checked before the database is opened, so bad ones leave it untouched.
    if (options.lanes < 1 || options.lanes > tb::laneCount)
        throw base::DbError(QStringLiteral("Die Spurenzahl %1 liegt nicht in 1 bis 8.").arg(options.lanes));
    // Zero runs is allowed and means one per lane. Writing the speed test as !(speed > 0) also
    // rejects NaN, which `speed <= 0` would let through.
    if (options.minutes < 1 || options.runs < 0 || !(options.speed > 0))
        throw base::DbError(QStringLiteral("Dauer, Läufe und Tempo der Simulation müssen positiv sein."));
    d->path = databasePath;
    d->options = options;
    d->rnd = racegen::Random(options.seed);
    d->runs = options.runs > 0 ? options.runs : options.lanes;
    {
        // Opened for reading in a block of its own, so that it is closed again before the
        // appenders and the patcher open the same file.
        db::Database db(databasePath);
        d->koraxVers = race::detectKoraxVers(db);
        d->raceId = int(highest(db, rn::table, rn::id)) + 1;
        d->track = chooseTrack(db, options.lanes);
        // The result ids are consecutive, one per driver: with 120 as the highest id and 4 lanes
        // they are 121 to 124.
        const qint64 firstResult = highest(db, er::table, er::id) + 1;
        for (int i = 0; i < options.lanes; ++i)
            d->resultIds.push_back(firstResult + i);
    }
    const jetwrite::AppendOptions own{race::refuseWhileInUse(databasePath, options.ownLockEntry)};
    d->rennen = std::make_unique<jetwrite::TableAppender>(databasePath, rn::table, own);
    d->ergebnis = std::make_unique<jetwrite::TableAppender>(databasePath, er::table, own);
    d->stints = std::make_unique<jetwrite::TableAppender>(databasePath, st::table, own);
    d->zeittab = std::make_unique<jetwrite::TableAppender>(databasePath, zt::table, own);
    d->patcher = std::make_unique<jetwrite::RowPatcher>(databasePath);

    // The drivers: distinct ones of the generator's pool.
    std::vector<Driver> pool = racegen::makeDriverPool(d->rnd);
    // A Fisher-Yates shuffle: position i is swapped with one from 0 to i, going down from the end.
    // It draws from the seeded generator, so the same seed picks the same drivers. Taking the
    // first ones afterwards keeps them distinct.
    for (std::size_t i = pool.size() - 1; i > 0; --i)
        std::swap(pool[i], pool[std::size_t(d->rnd.next() % (i + 1))]);
    d->drivers.assign(pool.begin(), pool.begin() + options.lanes);
    d->totals.assign(d->drivers.size(), {});

    const QDateTime now = QDateTime::currentDateTime();
    const std::vector<jetwrite::AppendRow> race{Impl::rowOf(
        *d->rennen, {{rn::id, base::Value::int32(d->raceId)},
                     {rn::name, base::Value::text(QStringLiteral("Simulation %1").arg(d->raceId))},
                     {rn::datum, base::Value::text(now.toString(QStringLiteral("dd.MM.yyyy")))},
                     {rn::uhrzeit, base::Value::text(now.toString(QStringLiteral("HH:mm")))},
                     {rn::bahnName, base::Value::text(d->track.name)},
                     {rn::rennTyp, base::Value::text(QStringLiteral("Rennen"))},
                     {rn::vorgabeDauer, base::Value::int32(options.minutes)},
                     {rn::vorgabe, base::Value::text(QStringLiteral("Minuten"))},
                     {rn::rennModus, base::Value::text(QStringLiteral("Zeitrennen"))}})};
    d->rennen->append(race);
    std::vector<jetwrite::AppendRow> results;
    // The result rows start with zero laps and the drivers' order as their places; writeResults
    // finds them again by the ids given here.
    for (std::size_t i = 0; i < d->drivers.size(); ++i)
        results.push_back(
            Impl::rowOf(*d->ergebnis, {{er::id, base::Value::int32(std::int32_t(d->resultIds[i]))},
                                       {er::rennenId, d->key(d->raceId)},
                                       {er::fahrer, base::Value::text(d->drivers[i].name)},
                                       {er::autoName, base::Value::text(d->drivers[i].car)},
                                       {er::endplazierung, base::Value::int32(int(i) + 1)},
                                       {er::endrunden, base::Value::real(0)},
                                       {er::endzeit, base::Value::real(0)},
                                       {er::rueckRndErster, base::Value::real(0)},
                                       {er::rueckRndNaechster, base::Value::real(0)}}));
    d->ergebnis->append(results);
}

// Defined here and not in the header, because unique_ptr needs the complete Impl to destroy it.
RaceSimulation::~RaceSimulation() = default;

int RaceSimulation::raceId() const noexcept {
    return d->raceId;
}

const QString& RaceSimulation::track() const noexcept {
    return d->track.name;
}

int RaceSimulation::runCount() const noexcept {
    return d->runs;
}

std::optional<SimulatedRun> RaceSimulation::driveNextRun(const std::function<bool()>& stop) {
    Impl& s = *d;
    if (s.nextRun >= s.runs)
        return std::nullopt;
    // Counted up before anything is written, so a run that fails with an exception isn't tried
    // again under the same number.
    const int lauf = ++s.nextRun;
    const int lanes = int(s.drivers.size());
    // Every driver moves on one lane each run.
    std::vector<RunStint> run;
    // Lanes are counted from 1. With 4 lanes, driver 3 has lane 4 in run 1 and (3 + 2 - 1) % 4 + 1
    // = 1 in run 2. After as many runs as lanes, each driver has had each lane once.
    for (int i = 0; i < lanes; ++i)
        run.push_back({(i + lauf - 1) % lanes + 1, i});
    const double duration = s.options.minutes * 60.0;
    // The whole run is worked out before the clock starts, and `run` receives the final laps of
    // each stint. What follows only releases these laps in time, so stopping early doesn't change
    // how many random numbers were drawn.
    std::vector<RunLap> laps = racegen::driveRun(s.rnd, s.track.pace, s.drivers, run, duration, 0.3);
    // The replay walks the laps with a single index and stops at the first one not yet due, which
    // works only when they are in order of time.
    racegen::sortByTiming(laps);

    std::vector<jetwrite::AppendRow> stintRows;
    for (const RunStint& r : run)
        stintRows.push_back(
            Impl::rowOf(*s.stints, {{st::rennenId, s.key(s.raceId)},
                                    {st::durchgang, s.key(1)},
                                    {st::laufNr, s.key(lauf)},
                                    {st::spurNr, s.key(r.spur)},
                                    {st::fahrer, base::Value::text(s.drivers[std::size_t(r.driver)].name)},
                                    {st::autoName, base::Value::text(s.drivers[std::size_t(r.driver)].car)},
                                    {st::laufergrnd, base::Value::real(0)},
                                    {st::laufergzeit, base::Value::real(0)},
                                    {st::bzinrnd, base::Value::int32(0)},
                                    {st::bestzeit, base::Value::real(0)}}));
    // The stint rows must be in the table before the first lap, because the totals are patched
    // into them.
    s.stints->append(stintRows);

    // What each stint has driven so far.
    std::vector<RunStint> sofar(run.size());
    std::vector<double> at(run.size(), 0.0);
    std::vector<int> rounds(run.size(), 0);
    // Only lane and driver are copied. `run` already holds the final laps and best times, which
    // must not show in the database before they are driven.
    for (std::size_t i = 0; i < run.size(); ++i)
        sofar[i] = {run[i].spur, run[i].driver};

    QElapsedTimer clock;
    clock.start();
    std::size_t next = 0;
    bool stopped = false;
    while (next < laps.size()) {
        if (stop && stop()) {
            stopped = true;
            break;
        }
        // Race seconds since the start: at speed 10, two real seconds are 20 race seconds.
        const double simNow = clock.nsecsElapsed() / 1e9 * s.options.speed;
        std::vector<jetwrite::AppendRow> batch;
        std::vector<std::size_t> touched;
        for (; next < laps.size() && laps[next].at <= simNow; ++next) {
            const RunLap& lap = laps[next];
            const std::size_t k = std::size_t(lap.stint);
            batch.push_back(Impl::rowOf(*s.zeittab, {{zt::rennenId, s.key(s.raceId)},
                                                     {zt::durchgang, s.key(1)},
                                                     {zt::laufNr, s.key(lauf)},
                                                     {zt::spurNr, s.key(run[k].spur)},
                                                     {zt::runde, base::Value::int32(lap.runde)},
                                                     {zt::rundenZeit, base::Value::real(lap.time)},
                                                     {zt::chaosrunde, base::Value::boolean(lap.chaos)}}));
            rounds[k] = lap.runde;
            at[k] = lap.at;
            // A best lap of 0 means that none has been timed yet. With equal times the earlier lap
            // stays the best.
            if (sofar[k].bestLap == 0 || lap.time < sofar[k].best) {
                sofar[k].best = lap.time;
                sofar[k].bestLap = lap.runde;
            }
            // A stint with several laps in the batch is listed once, so its row is patched once,
            // with the state after its last lap.
            if (std::find(touched.begin(), touched.end(), k) == touched.end())
                touched.push_back(k);
        }
        if (!batch.empty()) {
            s.zeittab->append(batch);
            std::vector<jetwrite::RowPatchRequest> totals;
            for (std::size_t k : touched)
                totals.push_back(s.stintTotals(lauf, run[k].spur, sofar[k], rounds[k], at[k]));
            s.patch(totals);
            // Writing took time, so the clock is read again at once: laps that came due meanwhile
            // form the next batch without a sleep.
            continue;
        }
        // Asleep until the next lap is due, looking at `stop` at least ten times a second.
        const double wait = next < laps.size() ? (laps[next].at - simNow) / s.options.speed : 0;
        // The wait is in real seconds: a lap due at 20 s with the race at 15 s and speed 10 is 0.5
        // s away, and the sleep is cut to 0.1 s. The added microsecond keeps the sleep from being
        // zero.
        QThread::usleep((unsigned long)(std::clamp(wait, 0.0, 0.1) * 1e6) + 1);
    }
    if (!stopped) {
        // The run is over when its time is: wait for it, then the laps with the lap begun.
        for (;;) {
            // Real seconds left: a run of 180 s at speed 10, after 10 real seconds, has (180 -
            // 100) / 10 = 8 to go.
            const double left = (duration - clock.nsecsElapsed() / 1e9 * s.options.speed) / s.options.speed;
            if (left <= 0 || (stop && stop()))
                break;
            QThread::usleep((unsigned long)(std::min(left, 0.1) * 1e6) + 1);
        }
    }
    // The wait above ends on a stop without setting `stopped`, so `stop` is asked once more. It
    // should therefore go on answering true once it has done so.
    const bool complete = !stopped && !(stop && stop());
    std::vector<jetwrite::RowPatchRequest> totals;
    for (std::size_t k = 0; k < run.size(); ++k) {
        // A complete run counts the lap begun and the full duration. A stopped one counts whole
        // laps and the time of the last one, so a stint without a timed lap adds nothing.
        const double driven = complete ? run[k].rounds : rounds[k];
        const double time = complete ? duration : at[k];
        totals.push_back(s.stintTotals(lauf, run[k].spur, sofar[k], driven, time));
        s.totals[std::size_t(run[k].driver)].rounds += driven;
        s.totals[std::size_t(run[k].driver)].time += time;
    }
    s.patch(totals);
    s.writeResults();

    SimulatedRun out;
    out.lauf = lauf;
    // `next` has moved past each lap written, so it is their number, also after a stop.
    out.laps = int(next);
    out.complete = complete;
    const std::vector<racegen::Standing> table = racegen::standings(s.totals);
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].place == 1) {
            out.leader = s.drivers[i].name;
            out.leaderRounds = racegen::round2(s.totals[i].rounds);
        }
    // Stopping a run ends the race: the next call returns nullopt instead of starting another run.
    if (!complete)
        s.nextRun = s.runs;
    return out;
}

} // namespace korax::demo
