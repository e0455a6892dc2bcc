#pragma once

#include "base/value.h"

#include <QChar>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace korax::text {

// A number pattern of the kind the lists, the report and the lap file use: "0" is a digit that is
// always written, "#" one written only when significant, "." the decimal separator (written as the
// separator the caller passes, and always written when the pattern has one). The pattern is read
// once, at compile time where it is a constant, so formatting never parses it.
class NumberPattern {
public:
    constexpr explicit NumberPattern(std::string_view pattern) {
        bool afterPoint = false;
        bool seenZero = false;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            const char c = pattern[i];
            if (c == '.') {
                if (afterPoint)
                    throw std::invalid_argument("number pattern with two decimal points");
                afterPoint = true;
                hasPoint_ = true;
            } else if (c == '0' || c == '#') {
                if (afterPoint) {
                    ++maxDecimals_;
                    if (c == '0')
                        minDecimals_ = maxDecimals_;
                } else {
                    // Every placeholder from the leftmost "0" on counts towards the integer width.
                    seenZero = seenZero || c == '0';
                    if (seenZero)
                        ++minIntegerDigits_;
                }
            } else {
                throw std::invalid_argument("number pattern holds a character other than 0, # and .");
            }
        }
        if (maxDecimals_ > kMaxDecimals || minIntegerDigits_ > kMaxIntegerDigits)
            throw std::invalid_argument("number pattern too long");
    }

    constexpr int minIntegerDigits() const noexcept { return minIntegerDigits_; }
    constexpr int maxDecimals() const noexcept { return maxDecimals_; }
    constexpr int minDecimals() const noexcept { return minDecimals_; }
    constexpr bool hasPoint() const noexcept { return hasPoint_; }

    static constexpr int kMaxDecimals = 30;
    static constexpr int kMaxIntegerDigits = 30;

private:
    int minIntegerDigits_ = 0;
    int maxDecimals_ = 0;
    int minDecimals_ = 0;
    bool hasPoint_ = false;
};

// The value through a pattern. Rounding is done on the value's decimal form (15 significant digits,
// 7 for single-precision values; whole numbers, currency and decimals exactly), halves away from
// zero, so 2.675 in "#.##" gives 2.68. Null gives the empty text; a text that reads as a number
// (with "." as decimal point) is formatted as that number, any other text is written as it is.
// A result that rounds to zero is written without a minus sign.
void appendNumber(QString& out, const base::Value& value, const NumberPattern& pattern, QChar separator);
QString formatNumber(const base::Value& value, const NumberPattern& pattern, QChar separator);

// A double rounded to `decimals` places (0 to 6) as whole units of 10^-decimals, where integer
// arithmetic is sure to give the digits that rounding its decimal form gives, as it is for a lap
// time in thousandths; none where only the decimal digits can tell (near a half, a billion units
// and more, NaN and infinities). A result of zero is not negative.
struct RoundedUnits {
    std::uint64_t units = 0;
    int decimals = 0;
    bool negative = false;
};
std::optional<RoundedUnits> roundByIntegers(double v, int decimals);

// The units through a pattern with that many decimals, into bytes: what appendNumber writes for
// the double they came from, with the separator as the given byte (which must be ASCII for the
// bytes to be that text). Writes at most kMaxUnitsBytes and returns the end.
inline constexpr int kMaxUnitsBytes = 64;
char* writeUnits(char* out, const RoundedUnits& units, const NumberPattern& pattern, char separator);

// The general form, the value's plain text: whole numbers as their digits; reals in their shortest
// form of at most 15 (single: 7) significant digits, with "0" before the separator below 1, and in
// exponent form ("1,5E+20") only from 1E+15 up or below 1E-15; yes/no as "Wahr" / "Falsch"; a date
// as DD.MM.YYYY, a time alone (day 0) as HH:MM:SS, both as "DD.MM.YYYY HH:MM:SS"; currency and
// decimals as numbers; a text unchanged; a GUID in braces; Null and binary data as the empty text.
void appendGeneral(QString& out, const base::Value& value, QChar separator);
QString formatGeneral(const base::Value& value, QChar separator);

// A whole number with one blank in front when it is not negative (" 3", "-3"): the form in which
// numbers are compared as text under the old schema and in which the anomaly cell writes counts.
void appendBlankPrefixed(QString& out, std::int64_t number);
QString blankPrefixed(std::int64_t number);

// The user's decimal separator: the locale named by the first non-empty of LC_ALL, LC_NUMERIC and
// LANG ("de_DE.UTF-8" gives ','; "C", "POSIX" or nothing give '.'; on Windows, with none of them
// set, the system's regional settings).
QChar systemDecimalSeparator();
// The separator of a locale name in the form of those variables.
QChar decimalSeparatorOfLocale(QStringView localeName);

} // namespace korax::text
