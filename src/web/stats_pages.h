#pragma once

#include "charts/plot_frame.h"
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
Table driverListTable(const stats::Archive& archive, const QVector<stats::DriverSummary>& list, const Links& links);
QByteArray driverListPage(const stats::Archive& archive, const QVector<stats::DriverSummary>& list,
                          const QVector<int>& seasons, const Links& links);

// "/fahrer/{name}": the driver's races, personal bests and the chart of the best lap per race.
Table driverRacesTable(const stats::Archive& archive, const stats::DriverPage& page, const Links& links);
Table personalBestsTable(const stats::Archive& archive, const stats::DriverPage& page, const Links& links);
QByteArray driverPage(const stats::Archive& archive, const stats::DriverPage& page, const charts::ChartStyle& style,
                      const Links& links);

// "/wertung/{jahr}": the standings, each race's points with the dropped ones in brackets.
Table standingsTable(const stats::Archive& archive, const stats::Standings& standings, const Links& links);
QByteArray standingsPage(const stats::Archive& archive, const stats::Standings& standings,
                         const QVector<int>& seasons, const Links& links);

// "/bahnen/{name}": per lane the stored record beside the fastest clean lap, the lane bias and
// the record history.
Table trackLanesTable(const stats::Archive& archive, const stats::TrackPage& page, const Links& links);
Table recordHistoryTable(const stats::Archive& archive, const stats::TrackPage& page, const Links& links);
QByteArray trackPage(const stats::Archive& archive, const stats::TrackPage& page, const Links& links);

// The charts of a race page: per run the lap times and the gaps, and the box plot of the clean
// laps per driver; each run's charts under the anchor "lauf-{heat}-{run}".
QString raceCharts(const stats::RaceLaps& laps, double anomalie, const charts::ChartStyle& style);

// A race's date as the pages show it: DD.MM.YYYY.
QString germanDate(const stats::Race& race);

} // namespace korax::web
