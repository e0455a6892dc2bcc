#pragma once

#include "jet/page_digest.h"
#include "stats/archive.h"
#include "stats/lap_figures.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>
#include <optional>
#include <vector>

namespace korax::publish {

// The static site keeps what it learned of the laps beside the manifest: each race's lap figures
// with the digest of the rows they came from, each race's lap rows' digest, and a digest of
// the lap table's pages. The next run takes a race's figures from there while its rows are
// unchanged and walks only the laps of the other races, and where the lap table's pages are
// unchanged it takes the races' lap digests without decoding a lap. A file that is missing,
// cut short or of another version is no file: every race is walked again.
inline const QString kFiguresName = QStringLiteral("korax2web-rundenwerte.dat");

struct KeptFigures {
    explicit KeptFigures(const stats::Archive& archive)
        : figures(archive), read(std::size_t(archive.races().size()), 0),
          keptWith(std::size_t(archive.races().size()), 0) {}

    stats::LapFigures figures;     // the figures of the races marked in `read`
    std::vector<char> read;        // by index into Archive::races()
    std::vector<quint64> keptWith; // the digest of the rows they came from, by the same index
    std::optional<jet::PageDigest> lapTable;
    QHash<qint32, quint64> lapRows; // by race id
    qsizetype races = 0;            // in the file

    // Whether the race's kept figures hold for rows of this digest.
    bool holds(int race, quint64 digest) const {
        return read[std::size_t(race)] && keptWith[std::size_t(race)] == digest;
    }
};

KeptFigures readKeptFigures(const QString& file, const stats::Archive& archive);

// `lapDigest` and `lapRows` by index into Archive::races(): the digest of the rows that its
// figures follow from, and of its lap rows alone.
QByteArray keptFiguresBytes(const stats::Archive& archive, const stats::LapFigures& figures,
                            const QVector<quint64>& lapDigest, const std::vector<quint64>& lapRows,
                            const std::optional<jet::PageDigest>& lapTable);

} // namespace korax::publish
