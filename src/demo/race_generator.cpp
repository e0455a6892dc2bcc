/*
 * Simulates a sequence of races and writes them into one database file. The constructor creates
 * the tables and the driver pool; run() then produces race after race, each writing its rennen
 * row, then the laps and stints of run after run, then its results. Lane records and the set of
 * used tracks build up over all races, so the track table comes last, just before the writer is
 * finished. All draws come from one seeded random source, so adding, dropping or reordering a
 * single draw changes everything generated after it.
 */
#include "demo/race_generator.h"

#include "base/db_error.h"
#include "demo/race_database_layout.h"
#include "demo/race_generator_model.h"
#include "demo/race_generator_random.h"
#include "jetwrite/jet_writer.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace korax::demo {

using racegen::Random;

// Schema version and run length keep their defaults: long integer keys and club runs of a drawn
// three to five minutes.
RaceGeneratorOptions RaceGeneratorOptions::benchmark(std::uint64_t seed) {
    RaceGeneratorOptions o;
    o.seed = seed;
    o.raceCount = 200;
    o.enduranceFinale = true;
    return o;
}

// Built on benchmark(), so a change there, such as dropping the endurance finale, carries over to
// this file too.
RaceGeneratorOptions RaceGeneratorOptions::archive(std::uint64_t seed) {
    RaceGeneratorOptions o = benchmark(seed);
    o.raceCount = 2000;
    return o;
}

RaceGeneratorOptions RaceGeneratorOptions::demo() {
    RaceGeneratorOptions o;
    o.seed = 64; // the same seed gives the same database on every machine
    o.raceCount = 6;
    o.schemaVersion = 2;
    o.runMinutes = 20;
    return o;
}

namespace {

using racegen::Driver;
using racegen::kCars;
using racegen::kTracks;
using racegen::round2;
using racegen::round3;
using racegen::Track;
// Position in kTracks. The 24-hour race puts eight teams on lanes 1 to 8, so this must point to a
// track with eight lanes; reordering kTracks means changing it.
constexpr int kEnduranceTrack = 0;

const char* const kSeries[] = {"Clubrennen",  "Vereinsmeisterschaft",     "Winterpokal", "Sommerpokal",
                               "Nachtrennen", "Jedermannrennen",          "Osterpreis",  "Nikolausrennen",
                               "Herbstcup",   "Großer Preis der Südstadt"};
// One name per team: the 24-hour race indexes this with i / 4 for 32 drivers, so it needs at least
// eight entries.
const char* const kTeams[] = {"Rot", "Blau", "Grün", "Gelb", "Weiß", "Schwarz", "Orange", "Violett"};

// The best lap on one lane of one track. An empty fahrer means that there is no record yet; the
// initial time of 0 would otherwise beat every real lap.
struct Record {
    double time = 0;
    QString datum;
    QString fahrer;
    QString car;
};

// One driver's turn on one lane in one run. The callers fill the fields up to carText; driveRun()
// adds the rest, so rounds and time are meaningful only after it. A bestLap of 0 means that no lap
// was completed.
struct Stint {
    int durchgang;
    int lauf;
    int spur;
    int driver; // index into the race's drivers
    QString car;
    std::optional<QString> carText; // as stored: may be Null, empty or one blank
    double rounds = 0;
    double time = 0;
    int bestLap = 0;
    double best = 0;
};

// The state of one file while it is generated. One object serves one call of run(), which finishes
// the writer at its end.
class Generator {
public:
    Generator(const QString& path, const RaceGeneratorOptions& options)
        : options_(options), rnd_(options.seed), writer_(path, writerOptions(options)) {
        if (options.raceCount < 1)
            throw base::DbError(QStringLiteral("Es muss mindestens ein Rennen erzeugt werden."));
        // The pointers are collected in layout order, which the accessors rely on, and have to
        // stay valid while further tables are added.
        for (RaceTableLayout& t : raceDatabaseLayout(options.schemaVersion))
            tables_.push_back(&writer_.addTable(t.name, t.columns));
        // The version 1 key texts " 0" to " 1023", made once because setKey() needs four of them
        // for every lap row.
        for (int i = 0; i < 1024; ++i)
            keyTexts_.push_back(QLatin1Char(' ') + QString::number(i));
        // These are the first draws from the random source, so the pool depends on the seed alone
        // and not on the other options.
        makeDrivers();
    }

