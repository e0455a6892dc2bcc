/*
 * Turns the races' lap figures into one block of bytes and back, so that a later run can take them
 * over. The writer puts a header, one record per race and last a digest of all bytes before it.
 * The reader checks that digest, then the header, then turns each record's ids and names into
 * indexes of the archive at hand. Both sides must stream the same fields in the same order and
 * widths, as nothing in the data marks them. A damaged file gives an empty result; a race that no
 * longer fits loses only its own figures.
 */
#include "publish/site_figures.h"

#include "publish/site_digest.h"

#include <QDataStream>
#include <QFile>
#include <map>
#include <tuple>

namespace korax::publish {

namespace {

// Raised whenever the layout below or the figures' meaning changes.
constexpr quint32 kVersion = 3;
constexpr char kMagic[] = "Korax2Web-Rundenwerte";
// Fixed for reading and writing alike, so that a newer Qt with another default encoding still
// reads the same bytes.
constexpr QDataStream::Version kStream = QDataStream::Qt_6_0;

// A lap is kept by what names it in the race's rows: heat, run, lap number and lane, not by
// indexes, which another state of the database gives otherwise.
void writeLap(QDataStream& out, const stats::Archive& archive, const stats::TimedLap& lap) {
    out << lap.time << qint32(lap.at.heat) << qint32(lap.at.run) << qint32(lap.at.lap)
        << qint32(archive.stints()[lap.at.stint].lane);
}

// The stints of one race that hold laps, by heat, run and lane.
using StintsOfRace = std::map<std::tuple<int, int, int>, int>;

bool readLap(QDataStream& in, int race, const StintsOfRace& stints, stats::TimedLap& lap) {
    qint32 heat = 0, run = 0, number = 0, lane = 0;
    in >> lap.time >> heat >> run >> number >> lane;
    // The lane serves only to find the stint again: heat, run and lane together give its index in
    // this archive. A lap whose stint is gone or holds no laps is refused.
    const auto it = stints.find({heat, run, lane});
    if (in.status() != QDataStream::Ok || it == stints.end())
        return false;
    lap.at = stats::LapPlace{race, it->second, heat, run, number};
    return true;
}

// One race's figures as the file holds them; false when they do not fit the archive.
bool readRace(QDataStream& in, const stats::Archive& archive, int race, const StintsOfRace& stints,
              std::vector<stats::DriverRaceLaps>& out) {
    quint32 drivers = 0;
    in >> drivers;
    // A misfit is only noted and reading goes on to the record's end: the next race starts right
    // behind it, and leaving early would read the rest of this one as its header.
    bool fits = true;
    for (quint32 d = 0; d < drivers && in.status() == QDataStream::Ok; ++d) {
        QString name;
        stats::DriverRaceLaps f;
        qint32 cleanLaps = 0;
        quint32 lanes = 0;
        in >> name >> cleanLaps >> f.deviation >> f.deviationPercent >> f.laneAdjustedPace;
        f.driver = archive.driverIndex(name);
        f.cleanLaps = cleanLaps;
        fits = f.driver >= 0 && fits;
        in >> lanes;
        for (quint32 l = 0; l < lanes && in.status() == QDataStream::Ok; ++l) {
            qint32 lane = 0;
            stats::TimedLap best;
            in >> lane;
            // readLap stands on the left so that it runs even after an earlier misfit; the other
            // way round, && would skip it and leave its bytes in the stream.
            fits = readLap(in, race, stints, best) && fits;
            f.bestOfLane.emplace_back(lane, best);
        }
        fits = !f.bestOfLane.empty() && fits;
        // The best lap is not in the file but follows from the lanes' bests. It is worked out only
        // while all fits, since a refused lap has no valid place in the archive.
        if (fits)
            f.bestLap = stats::bestOfLanes(archive, f.bestOfLane);
        out.push_back(std::move(f));
    }
    return fits && in.status() == QDataStream::Ok;
}

} // namespace

KeptFigures readKeptFigures(const QString& file, const stats::Archive& archive) {
    KeptFigures out(archive);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray bytes = f.readAll();
    // The file's own digest at its end: a file cut short or changed is no file.
    if (bytes.size() < qsizetype(sizeof(quint64)))
        return out;
    // The last 8 bytes are the digest: of a file of 108 bytes, the first 100 are the body it must
    // match.
    const qsizetype body = bytes.size() - qsizetype(sizeof(quint64));
    QDataStream tail(bytes.sliced(body));
    tail.setVersion(kStream);
    quint64 digest = 0;
    tail >> digest;
    if (Digest().bytes(bytes.constData(), std::size_t(body)).result() != digest)
        return out;

    QDataStream in(bytes.first(body));
    in.setVersion(kStream);
    QByteArray magic;
    quint32 version = 0, races = 0;
    bool hasTable = false;
    quint64 low = 0, high = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion)
        return out;
    in >> hasTable >> low >> high >> races;

