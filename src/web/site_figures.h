#pragma once

#include "stats/archive.h"
#include "stats/lap_figures.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <vector>

namespace korax::web {

// The export keeps the lap figures of its races beside the manifest, each race's with the
// digest of the rows they came from: the next run takes a race's figures from there while
// those rows are unchanged and walks only the laps of the other races. A file that is missing,
// cut short or of another version is no file: every race is walked again.
inline const QString kFiguresName = QStringLiteral("korax2web-rundenwerte.dat");

struct KeptFigures {
    stats::LapFigures figures;
    std::vector<char> kept; // by index into Archive::races(): its figures came from the file
    bool current = false;   // the file holds exactly these races with these digests
};

// `lapDigest`: by index into Archive::races(), the digest of the rows its figures follow from.
KeptFigures readKeptFigures(const QString& file, const stats::Archive& archive,
                            const QVector<quint64>& lapDigest);
QByteArray keptFiguresBytes(const stats::Archive& archive, const stats::LapFigures& figures,
                            const QVector<quint64>& lapDigest);

} // namespace korax::web
