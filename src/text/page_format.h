#pragma once

#include "base/value.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <span>

namespace korax::text {

// The one German form of each kind of figure on the pages and the static site. The live board's
// script writes the same forms (web/assets/format.js mirrors this file; both are checked against
// one table of cases). The JSON keeps numbers as numbers and dates ISO; the report, the lap file
// and the window keep their own patterns.
//
// Negative numbers carry a real minus sign (U+2212), as the pages' own texts write it; thousands
// are grouped with "." from 1.000 on.

// A time in seconds as whole milliseconds, rounded as the number patterns round: halves away
// from zero on the value's decimal form, so 5.9995 gives 6000 (the double nearest to 5.9995 lies
// just below it). None for NaN, infinities and magnitudes of 1e12 s and more.
std::optional<std::int64_t> roundedMilliseconds(double seconds);

// Counts: "158.924", "−3".
QString pageCount(std::int64_t n);
// A number with that many decimals (0 to 6), grouped: "1.234,57". Empty for NaN and infinities.
QString pageDecimal(double v, int decimals);
// A percentage, one decimal, without the sign "%" (the column says it): "12,3".
QString pagePercent(double v);
// Laps: whole numbers as counts, others with two decimals ("117", "119,52").
QString pageLaps(double laps);

// Lap times: "59,306" below a minute, "1:00,583" from one minute on. A column of lap times takes
// the minute form for every cell once any of them needs it, so that a column never mixes them.
enum class LapForm { Seconds, Minutes };
// The form one time needs (after rounding: 59.9995 needs minutes).
LapForm lapFormFor(double seconds);
// The form a column of these times needs.
LapForm lapFormOf(std::span<const double> seconds);
// The time in at least that form ("0:59,306" in a column of minutes); a time that needs the
// minute form gets it whatever is asked.
QString pageLapTime(double seconds, LapForm form = LapForm::Seconds);
// A gap in that form with its sign: "+0,523", "−1:02,000"; "0,000" without one.
QString pageGap(double seconds, LapForm form = LapForm::Seconds);
// A lap time alone in a sentence, with its unit: "5,247 s", "1:02,345 min".
QString pageLapTimeWithUnit(double seconds);
// A total (a race's, a stint's driving time): always hours, "0:01:00,500", "3:59:23,299".
QString pageTotal(double seconds);

// Dates "TT.MM.JJJJ" and times of day "HH:MM".
QString pageDate(int year, int month, int day);
QString pageTimeOfDay(int hour, int minute);
// A date written as text: "27.02.2014", "2014-02-27" or "2014.02.27" (a time after it is
// dropped) in the pages' form; none for any other text.
std::optional<QString> pageDateOfText(QStringView text);
// A time of day written as text: "14:30", "9:05" or "14:30:00" (seconds dropped), also behind
// a date as above ("2027-01-01T23:05:17"); none for any other text.
std::optional<QString> pageTimeOfDayOfText(QStringView text);

// A value as read from the database, on a page: whole numbers as counts, reals in their
// general form with a comma and grouped thousands, a date/time as "TT.MM.JJJJ", "TT.MM.JJJJ
// HH:MM" or (day 0) "HH:MM", yes/no as "Wahr"/"Falsch", a text as it is, Null as nothing.
QString pageValue(const base::Value& v);
// A value that holds a date: a date text in any of the forms above as "TT.MM.JJJJ", a
// date/time as pageValue gives it; anything else as pageValue gives it.
QString pageDateValue(const base::Value& v);
// A value that holds a time of day: a text of one as "HH:MM", a date/time as its clock "HH:MM";
// anything else as pageValue gives it.
QString pageTimeOfDayValue(const base::Value& v);

} // namespace korax::text
