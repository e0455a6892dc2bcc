#pragma once

#include "browser/race_detail.h"
#include "browser/race_list.h"
#include "browser/race_summary.h"
#include "race/stint_rows.h"
#include "session/command_inputs.h"
#include "session/parameters.h"

#include <QHash>
#include <QVector>
#include <optional>

namespace korax::db {
class DataSource;
}

namespace korax::race {
struct RaceFile;
}

namespace korax::web {

// What the pages and the API show, gathered from the core's computations: the same race
// list, detail view and stint lookups as the window and the report. Each gatherer reads one
// state of the file (a read scope of its own).

// Every race in the race list's order (the newest last) with its summary.
struct ArchiveData {
    QVector<browser::RaceRow> races;
    QHash<qint32, browser::RaceSummary> summaries;
};

ArchiveData collectArchive(db::DataSource& dataKorax);

// One race as its page shows it.
struct RaceData {
    browser::RaceRow race;
    // The captions the detail view sets (track, type, time, mode, start), empty where the race
    // row has no value.
    browser::RaceDetail header;
    QVector<browser::ResultRow> results;
    QVector<browser::LaneFastLaps> fastestLaps;
    QVector<race::StintRow> stints;
};

// The race with that id, with the stored parameters (lane count, anomaly threshold); none
// when there is no such race.
std::optional<RaceData> collectRace(qint32 id, const session::Parameters& parameters, race::RaceFile& file);

// The inputs of a report or a lap file of the race as the command line gathers them: the
// parameters, the race fields of the detail view (captions with their values), numbers with the
// system's decimal separator.
session::CommandInputs commandInputs(qint32 id, const session::Parameters& parameters, race::RaceFile& file);

// The row of the race with that id in the race list; none when there is none.
std::optional<browser::RaceRow> findRace(qint32 id, db::DataSource& dataKorax);

} // namespace korax::web