    RaceGeneratorSummary run() {
        QDate date(2014, 1, 11);
        for (int id = 1; id <= options_.raceCount; ++id) {
            // Only the last id can be the endurance race; with a race count of 1 it is the sole
            // race.
            const bool endurance = options_.enduranceFinale && id == options_.raceCount;
            if (endurance)
                enduranceRace(id, date);
            else
                clubRace(id, date);
            // The date only moves forward, so ids and dates ascend together and the highest id is
            // the newest race.
            date = date.addDays(rnd_.between(5, 16));
        }
        // Needs the records of every race, so it cannot move into the loop, and its rows must be
        // added before the writer is finished.
        writeTracks();
        writer_.finish();
        summary_.races = options_.raceCount;
        return summary_;
    }

private:
    static jetwrite::JetWriterOptions writerOptions(const RaceGeneratorOptions& o) {
        // A fixed creation date keeps the file identical for identical options.
        jetwrite::JetWriterOptions w;
        // Derived from the race count alone: six races give 60 days after 1 January 2014, which is
        // 2 March 2014 at 8:00.
        w.created = QDateTime(QDate(2014, 1, 1).addDays(o.raceCount * 10), QTime(8, 0));
        return w;
    }

    // The positions follow the order of raceDatabaseLayout(). A table moved there would silently
    // receive another table's rows here.
    jetwrite::JetTableWriter& rennen() { return *tables_[0]; }
    jetwrite::JetTableWriter& ergebnis() { return *tables_[1]; }
    jetwrite::JetTableWriter& stints() { return *tables_[2]; }
    jetwrite::JetTableWriter& zeittab() { return *tables_[3]; }
    jetwrite::JetTableWriter& bahn() { return *tables_[4]; }

    // Stores a key in the form of the file's schema: 17 as an integer in version 2, as " 17" in
    // version 1. Values from 1024 on, such as race 1500, are beyond the prepared texts and are
    // built on the spot.
    void setKey(jetwrite::JetTableWriter& t, int column, int value) {
        if (options_.schemaVersion == 2)
            t.setInt(column, value);
        else
            t.setText(column, value < int(keyTexts_.size()) ? keyTexts_[std::size_t(value)]
                                                            : QLatin1Char(' ') + QString::number(value));
    }

    void makeDrivers() { pool_ = racegen::makeDriverPool(rnd_); }

    // Weighted choice. The weights 4, 3, 2, 2, 1, 1 add up to 13; a draw of 5 passes the first
    // track, leaves 1, and 1 < 3 selects the second. The result refers into kTracks itself, which
    // noteRecord() and writeRace() need to compute the track's position.
    const Track& pickTrack() {
        int total = 0;
        for (const Track& t : kTracks)
            total += t.weight;
        int r = rnd_.between(0, total - 1);
        for (const Track& t : kTracks) {
            if (r < t.weight)
                return t;
            r -= t.weight;
        }
        // Not reached while the draw stays below the total of the weights; it only gives the
        // function a result on every path.
        return kTracks[0];
    }

