#include "stats/archive.h"

#include "base/collation.h"
#include "base/number_text.h"
#include "base/worker_count.h"
#include "db/data_source.h"
#include "db/database.h"
#include "db/query.h"
#include "db/result_columns.h"
#include "jet/column_domain.h"
#include "race/schema.h"
#include "text/number_format.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <numeric>
#include <thread>

namespace korax::stats {

namespace rennen = race::schema::rennen;
namespace ergebnis = race::schema::ergebnis;
namespace stints = race::schema::fahrerlaufergtab;
namespace laps = race::schema::zeittab;

namespace {

// A field as text, the way the race list shows it: a date in its DD.MM.YYYY form.
QString textOf(const base::Value& v) {
    return text::formatGeneral(v, QLatin1Char('.'));
}

// The engine's equality on texts: the folded text; empty for an empty or Null name.
QString keyOf(const QString& text) {
    if (text.isEmpty())
        return {};
    const auto key = base::equalityKey(base::Domain::Text, base::Value::text(text));
    return key ? std::get<QString>(*key) : QString();
}

// x rounded to the nearest whole number, halves away from zero (as std::lround), for |x| < 1e9;
// inline, since the walk rounds the lap number of every one of millions of laps.
int rounded(double x) noexcept {
    auto whole = qint64(x); // towards zero
    const double rest = x - double(whole);
    if (rest >= 0.5)
        ++whole;
    else if (rest <= -0.5)
        --whole;
    return int(whole);
}

// A key column's number (a lane, a heat): read with "." as the decimal point, as typed numbers
// are; rounded to the whole number that a key holds.
int numberOf(const base::Value& v) {
    const double d = race::keyNumber(v);
    if (!(d > -1e9 && d < 1e9))
        return 0;
    return rounded(d);
}

base::Domain domainOfColumn(db::DataSource& source, const QString& table, const QString& column) {
    return jet::domainOf(race::columnType(source.database(), table, column));
}

} // namespace

QString Race::start() const {
    return year + QLatin1Char('.') + month + QLatin1Char('.') + day + QLatin1Char(' ') + uhrzeit;
}

struct Archive::KeyCoders {
    KeyCoder race, heat, run, lane;
};

std::size_t Archive::StintKeyHash::operator()(const StintKey& k) const noexcept {
    const quint64 a = (quint64(k.race) << 32) ^ k.heat;
    const quint64 b = (quint64(k.run) << 32) ^ k.lane;
    return std::hash<quint64>()(a * 0x9E3779B97F4A7C15ull ^ b);
}

int Archive::driverOf(const base::Value& fahrer, int raceOrder, bool fromStint) {
    const QString name = fahrer.isNull() ? QString() : textOf(fahrer);
    // A club's few names come back in every stint: each spelling is folded once.
    auto spelled = driverBySpelling_.constFind(name);
    if (spelled == driverBySpelling_.cend()) {
        const QString key = keyOf(name);
        int found = -1;
        if (!key.isEmpty()) {
            const auto it = driverByKey_.constFind(key);
            if (it != driverByKey_.cend()) {
                found = *it;
            } else {
                drivers_.push_back({name, key});
                driverSpellingOrder_.push_back(raceOrder);
                driverSpelledByStint_.push_back(fromStint);
                found = driverByKey_[key] = int(drivers_.size() - 1);
            }
        }
        spelled = driverBySpelling_.insert(name, found);
    }
    const int i = *spelled;
    if (i < 0)
        return -1;
    // The newest stint spells the name; results only where there is no stint. Rows of one race
    // come in stored order, so the later one wins.
    const bool byStint = driverSpelledByStint_[i];
    if ((fromStint && !byStint) || (fromStint == byStint && raceOrder >= driverSpellingOrder_[i])) {
        drivers_[i].name = name;
        driverSpellingOrder_[i] = raceOrder;
        driverSpelledByStint_[i] = fromStint;
    }
    return i;
}

int Archive::trackOf(const base::Value& bahnName, int raceOrder) {
    const QString name = bahnName.isNull() ? QString() : textOf(bahnName);
    const QString key = keyOf(name);
    if (key.isEmpty())
        return -1;
    const auto it = trackByKey_.constFind(key);
    if (it == trackByKey_.cend()) {
        tracks_.push_back({name, key});
        trackSpellingOrder_.push_back(raceOrder);
        return trackByKey_[key] = int(tracks_.size() - 1);
    }
    if (raceOrder >= trackSpellingOrder_[*it]) {
        tracks_[*it].name = name;
        trackSpellingOrder_[*it] = raceOrder;
    }
    return *it;
}

Archive Archive::read(db::DataSource& source, int koraxVers) {
    Archive a;
    a.koraxVers_ = koraxVers;
    a.readRaces(source);
    a.readStints(source);
    a.readResults(source);
    a.markCountedResults();
    return a;
}

void Archive::readRaces(db::DataSource& source) {
    // Races, in the race list's order: by the text "YYYY.MM.DD - Uhrzeit  - Name" as the list
    // sorts it, equal texts in stored order.
    struct RaceRow {
        Race race;
        base::Value bahnName;
        QByteArray sortKey;
    };
    std::vector<RaceRow> rows;
    source.setRecordSource(db::Query::from(rennen::table));
    source.refresh();
    const db::ResultColumns c(source, {rennen::id, rennen::name, rennen::datum, rennen::uhrzeit,
                                       rennen::bahnName, rennen::rennTyp});
    for (; !source.eof(); source.moveNext()) {
        RaceRow r;
        const base::Value id = c.value(0);
        r.race.id = id.isInteger() ? qint32(id.integer()) : qint32(id.toDouble());
        r.race.name = textOf(c.value(1));
        const QString datum = textOf(c.value(2));
        r.race.day = datum.mid(0, 2);
        r.race.month = datum.mid(3, 2);
        r.race.year = datum.mid(6, 4);
        r.race.uhrzeit = textOf(c.value(3));
        bool ok = false;
        r.race.season = r.race.year.toInt(&ok);
        if (!ok)
            r.race.season = 0;
        r.bahnName = c.value(4);
        const base::Value typ = c.value(5);
        r.race.type = typ.isNull() ? QString() : textOf(typ);
        r.sortKey =
            base::collationKey(r.race.year + QLatin1Char('.') + r.race.month + QLatin1Char('.') + r.race.day +
                               QStringLiteral(" - ") + r.race.uhrzeit + QStringLiteral("  - ") + r.race.name);
        rows.push_back(std::move(r));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RaceRow& x, const RaceRow& y) { return x.sortKey < y.sortKey; });
    for (RaceRow& r : rows) {
        const int i = int(races_.size());
        r.race.order = i;
        r.race.track = trackOf(r.bahnName, i);
        raceById_.insert(r.race.id, i);
        races_.push_back(std::move(r.race));
    }
}

