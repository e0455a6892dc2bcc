#pragma once

#include "stats/archive.h"
#include "stats/drivers.h"
#include "stats/standings.h"
#include "stats/tracks.h"

#include <QByteArray>

namespace korax::stats {

// The statistics as the JSON API and the static export give them, as UTF-8 JSON texts: English
// keys, numbers as computed (times in seconds, percentages as percent), null where a figure has
// no value. A race's date is "YYYY-MM-DD" where its parts are digits, else the parts as cut, and
// its start time stands under "start" ("YYYY.MM.DD HH:MM", as the race list shows it).

// [{"name", "races", "wins", "podiums", "first_race_date", "last_race_date"}]
QByteArray driverListJson(const Archive& archive, const QVector<DriverSummary>& list);

// {"name", "races": [{"race_id", "race", "date", "start", "track", "place", "laps", "time",
//   "clean_laps", "best_lap", "consistency", "consistency_percent", "lane_adjusted_pace"}],
//  "personal_bests": [{"track", "lane", "time", "race_id", "date", "heat", "run", "lap"}]}
QByteArray driverPageJson(const Archive& archive, const DriverPage& page);

// {"year", "races": [race ids], "standings": [{"place", "driver", "points", "races", "wins",
//   "best_place", "best_lap", "per_race": [{"race_id", "place", "points", "dropped"}]}]}
QByteArray standingsJson(const Archive& archive, const Standings& standings);

// [{"name", "races", "lanes", "first_race_date", "last_race_date"}]
QByteArray trackListJson(const Archive& archive, const QVector<TrackSummary>& list);

// {"name", "races", "clean_laps", "median", "lanes": [{"lane", "stored_record": {"time", "date",
//   "driver", "car"}, "fastest_clean_lap": {"time", "race_id", "driver", "date", "heat", "run",
//   "lap"}, "record_differs", "clean_laps", "median", "bias_percent", "history": [{"time",
//   "race_id", "driver", "date"}]}]}
QByteArray trackPageJson(const Archive& archive, const TrackPage& page);

// A race's date as the JSON gives it.
QString raceDate(const Race& race);

} // namespace korax::stats