    // Distinct drivers for one race.
    std::vector<Driver> drawDrivers(int count) {
        std::vector<int> order(pool_.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        // Shuffles the whole pool and not just the part that is needed, so the number of draws is
        // the same for any count. The count must not exceed the pool's 48 drivers; the callers ask
        // for at most 24 and for 32.
        for (std::size_t i = order.size() - 1; i > 0; --i)
            std::swap(order[i], order[std::size_t(rnd_.next() % (i + 1))]);
        std::vector<Driver> drivers;
        for (int i = 0; i < count; ++i)
            drivers.push_back(pool_[std::size_t(order[std::size_t(i)])]);
        return drivers;
    }

    // Drives the stints of one run side by side and stores their laps in the order they were
    // timed. A chaos phase, when there is one, slows every lane at once.
    void driveRun(int raceId, const Track& track, const std::vector<Driver>& drivers, std::vector<Stint>& run,
                  double duration, double chaosChance, const QString& datum) {
        // Entry s of driven belongs to entry s of run, and a lap's stint field is that same index.
        // Both vectors must keep their order until the laps are stored.
        std::vector<racegen::RunStint> driven;
        for (const Stint& st : run)
            driven.push_back({st.spur, st.driver});
        std::vector<racegen::RunLap> laps =
            racegen::driveRun(rnd_, track, drivers, driven, duration, chaosChance);
        for (const racegen::RunLap& lap : laps) {
            const Stint& st = run[std::size_t(lap.stint)];
            // Laps slowed by a chaos phase do not compete for a lane record. The record takes the
            // driver's real car, even where the stint row stores a blank one.
            if (!lap.chaos)
                noteRecord(track, st.spur, lap.time, datum, drivers[std::size_t(st.driver)].name, st.car);
        }
        for (std::size_t s = 0; s < run.size(); ++s) {
            run[s].rounds = driven[s].rounds;
            run[s].bestLap = driven[s].bestLap;
            run[s].best = driven[s].best;
            // The full length of the run for every stint, including the unfinished last lap, whose
            // share is the fraction in rounds.
            run[s].time = duration;
        }
        // The laps arrive lane after lane; the rows have to follow the clock across the lanes. The
        // stint index travels with each lap, so the keys below still match.
        racegen::sortByTiming(laps);
        jetwrite::JetTableWriter& z = zeittab();
        for (const racegen::RunLap& lap : laps) {
            const Stint& st = run[std::size_t(lap.stint)];
            setKey(z, 0, raceId);
            setKey(z, 1, st.durchgang);
            setKey(z, 2, st.lauf);
            setKey(z, 3, st.spur);
            z.setInt(4, lap.runde).setReal(5, lap.time).setBool(6, lap.chaos);
            z.addRow();
        }
        summary_.laps += std::int64_t(laps.size());
        for (const Stint& st : run)
            writeStint(raceId, st, drivers);
    }

    void writeStint(int raceId, const Stint& st, const std::vector<Driver>& drivers) {
        jetwrite::JetTableWriter& t = stints();
        setKey(t, 0, raceId);
        setKey(t, 1, st.durchgang);
        setKey(t, 2, st.lauf);
        setKey(t, 3, st.spur);
        t.setText(4, drivers[std::size_t(st.driver)].name);
        // A missing car is expressed by not setting the column at all, which differs from setting
        // an empty text.
        if (st.carText)
            t.setText(5, *st.carText);
        t.setReal(6, st.rounds).setReal(7, st.time).setInt(8, st.bestLap).setReal(9, st.best);
        t.addRow();
        ++summary_.stints;
    }

    // The car as the race program stored it: now and then nothing, an empty text or a blank.
    std::optional<QString> storedCar(const QString& car) {
        // One draw decides among all cases, so the limits are cumulative: 0.03 fails the first
        // test and passes the second, giving an empty text. The draw is made per stint, so one
        // driver's car can be stored differently from run to run.
        const double r = rnd_.uniform();
        if (r < 0.02)
            return std::nullopt;
        if (r < 0.04)
            return QString();
        if (r < 0.06)
            return QStringLiteral(" ");
        return car;
    }

    // Finds the record by the track's distance from the start of kTracks, so the track must be an
    // element of that array and not a copy. On equal times the earlier record stays.
    void noteRecord(const Track& track, int spur, double time, const QString& datum, const QString& fahrer,
                    const QString& car) {
        Record& r = records_[std::size_t(&track - kTracks)][std::size_t(spur - 1)];
        if (r.fahrer.isEmpty() || time < r.time)
            r = {time, datum, fahrer, car};
    }

    void writeRace(int id, const QString& name, const QString& datum, const QString& uhrzeit,
                   const Track& track, const char* typ, int dauer, const char* vorgabe, const char* modus) {
        jetwrite::JetTableWriter& r = rennen();
        r.setInt(0, id)
            .setText(1, name)
            .setText(2, datum)
            .setText(3, uhrzeit)
            .setText(4, QString::fromUtf8(track.name));
        r.setText(5, QString::fromUtf8(typ)).setInt(6, dauer).setText(7, QString::fromUtf8(vorgabe));
        r.setText(8, QString::fromUtf8(modus));
        r.addRow();
        // Marks the track for writeTracks(), which skips tracks that no race used.
        usedTracks_[std::size_t(&track - kTracks)] = true;
    }

    using Total = racegen::Total;

    // Results in the order the drivers signed up; the places follow laps, then time.
    void writeResults(int raceId, const std::vector<Driver>& drivers, const std::vector<Total>& totals,
                      const std::vector<double>* qualiTimes, int qualiRounds) {
        const std::size_t n = drivers.size();
        const std::vector<racegen::Standing> table = racegen::standings(totals);
        std::vector<int> qualiPlace(n);
        // Turns the times into places. Times of 6.1, 5.9 and 6.0 sort to the drivers 1, 2, 0,
        // which gives the places 3, 1, 2 in driver order. Equal times keep the sign-up order.
        if (qualiTimes) {
            std::vector<std::size_t> byQuali(n);
            for (std::size_t i = 0; i < n; ++i)
                byQuali[i] = i;
            std::stable_sort(byQuali.begin(), byQuali.end(), [&](std::size_t a, std::size_t b) {
                return (*qualiTimes)[a] < (*qualiTimes)[b];
            });
            for (std::size_t p = 0; p < n; ++p)
                qualiPlace[byQuali[p]] = int(p) + 1;
        }
        jetwrite::JetTableWriter& e = ergebnis();
        for (std::size_t i = 0; i < n; ++i) {
            // Counts on over all races, so the id is unique in the whole table and not just within
            // a race.
            e.setInt(0, ++resultId_);
            setKey(e, 1, raceId);
            e.setText(2, drivers[i].name).setText(3, drivers[i].car).setInt(4, table[i].place);
            // The totals are sums of many decimal fractions; rounding removes the binary residue
            // that the additions leave.
            e.setReal(5, round2(totals[i].rounds)).setReal(6, round3(totals[i].time));
            e.setReal(7, table[i].toLeader).setReal(8, table[i].toNext);
            // Without a qualification, columns 9 to 12 stay unset.
            if (qualiTimes)
                e.setReal(9, (*qualiTimes)[i])
                    .setInt(10, qualiRounds)
                    .setInt(11, qualiPlace[i])
                    .setInt(12, 1);
            e.addRow();
        }
        summary_.results += std::int64_t(n);
    }

    void clubRace(int id, const QDate& date) {
        const Track& track = pickTrack();
        const int lanes = track.lanes;
        const int heats = rnd_.between(2, 4);
        // Drawn even when runMinutes overrides it. The first club race therefore has the same
        // drivers, start time and qualification with either setting, and differs only from its
        // runs on.
        const int drawn = rnd_.between(3, 5);
        const int minutes = options_.runMinutes > 0 ? options_.runMinutes : drawn;
        // At least one driver per lane, so the first group fills the track. Eight lanes give 8 to
        // 24 drivers, and the cap would cut in only on a wider track.
        std::vector<Driver> drivers = drawDrivers(std::min(24, rnd_.between(lanes, 3 * lanes)));
        const QString datum = date.toString(QStringLiteral("dd.MM.yyyy"));
        const QString series = QString::fromUtf8(kSeries[rnd_.next() % std::size(kSeries)]);
        // The first race of a series carries the bare name, the second becomes "Winterpokal 2.
        // Lauf".
        const int round = ++seriesRound_[series];
        const QString name = round > 1 ? QStringLiteral("%1 %2. Lauf").arg(series).arg(round) : series;
        // Quarter hours from 10:00 to 19:45; the padding turns a minute value of 0 into "00".
        const QString uhrzeit = QStringLiteral("%1:%2")
                                    .arg(rnd_.between(10, 19), 2, 10, QChar(u'0'))
                                    .arg(rnd_.between(0, 3) * 15, 2, 10, QChar(u'0'));
        writeRace(id, name, datum, uhrzeit, track, "Rennen", minutes, "Minuten", "Zeitrennen");

        // Qualification: a few laps each, on the lanes in turn; the best lap counts.
        const int qualiRounds = rnd_.between(3, 5);
        std::vector<double> quali(drivers.size());
        for (std::size_t i = 0; i < drivers.size(); ++i) {
            double best = 0;
            for (int q = 0; q < qualiRounds; ++q) {
                // Lanes go round by sign-up position: on six lanes the driver at index 7 gets lane
                // 2. These are flying laps, with neither a standing start nor chaos.
                const double t = racegen::lapTime(rnd_, track, drivers[i], int(i) % lanes + 1, false, false);
                best = q == 0 ? t : std::min(best, t);
            }
            quali[i] = best;
        }
        // The slowest qualifiers start; groups of at most one driver per lane.
        std::vector<int> order(drivers.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return quali[a] > quali[b]; });

        std::vector<Total> totals(drivers.size());
        for (int heat = 1; heat <= heats; ++heat) {
            // Restarts in each heat, so only heat and lauf together name a run. With 14 drivers on
            // six lanes the groups have 6, 6 and 2 drivers, and each heat has 3 times 6, or 18
            // runs.
            int lauf = 0;
            for (std::size_t g = 0; g < order.size(); g += std::size_t(lanes)) {
                const std::size_t groupSize = std::min(order.size() - g, std::size_t(lanes));
                // Each pass shifts the group by one lane: on six lanes the driver at j = 4 has
                // lane 2 when k = 3, since 7 % 6 + 1 is 2. A group is never larger than the lane
                // count, so no two drivers share a lane.
                for (int k = 0; k < lanes; ++k) {
                    std::vector<Stint> run;
                    for (std::size_t j = 0; j < groupSize; ++j) {
                        const int driver = order[g + j];
                        const QString& car = drivers[std::size_t(driver)].car;
                        run.push_back({heat, lauf + 1, int((j + std::size_t(k)) % std::size_t(lanes)) + 1,
                                       driver, car, storedCar(car)});
                    }
                    ++lauf;
                    driveRun(id, track, drivers, run, minutes * 60.0, 0.2, datum);
                    // Must follow driveRun(), which fills in the rounds and times that are added
                    // here.
                    for (const Stint& st : run) {
                        totals[std::size_t(st.driver)].rounds += st.rounds;
                        totals[std::size_t(st.driver)].time += st.time;
                    }
                }
            }
        }
        writeResults(id, drivers, totals, &quali, qualiRounds);
    }

