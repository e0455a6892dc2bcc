#pragma once

#include "base/value.h"
#include "db/result_columns.h"
#include "stats/key_coder.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <QVector>
#include <optional>
#include <unordered_map>
#include <vector>

namespace korax::db {
class DataSource;
}

namespace korax::stats {

// A race of table rennen. Its date is Datum as the race list cuts it (characters 1-2 the day,
// 4-5 the month, 7-10 the year) with Uhrzeit; its season is the calendar year of that date.
struct Race {
    qint32 id = 0;
    QString name;
    int track = -1; // index into Archive::tracks(); -1 without BahnName
    QString type;   // RennTyp as text
    QString day, month, year, uhrzeit;
    int season = 0; // the year as a number; 0 when the date has none
    int order = 0;  // place in date order, 0 the oldest: the race list's order

    // "YYYY.MM.DD HH:MM" as the race list and the detail view show the start.
    QString start() const;
};

// A driver: names are equal as the engine compares texts (case ignored); one is shown in the
// spelling of his or her newest stint, or of the newest result without any stint.
struct Driver {
    QString name;
    QString key; // the name case-folded: what the engine's equality compares
};

// A track: BahnName values equal as the engine compares texts, shown as the newest race
// spells it.
struct Track {
    QString name;
    QString key;
};

// A row of fahrerlaufergtab: one driver's drive in one run of one heat on one lane.
struct Stint {
    int race = -1;                   // index into Archive::races(); -1 when no race has its RennenID
    int driver = -1;                 // index into Archive::drivers(); -1 without a driver name
    int heat = 0, run = 0, lane = 0; // Durchgang, LaufNr and SpurNr as numbers
    QString car;
    // Whether the laps of its key are its own: where several rows share one key, the driver
    // lookup finds the first stored, and only that one has laps.
    bool hasLaps = false;
};

// A row of ergebnis.
struct Result {
    int race = -1;
    int driver = -1;
    std::optional<int> place; // endplazierung; none when Null
    base::Value laps;         // endrunden as read
    base::Value time;         // endzeit as read
    QString car;
    // The result that stands for its driver in its race: where a driver has several, the best
    // placed one (the first stored among equals).
    bool counts = false;
};

// A lap of zeittab that belongs to a known stint.
struct Lap {
    int stint = 0; // index into Archive::stints()
    int runde = 0; // lap number; 0 when Null
    double zeit = 0;
    bool timed = false;   // RundenZeit holds a number
    bool chaosNo = false; // chaosrunde is No
};

// Where a lap was driven: race, heat, run and lap number.
struct LapPlace {
    int race = -1;  // index into Archive::races()
    int stint = -1; // index into Archive::stints()
    int heat = 0, run = 0, lap = 0;
};

struct TimedLap {
    double time = 0;
    LapPlace at;
};

// Races, drivers, tracks, stints and results of a race database, each table read once, and the
// walk over its laps. What the statistics are computed from; one object per state of the file.
class Archive {
public:
    // Reads rennen, ergebnis and fahrerlaufergtab through the data source (each with one query).
    // Throws db::DbError as any query does.
    static Archive read(db::DataSource& source, int koraxVers);

    const QVector<Race>& races() const noexcept { return races_; }       // in date order
    const QVector<Driver>& drivers() const noexcept { return drivers_; } // in no particular order
    const QVector<Track>& tracks() const noexcept { return tracks_; }
    const QVector<Stint>& stints() const noexcept { return stints_; }    // in stored order
    const QVector<Result>& results() const noexcept { return results_; } // in stored order
    int koraxVers() const noexcept { return koraxVers_; }

    // Index by name as the engine compares texts, or by race id; -1 when there is none.
    int driverIndex(QStringView name) const;
    int trackIndex(QStringView name) const;
    int raceIndex(qint32 id) const;

    LapPlace placeOf(const Lap& lap) const noexcept;
    // Laps in the order they were driven: race date, then heat, run and lap number.
    bool earlier(const LapPlace& a, const LapPlace& b) const noexcept;
    // Faster, or as fast and earlier: the order in which ties go to the earlier lap.
    bool better(const TimedLap& a, const TimedLap& b) const noexcept {
        return a.time < b.time || (a.time == b.time && earlier(a.at, b.at));
    }

    class LapWalk;

private:
    friend class LapWalk;
    struct StintKey {
        quint32 race, heat, run, lane;
        friend bool operator==(const StintKey&, const StintKey&) = default;
    };
    struct StintKeyHash {
        std::size_t operator()(const StintKey& k) const noexcept;
    };
    struct KeyCoders;

    // The stages of read(), in this order.
    void readRaces(db::DataSource& source);
    void readStints(db::DataSource& source);
    void readResults(db::DataSource& source);
    void markCountedResults();
    // Each race by the code of its id bound to a key column of the coder's.
    QHash<quint32, int> racesByKeyCode(KeyCoder& coder) const;
    int orderOf(int race) const;
    int driverOf(const base::Value& fahrer, int raceOrder, bool fromStint);
    int trackOf(const base::Value& bahnName, int raceOrder);

    int koraxVers_ = 2;
    QVector<Race> races_;
    QVector<Driver> drivers_;
    QVector<int> driverSpellingOrder_; // race order of the stint (or result) that spelled it
    QVector<bool> driverSpelledByStint_;
    QVector<Track> tracks_;
    QVector<int> trackSpellingOrder_;
    QVector<Stint> stints_;
    QVector<Result> results_;
    QHash<QString, int> driverByKey_, trackByKey_;
    QHash<QString, int> driverBySpelling_; // each spelling as read: its driver, or -1 for none
    QHash<qint32, int> raceById_;
    std::shared_ptr<KeyCoders> coders_; // the stint table's key columns, for the laps
    std::unordered_map<StintKey, int, StintKeyHash> stintByKey_;
    QHash<quint32, int> raceOfStintCode_; // the stint table's code of a race id
};

// One walk over zeittab, whole or for one race, with one query: every lap whose key finds a
// stint, in stored order, as the driver lookup pairs a lap with its stint.
class Archive::LapWalk {
public:
    // race: an index into races() to walk only that race's laps (one query for that race);
    // -1 for all (one query for the table).
    LapWalk(const Archive& archive, db::DataSource& source, int race = -1);
    // Every lap of the races marked in `races` (indexes into races()), the table read once.
    LapWalk(const Archive& archive, db::DataSource& source, std::vector<char> races);
    // The next lap; false at the end.
    bool next(Lap& lap);
    // The next laps in stored order, as many as come at once (a block read on a few threads);
    // false at the end. Not to be mixed with next().
    bool nextBlock(std::vector<Lap>& laps);

private:
    // What a walk remembers from lap to lap: the stints of the last lap on each of a few lanes
    // (laps of one run come interleaved across the lanes, so most keys are those of the lap
    // before last on the same lane) and whether the last race is wanted (laps come race by race).
    struct Recent {
        StintKey key{};
        int stint = -1;
    };
    struct Memory {
        Recent recent[16];
        quint32 lastRace = 0;
        bool lastRaceWanted = false;
    };
    template <class Row> bool decode(const Row& row, Memory& memory, Lap& lap) const;
    void readBlock();

    const Archive& a_;
    db::DataSource& source_;
    db::ResultColumns columns_;
    std::vector<char> races_; // empty: every race
    Memory memory_;
    // Where every column is a fixed number, the rows are decoded in blocks, on a few threads.
    bool inBlocks_ = false;
    int positions_[7] = {};
    qsizetype nextRow_ = 0;
    std::vector<Lap> block_;
    std::size_t taken_ = 0;
};

} // namespace korax::stats
