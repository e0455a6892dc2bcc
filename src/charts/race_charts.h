#pragma once

#include "charts/plot_frame.h"
#include "stats/archive.h"
#include "stats/drivers.h"
#include "stats/race_laps.h"

#include <QString>

namespace korax::charts {

// Inline SVG charts of the statistics, German labels, one <svg> element each.

// The lap times of each lane of a run over the lap number: one line per lane in its colour and
// dash pattern, chaos laps as hollow marks (the other laps marked too where a lane has few). The y axis runs
// from 0.95 times the run's best clean lap to the anomaly threshold; slower and faster laps sit on its edges.
QString lapTimeChart(const stats::Run& run, double anomalie, const ChartStyle& style);

// After each lap k, each lane's cumulative time minus the smallest among the lanes after lap k
// (stats::runGaps), the leader on top.
QString gapChart(const stats::Run& run, const ChartStyle& style);

// One box per driver: the clean laps' quartiles and median, whiskers to the extreme laps within
// 1.5 box lengths, the laps beyond them as marks.
QString lapBoxChart(const stats::RaceLaps& race, const ChartStyle& style);

// The driver's best clean lap of each race over the race dates, one line per track.
QString bestLapChart(const stats::Archive& archive, const stats::DriverPage& page, const ChartStyle& style);

} // namespace korax::charts
