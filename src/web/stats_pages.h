#pragma once

#include "charts/plot_frame.h"
#include "race/stint_rows.h"
#include "stats/archive.h"
#include "stats/drivers.h"
#include "stats/race_laps.h"
#include "stats/standings.h"
#include "stats/tracks.h"
#include "web/links.h"
#include "web/table.h"

#include <QByteArray>
#include <QVector>

namespace korax::web {

// The pages of the statistics, German, their tables also as CSV: each table is made by one
// function that both the page and its download use. Links as `links` makes them.

// The path of a page of the statistics (without the leading slash), as Links takes it.
QString driverPath(const Links& links, const QString& name);
QString trackPath(const Links& links, const QString& name);
QString standingsPath(int year);

// "/fahrer": every driver, with races, wins, podiums, first and last race.
Table driverListTable(const stats::Archive& archive, const QVector<stats::DriverSummary>& list,
                      const Links& links);
QByteArray driverListPage(const stats::Archive& archive, const QVector<stats::DriverSummary>& list,
                          const QVector<int>& seasons, const Links& links);

// "/fahrer/{name}": the driver's races, personal bests and the chart of the best lap per race.
Table driverRacesTable(const stats::Archive& archive, const stats::DriverPage& page, const Links& links);
Table personalBestsTable(const stats::Archive& archive, const stats::DriverPage& page, const Links& links);
QByteArray driverPage(const stats::Archive& archive, const stats::DriverPage& page,
                      const charts::ChartStyle& style, const Links& links);

// "/wertung/{jahr}": the standings, each race's points with the dropped ones in brackets.
Table standingsTable(const stats::Archive& archive, const stats::Standings& standings, const Links& links);
QByteArray standingsPage(const stats::Archive& archive, const stats::Standings& standings,
                         const QVector<int>& seasons, const Links& links);

// "/bahnen": every track, with races, lanes driven, first and last race.
Table trackListTable(const stats::Archive& archive, const QVector<stats::TrackSummary>& list,
                     const Links& links);
QByteArray trackListPage(const stats::Archive& archive, const QVector<stats::TrackSummary>& list,
                         const Links& links);

// "/bahnen/{name}": per lane the stored record beside the fastest clean lap, the lane bias and
// the record history.
Table trackLanesTable(const stats::Archive& archive, const stats::TrackPage& page, const Links& links);
Table recordHistoryTable(const stats::Archive& archive, const stats::TrackPage& page, const Links& links);
QByteArray trackPage(const stats::Archive& archive, const stats::TrackPage& page, const Links& links);

// The charts of a race page, as images the page loads when they are shown: per run the lap
// times (rennen/{id}/rundenzeiten-{heat}-{run}.svg) and the gaps (abstand-{heat}-{run}.svg),
// each run under the anchor "lauf-{heat}-{run}", one shown at a time; and the box plot of the
// clean laps per driver (boxen.svg). The runs are those of the race's stints, so that the page
// needs no lap.
struct RunKey {
    int heat = 0, run = 0;
    friend bool operator==(const RunKey&, const RunKey&) = default;
};
QVector<RunKey> raceRuns(const QVector<race::StintRow>& stints);
// The same for every race from the statistics' stints, by index into Archive::races().
QVector<QVector<RunKey>> raceRuns(const stats::Archive& archive);
QString raceCharts(qint32 race, const QVector<RunKey>& runs, const Links& links);
QString lapTimesFile(RunKey run);
QString gapsFile(RunKey run);
inline const QString kBoxesFile = QStringLiteral("boxen.svg");
// The run of the race's laps, or an empty one where it has none.
stats::Run runOf(const stats::RaceLaps& laps, RunKey key);

// A race's date as the pages show it: DD.MM.YYYY.
QString germanDate(const stats::Race& race);

} // namespace korax::web
