#pragma once

#include "live/live_board.h"
#include "race/lap_rows.h"
#include "web/site_data.h"

#include <QByteArray>
#include <QString>
#include <array>

namespace korax::web {

// The JSON of the API: UTF-8, values as stored, field names in English snake case.

// GET /api/races: every race, the newest first (the race list's order reversed).
QByteArray racesJson(const QVector<browser::RaceRow>& listOrder);

// GET /api/races/{id}: the race's fields, its results, the fastest laps of each lane and its stints.
QByteArray raceJson(const RaceData& race);

// GET /api/races/{id}/laps?after=N: the laps in stored order from the (N+1)-th on, and how many
// there are in all.
QByteArray lapsJson(const QVector<race::LapRow>& stored, qsizetype after);

// What the live board says besides the file's contents.
struct LiveMeta {
    QString version;               // changes whenever the file changed
    QString changedAt;             // when the server last saw it change, ISO 8601 local time
    std::array<QString, 8> farben; // Farbe1 ... Farbe8
};

// GET /api/live.
QByteArray liveJson(const live::LiveBoard& board, const LiveMeta& meta);

// {"error": message}
QByteArray errorJson(QStringView message);

// A lane's colour for a page: Farbe1 ... Farbe8 when it is of the form #RRGGBB; empty otherwise.
QString laneColour(const std::array<QString, 8>& farben, int lane);

} // namespace korax::web
