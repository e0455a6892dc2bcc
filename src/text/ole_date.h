#pragma once

#include <cstdint>

namespace korax::text {

// A date/time as Jet stores it: days since 1899-12-30, the fraction the time of day. Before
// that day the day part is negative and the fraction is added to its magnitude, so
// 1899-12-29 06:00 is -1.25.
struct CivilDateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Rounded to the nearest second, proleptic Gregorian. False when the value is not finite or
// lies thousands of years away, where no stored date can be.
bool oleToCivil(double oleDays, CivilDateTime& out) noexcept;

} // namespace korax::text