QHash<quint32, int> Archive::racesByKeyCode(KeyCoder& coder) const {
    // The race id as the queries of one race bind it to a key column.
    QHash<quint32, int> races;
    for (int i = 0; i < races_.size(); ++i)
        races.insert(coder.code(race::keyValue(koraxVers_, races_[i].id)), i);
    races.remove(0);
    return races;
}

int Archive::orderOf(int race) const {
    return race < 0 ? -1 : races_[race].order;
}

void Archive::readStints(db::DataSource& source) {
    coders_ = std::make_shared<KeyCoders>(
        KeyCoders{KeyCoder(domainOfColumn(source, stints::table, stints::rennenId)),
                  KeyCoder(domainOfColumn(source, stints::table, stints::durchgang)),
                  KeyCoder(domainOfColumn(source, stints::table, stints::laufNr)),
                  KeyCoder(domainOfColumn(source, stints::table, stints::spurNr))});
    raceOfStintCode_ = racesByKeyCode(coders_->race);
    source.setRecordSource(db::Query::from(stints::table));
    source.refresh();
    const db::ResultColumns c(source, {stints::rennenId, stints::durchgang, stints::laufNr, stints::spurNr,
                                       stints::fahrer, stints::autoName});
    stints_.reserve(source.rowCount());
    stintByKey_.reserve(std::size_t(source.rowCount()));
    for (; !source.eof(); source.moveNext()) {
        Stint s;
        const base::Value heat = c.value(1), run = c.value(2), lane = c.value(3);
        const StintKey key{coders_->race.code(c.value(0)), coders_->heat.code(heat), coders_->run.code(run),
                           coders_->lane.code(lane)};
        s.race = raceOfStintCode_.value(key.race, -1);
        s.driver = driverOf(c.value(4), orderOf(s.race), true);
        s.heat = numberOf(heat);
        s.run = numberOf(run);
        s.lane = numberOf(lane);
        const base::Value car = c.value(5);
        s.car = car.isNull() ? QString() : textOf(car);
        // A key with a part that matches nothing has no laps; the first stored row owns a key.
        if (key.race && key.heat && key.run && key.lane)
            s.hasLaps = stintByKey_.try_emplace(key, int(stints_.size())).second;
        stints_.push_back(std::move(s));
    }
}

