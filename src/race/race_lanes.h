#pragma once

#include <QtGlobal>

namespace korax::db {
class DataSource;
}

namespace korax::race {

using db::DataSource;

// The highest lane number that the race's stints or laps use (0 for none): the lanes a page
// lists for the race, 1 up to it, whatever lane count is stored for the window and the report.
int highestLaneDriven(DataSource& source, int koraxVers, qint64 raceId);

} // namespace korax::race
