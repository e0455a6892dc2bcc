#pragma once

#include <QString>

namespace korax::report {

// The most lanes the report and the detail view walk. The window reads the lane count into a
// 16-bit loop, so a larger count could never run there; here it would run a query per lane,
// for minutes, and list tens of thousands of empty lanes. Both refuse it instead.
inline constexpr int kMaxLanes = 32767;

// The lanes to walk: the whole part of the count, 0 when below 1. Throws db::DbError naming the
// typed text when that would exceed kMaxLanes.
int walkableLanes(double count, const QString& txtSpuren);

} // namespace korax::report