    std::vector<StintsOfRace> stintsOf(std::size_t(archive.races().size()));
    for (qsizetype i = 0; i < archive.stints().size(); ++i) {
        const stats::Stint& s = archive.stints()[i];
        // Where two stints share heat, run and lane, try_emplace keeps the first, so a kept lap
        // leads to the same one on each read.
        if (s.race >= 0 && s.hasLaps)
            stintsOf[std::size_t(s.race)].try_emplace({s.heat, s.run, s.lane}, int(i));
    }
    // Filled apart from `out`, which stays empty: an error found further on returns `out` and
    // drops the races read so far.
    KeptFigures kept(archive);
    for (quint32 k = 0; k < races && in.status() == QDataStream::Ok; ++k) {
        qint32 id = 0;
        quint64 rows = 0, digestOfRace = 0;
        in >> id >> rows >> digestOfRace;
        const int race = archive.raceIndex(id);
        std::vector<stats::DriverRaceLaps> figures;
        // readRace comes before the test of `race`, because the record of a race unknown to the
        // archive must be read past too. It gets an empty map then, so none of its laps fit.
        const bool fits =
            readRace(in, archive, race, race >= 0 ? stintsOf[std::size_t(race)] : StintsOfRace{}, figures) &&
            race >= 0;
        // Kept by id even where the figures do not fit: the digest of the lap rows does not depend
        // on them.
        kept.lapRows.insert(id, rows);
        // `fits` implies a valid index here. Of two records for one race, the first that fits
        // counts.
        if (fits && !kept.read[std::size_t(race)]) {
            kept.figures.setRace(race, std::move(figures));
            kept.read[std::size_t(race)] = 1;
            kept.keptWith[std::size_t(race)] = digestOfRace;
        }
    }
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return out;
    if (hasTable)
        kept.lapTable = jet::PageDigest{low, high};
    // Counts the file's records, fitting or not, so a race since removed shows as a difference
    // from the archive's number of races.
    kept.races = races;
    return kept;
}

QByteArray keptFiguresBytes(const stats::Archive& archive, const stats::LapFigures& figures,
                            const QVector<quint64>& lapDigest, const std::vector<quint64>& lapRows,
                            const std::optional<jet::PageDigest>& lapTable) {
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(kStream);
        // Without a table digest a default one is written behind the false flag, which keeps the
        // header's layout the same in both cases.
        const jet::PageDigest table = lapTable.value_or(jet::PageDigest{});
        out << QByteArray(kMagic) << kVersion << lapTable.has_value() << quint64(table.low)
            << quint64(table.high) << quint32(archive.races().size());
        for (int r = 0; r < archive.races().size(); ++r) {
            // The digest of the lap rows goes first, then that of all rows behind the figures;
            // readKeptFigures takes them in this order, and as both are quint64 a swap would go
            // unnoticed.
            out << qint32(archive.races()[r].id) << lapRows[std::size_t(r)] << lapDigest[r];
            const std::vector<stats::DriverRaceLaps>& race = figures.ofRace(r);
            out << quint32(race.size());
            for (const stats::DriverRaceLaps& f : race) {
                out << archive.drivers()[f.driver].name << qint32(f.cleanLaps) << f.deviation
                    << f.deviationPercent << f.laneAdjustedPace << quint32(f.bestOfLane.size());
                for (const auto& [lane, best] : f.bestOfLane) {
                    out << qint32(lane);
                    writeLap(out, archive, best);
                }
            }
        }
    }
    const quint64 digest = Digest().bytes(bytes.constData(), std::size_t(bytes.size())).result();
    QByteArray end;
    QDataStream tail(&end, QIODevice::WriteOnly);
    tail.setVersion(kStream);
    tail << digest;
    return bytes + end;
}

} // namespace korax::publish
