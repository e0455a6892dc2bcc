/*
 * Turns a day count with a time-of-day fraction into calendar fields. oleToCivil rejects values
 * out of range, splits the rest into whole days and seconds, and passes the days, shifted to the
 * 1970 epoch, to civilFromDays, which works in integers alone.
 */
#include "text/ole_date.h"

#include <cmath>

namespace korax::text {
namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian), after Howard Hinnant's
// well-known algorithm.
void civilFromDays(std::int64_t z, int& y, int& m, int& d) noexcept {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yy + (m <= 2 ? 1 : 0));
}

constexpr std::int64_t kOleEpochFromUnix = -25569; // 1899-12-30 in days since 1970-01-01
constexpr double kMaxDays = 3.0e6;                 // about 8000 years either way

} // namespace

bool oleToCivil(double oleDays, CivilDateTime& out) noexcept {
    if (!std::isfinite(oleDays) || std::fabs(oleDays) > kMaxDays)
        return false;
    // Truncation, not floor: floor would read -1.25 as day -2 at 18:00.
    const double dayPart = std::trunc(oleDays);
    const double fraction = std::fabs(oleDays - dayPart);
    std::int64_t days = std::int64_t(dayPart);
    std::int64_t seconds = std::llround(fraction * 86400.0);
    // Rounding can fill the day: 0.999999 is 86399.91 s, so 86400, which becomes 00:00:00 of the
    // next day.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    civilFromDays(days + kOleEpochFromUnix, out.year, out.month, out.day);
    out.hour = int(seconds / 3600);
    out.minute = int(seconds / 60 % 60);
    out.second = int(seconds % 60);
    return true;
}

} // namespace korax::text