    // Eight teams of four drive 24 hours in 100 runs; each run every team moves on one lane.
    void enduranceRace(int id, const QDate& date) {
        const Track& track = kTracks[kEnduranceTrack];
        std::vector<Driver> drivers = drawDrivers(32);
        // Four consecutive drivers form a team and share its car: indexes 4 to 7 are team Blau.
        // The drivers are copies, so the pool keeps its own cars for other races.
        for (std::size_t i = 0; i < drivers.size(); ++i)
            drivers[i].car = QStringLiteral("%1 (Team %2)")
                                 .arg(QString::fromUtf8(kCars[i / 4 % std::size(kCars)]))
                                 .arg(QString::fromUtf8(kTeams[i / 4]));
        const QString datum = date.toString(QStringLiteral("dd.MM.yyyy"));
        writeRace(id, QStringLiteral("24-Stunden-Rennen"), datum, QStringLiteral("12:00"), track,
                  "Langstrecke", 24, "Stunden", "Teamrennen");
        constexpr int kRuns = 100;
        // 864 seconds, or a little over 14 minutes a run.
        const double duration = 24.0 * 3600.0 / kRuns;
        std::vector<Total> totals(drivers.size());
        for (int r = 0; r < kRuns; ++r) {
            std::vector<Stint> run;
            for (int team = 0; team < 8; ++team) {
                // The four drivers of a team take turns, 25 runs each. In the run with r = 5, team
                // 2 sends driver 9 on lane 8; the eight teams fill eight different lanes in every
                // run.
                const int driver = team * 4 + r % 4;
                const QString& car = drivers[std::size_t(driver)].car;
                // The car is stored as it is, without the gaps that storedCar() puts into club
                // races.
                run.push_back({1, r + 1, (team + r) % 8 + 1, driver, car, car});
            }
            driveRun(id, track, drivers, run, duration, 0.4, datum);
            for (const Stint& st : run) {
                totals[std::size_t(st.driver)].rounds += st.rounds;
                totals[std::size_t(st.driver)].time += st.time;
            }
        }
        // The totals are kept per driver, so the race has 32 result rows and not eight.
        writeResults(id, drivers, totals, nullptr, 0); // no qualification
    }

