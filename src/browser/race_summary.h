#pragma once

#include <QHash>
#include <QString>

namespace korax::db {
class DataSource;
}

namespace korax::browser {

// What a list of races says of each race besides its own row: how many drivers it has (its
// result rows) and who won it (the driver of its first result row placed 1, in the order of
// the result lists).
struct RaceSummary {
    int drivers = 0;
    QString winner;
};

// The summaries of every race that has results, by race id; one read of table ergebnis.
QHash<qint32, RaceSummary> raceSummaries(db::DataSource& dataKorax);

} // namespace korax::browser