void Archive::readResults(db::DataSource& source) {
    KeyCoder raceCoder(domainOfColumn(source, ergebnis::table, ergebnis::rennenId));
    const QHash<quint32, int> raceOfCode = racesByKeyCode(raceCoder);
    source.setRecordSource(db::Query::from(ergebnis::table));
    source.refresh();
    const db::ResultColumns c(source, {ergebnis::rennenId, ergebnis::fahrer, ergebnis::autoName,
                                       ergebnis::endplazierung, ergebnis::endrunden, ergebnis::endzeit});
    for (; !source.eof(); source.moveNext()) {
        Result r;
        r.race = raceOfCode.value(raceCoder.code(c.value(0)), -1);
        r.driver = driverOf(c.value(1), orderOf(r.race), false);
        const base::Value car = c.value(2);
        r.car = car.isNull() ? QString() : textOf(car);
        const base::Value place = c.value(3);
        if (!place.isNull())
            r.place = numberOf(place);
        r.laps = c.value(4);
        r.time = c.value(5);
        results_.push_back(std::move(r));
    }
}

void Archive::markCountedResults() {
    std::map<std::pair<int, int>, Result*> counted;
    for (Result& r : results_) {
        if (r.driver < 0 || r.race < 0)
            continue;
        Result*& best = counted[{r.driver, r.race}];
        if (!best || (r.place && (!best->place || *r.place < *best->place)))
            best = &r;
    }
    for (auto& entry : counted)
        entry.second->counts = true;
}

int Archive::driverIndex(QStringView name) const {
    const QString key = keyOf(name.toString());
    return key.isEmpty() ? -1 : driverByKey_.value(key, -1);
}

int Archive::trackIndex(QStringView name) const {
    const QString key = keyOf(name.toString());
    return key.isEmpty() ? -1 : trackByKey_.value(key, -1);
}

int Archive::raceIndex(qint32 id) const {
    return raceById_.value(id, -1);
}

LapPlace Archive::placeOf(const Lap& lap) const noexcept {
    const Stint& s = stints_[lap.stint];
    return LapPlace{s.race, lap.stint, s.heat, s.run, lap.runde};
}

bool Archive::earlier(const LapPlace& a, const LapPlace& b) const noexcept {
    const int ra = races_[a.race].order, rb = races_[b.race].order;
    if (ra != rb)
        return ra < rb;
    if (a.heat != b.heat)
        return a.heat < b.heat;
    if (a.run != b.run)
        return a.run < b.run;
    if (a.lap != b.lap)
        return a.lap < b.lap;
    return a.stint < b.stint;
}

// ---------------------------------------------------------------------------------------------

namespace {

db::DataSource& lapQuery(db::DataSource& source, int koraxVers, const Race* race) {
    db::Query q = db::Query::from(laps::table);
    if (race)
        q.where(laps::rennenId, race::keyValue(koraxVers, race->id));
    source.setRecordSource(std::move(q));
    source.refresh();
    return source;
}

} // namespace

Archive::LapWalk::LapWalk(const Archive& archive, db::DataSource& source, int race)
    : a_(archive), source_(lapQuery(source, archive.koraxVers_, race >= 0 ? &archive.races_[race] : nullptr)),
      columns_(source_, {laps::rennenId, laps::durchgang, laps::laufNr, laps::spurNr, laps::runde,
                         laps::rundenZeit, laps::chaosrunde}) {
    const jet::TableDef* def = source_.database().table(laps::table);
    inBlocks_ = def && !source_.eof();
    for (int i = 0; i < 7 && inBlocks_; ++i) {
        positions_[i] = columns_.position(i);
        const jet::ColumnDef* c = positions_[i] >= 0 && positions_[i] < def->columns.size()
                                      ? &def->columns[positions_[i]]
                                      : nullptr;
        // A fixed number column reads a number or holds Null; a text key (schema version 1)
        // needs its value decoded, which a single walk does.
        inBlocks_ = c && jet::holdsFixedNumbers(*c);
    }
}

Archive::LapWalk::LapWalk(const Archive& archive, db::DataSource& source, std::vector<char> races)
    : LapWalk(archive, source) {
    races_ = std::move(races);
    races_.resize(std::size_t(archive.races_.size()), 0);
}

namespace {

// The current row of the walk's data source.
struct CurrentRow {
    const db::DataSource& source;
    const db::ResultColumns& columns;
    bool number(int i, double& d) const { return source.numberAt(columns.position(i), d); }
    base::Value value(int i) const { return columns.value(i); }
};

// Any row of the data source's result whose columns are all fixed numbers: one that reads no
// number holds Null. The race's key is read alone (a walk over some races passes over the
// others' laps with it); the other six columns at once, when the first of them is asked for.
struct NumberRow {
    const db::DataSource& source;
    const int* positions;
    qsizetype row;
    mutable double numbers[7] = {};
    mutable bool present[7] = {};
    mutable bool restRead = false;
    bool number(int i, double& d) const {
        if (i == 0)
            return source.numberOfRow(row, positions[0], d);
        if (!restRead) {
            source.numbersOfRow(row, positions + 1, 6, numbers + 1, present + 1);
            restRead = true;
        }
        d = numbers[i];
        return present[i];
    }
    base::Value value(int) const { return {}; }
};

template <class Row> quint32 keyCode(const Row& row, int column, const KeyCoder& coder) {
    double d = 0;
    if (row.number(column, d))
        return coder.find(d);
    return coder.find(row.value(column));
}

template <class Row> double numberIn(const Row& row, int column, bool& isNumber) {
    double d = 0;
    isNumber = row.number(column, d);
    if (!isNumber) {
        const base::Value v = row.value(column);
        isNumber = v.isNumber();
        d = isNumber ? v.toDouble() : 0;
    }
    return d;
}

} // namespace