    void writeTracks() {
        jetwrite::JetTableWriter& t = bahn();
        for (std::size_t i = 0; i < std::size(kTracks); ++i) {
            if (!usedTracks_[i])
                continue;
            t.setText(0, QString::fromUtf8(kTracks[i].name));
            for (int lane = 0; lane < kTracks[i].lanes; ++lane) {
                const Record& r = records_[i][std::size_t(lane)];
                if (r.fahrer.isEmpty())
                    continue;
                // The offsets match the groups of eight columns in the layout: lane 5 has index 4
                // and goes to columns 5, 13, 21 and 29. Lanes without a record, or beyond the
                // track's lane count, stay unset.
                t.setReal(1 + lane, r.time).setText(9 + lane, r.datum).setText(17 + lane, r.fahrer);
                t.setText(25 + lane, r.car);
            }
            t.addRow();
            ++summary_.tracks;
        }
    }

    RaceGeneratorOptions options_;
    Random rnd_;
    jetwrite::JetWriter writer_;
    std::vector<jetwrite::JetTableWriter*> tables_; // owned by writer_
    // The element at position n is the text of key n.
    std::vector<QString> keyTexts_;
    std::vector<Driver> pool_;
    // First by position in kTracks, then by lane minus one. The width of 8 has to cover the widest
    // track.
    std::array<std::array<Record, 8>, std::size(kTracks)> records_{};
    std::array<bool, std::size(kTracks)> usedTracks_{};
    // How often each series has been held so far in this file.
    QHash<QString, int> seriesRound_;
    int resultId_ = 0;
    RaceGeneratorSummary summary_;
};

} // namespace

RaceGeneratorSummary generateRaceDatabase(const QString& path, const RaceGeneratorOptions& options) {
    Generator g(path, options);
    return g.run();
}

} // namespace korax::demo
