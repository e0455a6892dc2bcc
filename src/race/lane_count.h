#pragma once

#include <QString>
#include <QStringView>

namespace korax::race {

// The lane count typed in txtSpuren, as the detail view, the top-20 tables and the track
// records read it. One reading, three roundings, each the window's own for its place.

// The most lanes the report and the detail view walk. The window reads the lane count into a
// 16-bit loop, so a larger count could never run there; here it would run a query per lane,
// for minutes, and list tens of thousands of empty lanes. Both refuse it instead.
inline constexpr int kMaxLanes = 32767;

// The count itself: the leading number of the text, read with "." as the decimal point; 0 when
// the text does not begin with a number. The track records compare it unrounded with each lane
// ("2.5" shows lane 3).
double laneCount(QStringView txtSpuren);

// The count rounded to the nearest whole number, halves to the even one, as the detail view
// assigns it to its integer before walking the fastest laps of every lane; a count beyond a
// million is a million.
int laneCountRounded(QStringView txtSpuren);

// The lanes to walk for a count: its whole part, 0 when below 1 (the top-20 tables walk the
// unrounded count, the detail view its rounded one). Throws db::DbError naming the typed text
// when that would exceed kMaxLanes.
int walkableLanes(double count, const QString& txtSpuren);

} // namespace korax::race