template <class Row> bool Archive::LapWalk::decode(const Row& row, Memory& memory, Lap& lap) const {
    const KeyCoders& k = *a_.coders_;
    const quint32 race = keyCode(row, 0, k.race);
    if (!races_.empty()) {
        if (race != memory.lastRace || race == 0) {
            const int index = a_.raceOfStintCode_.value(race, -1);
            memory.lastRace = race;
            memory.lastRaceWanted = index >= 0 && races_[std::size_t(index)];
        }
        if (!memory.lastRaceWanted)
            return false;
    }
    const StintKey key{race, keyCode(row, 1, k.heat), keyCode(row, 2, k.run), keyCode(row, 3, k.lane)};
    Recent& r = memory.recent[key.lane % 16];
    int stint = r.key == key ? r.stint : -1;
    if (stint < 0) {
        const auto it = a_.stintByKey_.find(key);
        if (it == a_.stintByKey_.end())
            return false;
        stint = it->second;
        r = Recent{key, stint};
    }
    if (a_.stints_[stint].race < 0)
        return false;
    bool isNumber = false;
    const double runde = numberIn(row, 4, isNumber);
    lap.stint = stint;
    lap.runde = isNumber && runde > -1e9 && runde < 1e9 ? rounded(runde) : 0;
    lap.zeit = numberIn(row, 5, lap.timed);
    // "No" as the engine's "is false" filter sees it: equal to 0, Null never.
    const double chaos = numberIn(row, 6, isNumber);
    lap.chaosNo = isNumber && chaos == 0;
    return true;
}

void Archive::LapWalk::readBlock() {
    // A block of rows split among a few threads, each decoding its part with a memory of its
    // own; the parts are joined in stored order.
    constexpr qsizetype kPerThread = 1 << 17;
    const qsizetype rows = source_.rowCount();
    const qsizetype left = rows - nextRow_;
    // Decoding is work for the processor, not the disk: up to eight threads.
    const auto workers = qsizetype(base::workersFor(std::size_t(left), std::size_t(kPerThread), 8));
    const qsizetype share = std::min(left, workers * kPerThread) / workers + 1;
    std::vector<std::vector<Lap>> parts(static_cast<std::size_t>(workers));
    std::vector<Memory> memories(static_cast<std::size_t>(workers), memory_);
    base::runWorkers(std::size_t(workers), [&](std::size_t w) {
        const qsizetype from = nextRow_ + qsizetype(w) * share;
        const qsizetype to = std::min(rows, from + share);
        std::vector<Lap>& out = parts[std::size_t(w)];
        out.reserve(std::size_t(std::max<qsizetype>(0, to - from)));
        Lap lap;
        for (qsizetype row = from; row < to; ++row)
            if (decode(NumberRow{source_, positions_, row}, memories[std::size_t(w)], lap))
                out.push_back(lap);
    });
    nextRow_ = std::min(rows, nextRow_ + workers * share);
    memory_ = memories.back();
    block_.clear();
    taken_ = 0;
    std::size_t total = 0;
    for (const auto& part : parts)
        total += part.size();
    block_.reserve(total);
    for (const auto& part : parts)
        block_.insert(block_.end(), part.begin(), part.end());
}

bool Archive::LapWalk::nextBlock(std::vector<Lap>& laps) {
    laps.clear();
    if (inBlocks_) {
        while (block_.empty() || taken_ == block_.size()) {
            if (nextRow_ >= source_.rowCount())
                return false;
            readBlock();
        }
        laps.swap(block_);
        block_.clear();
        taken_ = 0;
        return true;
    }
    constexpr std::size_t kLaps = 1 << 16;
    Lap lap;
    while (laps.size() < kLaps && next(lap))
        laps.push_back(lap);
    return !laps.empty();
}

bool Archive::LapWalk::next(Lap& lap) {
    if (inBlocks_) {
        while (taken_ == block_.size()) {
            if (nextRow_ >= source_.rowCount())
                return false;
            readBlock();
        }
        lap = block_[taken_++];
        return true;
    }
    for (; !source_.eof(); source_.moveNext()) {
        if (decode(CurrentRow{source_, columns_}, memory_, lap)) {
            source_.moveNext();
            return true;
        }
    }
    return false;
}

} // namespace korax::stats
