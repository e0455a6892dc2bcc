/*
 * Checks how values become text: by a NumberPattern, in the general form, and with a leading blank
 * in place of a minus. The big tables are written with "." and run under both separators, and the
 * format functions are compared with their append twins, which must extend a line without touching
 * what it holds. A further test takes the text route as the reference for the double route over
 * many values. The last tests cover the choice of separator from locale names and from environment
 * variables, which their fixture saves and restores.
 */
#include "support/qstring_printer.h"
#include "text/number_format.h"

#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <vector>

using korax::base::Value;
using namespace korax::text;

namespace {

// Patterns are constants that are read at compile time.
static_assert(NumberPattern("0#.#00").minIntegerDigits() == 2);
// Left of the point, the first 0 makes the places after it compulsory too, so "#0#" needs two
// digits.
static_assert(NumberPattern("#0#").minIntegerDigits() == 2);
// Right of the point it is the last 0 that counts: "#.#00" needs three decimals, while "#.#0#"
// needs two and allows a third.
static_assert(NumberPattern("#.#00").maxDecimals() == 3 && NumberPattern("#.#00").minDecimals() == 3);
static_assert(NumberPattern("#.#0#").minDecimals() == 2);
static_assert(!NumberPattern("00#").hasPoint() && NumberPattern("#.").hasPoint());

// Builds an OLE date: whole days plus the time as a fraction of 86400 seconds. dateOf(43458, 12)
// is 43458 + 43200 / 86400 = 43458.5.
Value dateOf(int oleDay, int h = 0, int m = 0, int s = 0) {
    return Value::dateTime(oleDay + (h * 3600 + m * 60 + s) / 86400.0);
}

// The expectation is written with "." as separator; each case runs under "." and ",".
struct PatternCase {
    Value value;
    const char* pattern;
    const char* expected;
};

// A point in the pattern is written even when no digit follows or precedes it: 25 under "#.##"
// gives "25.", 0.25 under "#.###" gives ".25", and zero under "#.##" leaves just ".". Rounding
// starts from the short decimal form, not from the binary value: the double 2.675 lies slightly
// below its decimal, yet gives "2.68".
std::vector<PatternCase> patternCases() {
    // Currency counts ten-thousandths, so 12345 is 1.2345 and rounds to "1.235" at three decimals.
    // A true boolean counts as -1, and a date as its day number. A text is read with blanks, tabs
    // and line ends around it ignored; one that is no complete number, such as "1e" or "1,5",
    // comes out unchanged.
    return {
        // The examples that the lists and the report are built from.
        {Value::real(25), "#.##", "25."},
        {Value::real(2.5), "#.##", "2.5"},
        {Value::real(123.4567), "#.###", "123.457"},
        {Value::int32(3), "0#", "03"},
        {Value::int16(7), "00#", "007"},
        {Value::real(5.1), "0#.#00", "05.100"},
        {Value::real(12.3456), "0#.#00", "12.346"},
        {Value::real(12.3456), "#.###", "12.346"},
        {Value::real(25.5), "#.###", "25.5"},
        {Value::real(12), "#.###", "12."},
        {Value::real(251.3), "#.###", "251.3"},
        {Value::real(0.25), "#.###", ".25"},
        {Value::real(0.5), "#.##", ".5"},
        {Value::real(5.1), "#.#00", "5.100"},
        {Value::real(0.5), "#.#00", ".500"},
        {Value::real(12.5), "0.00", "12.50"},
        {Value::real(0), "0.00", "0.00"},
        {Value::real(5.1234), "0.000", "5.123"},
        {Value::int32(3), "00", "03"},
        {Value::int32(123), "00", "123"},
        {Value::int32(0), "00", "00"},
        // Rounding works on the decimal form, halves away from zero.
        {Value::real(2.675), "#.##", "2.68"},
        {Value::real(1.0005), "0.000", "1.001"},
        {Value::real(0.125), "0.00", "0.13"},
        {Value::real(0.005), "#.##", ".01"},
        {Value::real(9.995), "0.00", "10.00"},
        {Value::real(99.9996), "0#.#00", "100.000"},
        {Value::real(0.0005), "#.###", ".001"},
        {Value::real(0.0004), "#.###", "."},
        {Value::real(0.00049), "0.000", "0.000"},
        {Value::real(0.1 + 0.2), "0.000", "0.300"},
        {Value::real(2.5), "0#", "03"},
        {Value::real(0.4), "0#", "00"},
        {Value::real(0.5), "#", "1"},
        // Negative values: the sign in front, the same rounding away from zero; no "-" on a zero.
        {Value::real(-2.5), "#.##", "-2.5"},
        {Value::real(-2.675), "#.##", "-2.68"},
        {Value::real(-0.25), "#.###", "-.25"},
        {Value::real(-5.1), "0#.#00", "-05.100"},
        {Value::int32(-3), "0#", "-03"},
        {Value::real(-0.001), "0.00", "0.00"},
        {Value::real(-0.0), "#.##", "."},
        // A single holds 7 significant digits: 25.1 stays 25.1, not 25.1000003814697.
        {Value::single(25.1f), "#.###", "25.1"},
        {Value::single(25.1f), "0.000", "25.100"},
        {Value::single(2.675f), "#.##", "2.68"},
        {Value::single(-0.125f), "0.00", "-0.13"},
        // Exact kinds and other values that read as numbers.
        {Value::currency(12345), "0.000", "1.235"},
        {Value::currency(-50000), "0.00", "-5.00"},
        {Value::decimal(QStringLiteral("-123.4550")), "0.00", "-123.46"},
        {Value::decimal(QStringLiteral("0.0050")), "#.##", ".01"},
        {Value::decimal(QStringLiteral("12")), "#.##", "12."},
        {Value::boolean(true), "0.00", "-1.00"},
        {Value::boolean(false), "#.##", "."},
        {Value::byte(255), "00#", "255"},
        {dateOf(43458, 12), "0.00", "43458.50"},
        {Value::real(123456789012.345678), "#.###", "123456789012.346"},
        {Value::real(1e20), "0.00", "100000000000000000000.00"},
        {Value::real(1e-20), "#.###", "."},
        // Texts: read as numbers with "." as decimal point, anything else written as it is.
        {Value::text(QStringLiteral("5.1")), "0#.#00", "05.100"},
        {Value::text(QStringLiteral(" 3")), "0#", "03"},
        {Value::text(QStringLiteral("-2.675")), "#.##", "-2.68"},
        {Value::text(QStringLiteral("1e2")), "0.0", "100.0"},
        {Value::text(QStringLiteral(".5")), "0.00", "0.50"},
        {Value::text(QStringLiteral("+5.")), "0#", "05"},
        {Value::text(QStringLiteral("Blitz")), "0.00", "Blitz"},
        {Value::text(QStringLiteral("1,5")), "0.00", "1,5"},
        {Value::text(QStringLiteral("inf")), "0.00", "inf"},
        {Value::text(QStringLiteral("1e")), "0.00", "1e"},
        {Value::text(QStringLiteral("\n2.5\t")), "0.00", "2.50"},
        {Value::text(QString(150, u'0') + QStringLiteral("7.25")), "0.0", "7.3"}, // any length
        {Value::text(QStringLiteral("")), "0.00", ""},
        // Nothing in the database, nothing written.
        {Value::null(), "0.00", ""},
        {Value::null(), "#.##", ""},
    };
}

// Replaces each "." in the string, so it suits expectations whose points are decimal points. Dates
// and unchanged texts have to bypass it.
QString withSeparator(const char* expected, QChar separator) {
    QString s = QString::fromUtf8(expected);
    s.replace(u'.', separator);
    return s;
}

TEST(NumberPattern, TableUnderBothSeparators) {
    for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
        for (const auto& c : patternCases()) {
            const NumberPattern pattern{std::string_view(c.pattern)};
            QString want = withSeparator(c.expected, separator);
            if (c.value.isText() && QString::fromUtf8(c.expected) == c.value.textValue())
                want = c.value.textValue(); // a text written as it is keeps its own characters
            SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << " expected " << c.expected
                                            << " separator " << char(separator.unicode()));
            EXPECT_EQ(formatNumber(c.value, pattern, separator), want);
            // Starting from a filled line shows that appendNumber adds at the end and keeps the "-
            // " already there.
            QString line = QStringLiteral("- ");
            appendNumber(line, c.value, pattern, separator);
            EXPECT_EQ(line, QStringLiteral("- ") + want);
        }
    }
}

TEST(NumberPattern, NonFiniteValuesDoNotBreakTheLine) {
    constexpr NumberPattern pattern("0.00");
    EXPECT_EQ(formatNumber(Value::real(std::numeric_limits<double>::infinity()), pattern, u'.'), "Unendlich");
    EXPECT_EQ(formatNumber(Value::real(-std::numeric_limits<double>::infinity()), pattern, u'.'),
              "-Unendlich");
    EXPECT_EQ(formatNumber(Value::real(std::nan("")), pattern, u'.'), "NaN");
    // The largest double: every digit of its integer part, no overflow of the buffer.
    const QString big = formatNumber(Value::real(std::numeric_limits<double>::max()), pattern, u'.');
    // The integer part of the largest double has 309 digits; the separator and two decimals make
    // 312.
    EXPECT_EQ(big.size(), 309 + 3);
    // The digits stop at the fifteenth significant one, 179769313486232, and zeros fill the
    // remaining places.
    EXPECT_TRUE(big.startsWith(QStringLiteral("179769313486232000")));
}

// Doubles of a few decimals are rounded by integer arithmetic; a text is read and rounded on its
// decimal digits. The two must agree on every double, written as its shortest text.
std::vector<double> doublesToCompare() {
    // Signed zeros, exact ties and the limits of the type, from the smallest subnormal 5e-324 to
    // the maximum. Some values make a carry run through the whole number: 86399.9995 at three
    // decimals becomes 86400.000, and 999999.9995 gains a digit.
    std::vector<double> v = {0.0,
                             -0.0,
                             0.5,
                             1.5,
                             2.5,
                             -2.5,
                             0.125,
                             -0.125,
                             2.675,
                             -2.675,
                             1.0005,
                             0.0005,
                             -0.0005,
                             0.0004999,
                             9.995,
                             99.9996,
                             0.1 + 0.2,
                             4.867,
                             12.3456,
                             86399.9995,
                             999999.9995,
                             999999.9994,
                             1e6,
                             1e9 - 0.5,
                             1e9,
                             1e12 + 0.5,
                             123456789.1235,
                             123456789012.345678,
                             1e15,
                             1e20,
                             1e300,
                             -1e300,
                             1e-20,
                             5e-324,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min()};
    // Halves of every kept place and their neighbours one step of the double away.
    for (const double half : {0.5, 0.05, 0.005, 0.0005, 0.00005})
        for (const double base : {0.0, 1.0, 7.0, 12.0, 86400.0, 999999.0}) {
            // 7.0 + 0.005, for example, is a tie at two decimals. Its neighbours one step down and
            // one step up lie just beside the tie, where two ways of rounding are most likely to
            // part; the negative checks that the sign does not change the direction.
            const double x = base + half;
            v.insert(v.end(), {x, std::nextafter(x, 0.0), std::nextafter(x, 1e300), -x});
        }
    // Lap times in thousandths and their running totals, as the lap file sums them.
    double total = 0;
    // 7919 shares no factor with 9000, so the remainders run through all 9000 values before they
    // repeat. Laps lie between 3.000 and 11.999: i = 0 gives 3.000, i = 1 gives 10.919, and the
    // total is then 13.919. The largest product, 19999 * 7919, still fits an int.
    for (int i = 0; i < 20000; ++i) {
        const double lap = (3000 + (i * 7919) % 9000) / 1000.0;
        // The running total collects binary rounding errors, and total / 7.0 yields long
        // fractions, so the list holds more than doubles of three decimals.
        total += lap;
        v.insert(v.end(), {lap, total, -total, total / 7.0});
    }
    return v;
}

TEST(NumberPattern, DoublesRoundAsTheirDecimalText) {
    const std::vector<double> values = doublesToCompare();
    for (const char* p : {"0.000", "#.###", "#.#00", "0.00", "0#", "#", "0#.#00", "#.######", "0.0000000"}) {
        const NumberPattern pattern{std::string_view(p)};
        for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
            for (const double x : values) {
                // The shortest form of a double takes at most 24 characters, as in
                // -2.2250738585072014e-308, so 32 are enough.
                char text[32];
                // Without a precision argument, to_chars writes the shortest text that reads back
                // as the same double. It adds no terminating zero, hence the length from res.ptr
                // below.
                const auto res = std::to_chars(text, text + sizeof text, x);
                const Value asText = Value::text(QString::fromLatin1(text, res.ptr - text));
                const QString want = formatNumber(asText, pattern, separator);
                // ASSERT rather than EXPECT: a systematic difference would otherwise be reported
                // for tens of thousands of values.
                ASSERT_EQ(formatNumber(Value::real(x), pattern, separator), want)
                    << "pattern " << p << " value " << asText.textValue().toStdString();
                // Under a pattern, a date is formatted like the plain double of its day number, so
                // the same expectation serves.
                ASSERT_EQ(formatNumber(Value::dateTime(x), pattern, separator), want)
                    << "pattern " << p << " date " << asText.textValue().toStdString();
            }
        }
    }
    // What no text reads as keeps its own words.
    constexpr NumberPattern pattern("0.000");
    // These stay out of the comparison above because the text "inf" is written back as it is,
    // whereas the double infinity becomes "Unendlich".
    EXPECT_EQ(formatNumber(Value::real(std::nan("")), pattern, u','), "NaN");
    EXPECT_EQ(formatNumber(Value::real(-std::numeric_limits<double>::infinity()), pattern, u','),
              "-Unendlich");
}

TEST(NumberPattern, InvalidPatternsAreRejected) {
    // Constructed at run time, a bad pattern throws. In a constexpr pattern the same throw stops
    // the compilation.
    EXPECT_THROW(NumberPattern("0.0.0"), std::invalid_argument);
    EXPECT_THROW(NumberPattern("#,##0.00"), std::invalid_argument);
}

struct GeneralCase {
    Value value;
    const char* expected;
    // Also false for texts: "Blitz & Donner 2.5" keeps its point under ",".
    bool pointIsSeparator; // false where the "." belongs to a date
};

TEST(GeneralForm, TableUnderBothSeparators) {
    // The first three groups of a GUID are stored with the low byte first: 33221100 reads as
    // 00112233, 5544 as 4455 and 7766 as 6677. The last eight bytes are written in stored order.
    QByteArray guid = QByteArray::fromHex("33221100554477668899aabbccddeeff");
    // A double shows up to 15 significant digits and a single up to 7. From 1E+15 on, the exponent
    // form takes over. Currency and its smallest value come out exactly, beyond what 15 digits
    // could hold. A date shows its time when there is one, and a value on day 0 shows the time
    // alone: 14.5 / 24 gives "14:30:00". Seconds are rounded, so 0.999999999 becomes the midnight
    // of 31.12.1899. For -1.25 the day is -1 and the quarter counts forwards, giving 06:00:00. A
    // day number outside the calendar, such as 1e12, is written as a number.
    const std::vector<GeneralCase> cases = {
        {Value::int32(3), "3", true},
        {Value::int16(-7), "-7", true},
        {Value::byte(0), "0", true},
        {Value::int32(std::numeric_limits<std::int32_t>::min()), "-2147483648", true},
        {Value::real(2.5), "2.5", true},
        {Value::real(0.5), "0.5", true},
        {Value::real(-0.5), "-0.5", true},
        {Value::real(251.3), "251.3", true},
        {Value::real(100), "100", true},
        {Value::real(0), "0", true},
        {Value::real(-0.0), "0", true},
        {Value::real(0.1 + 0.2), "0.3", true},
        {Value::real(1.0 / 3.0), "0.333333333333333", true},
        {Value::real(2.0 / 3.0), "0.666666666666667", true},
        {Value::real(123456789012345.0), "123456789012345", true},
        {Value::real(0.00001), "0.00001", true},
        {Value::real(1e15), "1E+15", true},
        {Value::real(-1.5e20), "-1.5E+20", true},
        {Value::real(1.5e-16), "1.5E-16", true},
        {Value::single(25.1f), "25.1", true},
        {Value::single(0.1f), "0.1", true},
        {Value::single(1.0f / 3.0f), "0.3333333", true},
        {Value::currency(12345), "1.2345", true},
        {Value::currency(-50000), "-5", true},
        {Value::currency(std::numeric_limits<std::int64_t>::min()), "-922337203685477.5808", true},
        {Value::decimal(QStringLiteral("-123.4500")), "-123.45", true},
        {Value::decimal(QStringLiteral("0.0500")), "0.05", true},
        {Value::decimal(QStringLiteral("100.00")), "100", true},
        {Value::decimal(QStringLiteral("0.") + QString(400, u'0') + QStringLiteral("1")), "0",
         true}, // beyond a double
        {Value::boolean(true), "Wahr", false},
        {Value::boolean(false), "Falsch", false},
        {dateOf(43458), "24.12.2018", false},
        {dateOf(43458, 14, 30), "24.12.2018 14:30:00", false},
        {Value::dateTime(14.5 / 24.0), "14:30:00", false},
        {Value::dateTime(0), "00:00:00", false},
        {Value::dateTime(2), "01.01.1900", false},
        {Value::dateTime(-1.25), "29.12.1899 06:00:00", false},
        {Value::dateTime(0.999999999), "31.12.1899", false},
        // Before day 0 the fraction still counts forwards: 1899-12-28 23:59:59.6 is the next midnight.
        {Value::dateTime(-2.0 - 86399.6 / 86400.0), "29.12.1899", false},
        {Value::dateTime(2958465 + 86399.0 / 86400.0), "31.12.9999 23:59:59", false},
        {Value::dateTime(-657434), "01.01.0100", false},
        {Value::dateTime(1e12), "1000000000000", true},
        {Value::text(QStringLiteral("Blitz & Donner 2.5")), "Blitz & Donner 2.5", false},
        {Value::text(QString()), "", false},
        {Value::guid(guid), "{00112233-4455-6677-8899-AABBCCDDEEFF}", false},
        {Value::guid(QByteArray("short")), "", false},
        {Value::binary(QByteArray("\x01\x02", 2)), "", false},
        {Value::null(), "", false},
    };
    for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
        for (const auto& c : cases) {
            // Decides per row: decimal points follow the separator under test, while points in
            // dates and texts stay.
            const QString want =
                c.pointIsSeparator ? withSeparator(c.expected, separator) : QString::fromUtf8(c.expected);
            SCOPED_TRACE(testing::Message() << "expected " << c.expected);
            EXPECT_EQ(formatGeneral(c.value, separator), want);
            // The cell tag in front must survive, as appendGeneral works on a line that is partly
            // built.
            QString line = QStringLiteral("<td>");
            appendGeneral(line, c.value, separator);
            EXPECT_EQ(line, QStringLiteral("<td>") + want);
        }
    }
}

TEST(BlankPrefixed, BlankOnlyBeforeNonNegativeNumbers) {
    // The blank stands where a minus would, so 3 and -3 take the same width.
    EXPECT_EQ(blankPrefixed(3), " 3");
    EXPECT_EQ(blankPrefixed(0), " 0");
    EXPECT_EQ(blankPrefixed(-3), "-3");
    EXPECT_EQ(blankPrefixed(17), " 17");
    // The smallest 64-bit value has no positive counterpart in its type, so a conversion that
    // first negates the number would overflow here.
    EXPECT_EQ(blankPrefixed(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    // Two appends into one string, with a slash between them, show that the blank belongs to the
    // number and not to the start of the cell.
    QString cell = QStringLiteral("<td>");
    appendBlankPrefixed(cell, 7);
    cell += u'/';
    appendBlankPrefixed(cell, 45);
    EXPECT_EQ(cell, "<td> 7/ 45");
}

TEST(DecimalSeparator, FromLocaleNames) {
    // The language decides; an encoding such as ".UTF-8" or a modifier such as "@euro" has no
    // influence. "C", "POSIX" and an empty name give the point.
    EXPECT_EQ(decimalSeparatorOfLocale(u"de_DE.UTF-8"), u',');
    EXPECT_EQ(decimalSeparatorOfLocale(u"de_DE@euro"), u',');
    EXPECT_EQ(decimalSeparatorOfLocale(u"en_US.UTF-8"), u'.');
    EXPECT_EQ(decimalSeparatorOfLocale(u"C"), u'.');
    EXPECT_EQ(decimalSeparatorOfLocale(u"C.UTF-8"), u'.');
    EXPECT_EQ(decimalSeparatorOfLocale(u"POSIX"), u'.');
    EXPECT_EQ(decimalSeparatorOfLocale(u""), u'.');
}

// The three variables are consulted in the order the C library gives them precedence.
class SystemSeparator : public testing::Test {
protected:
    // Keeps an unset variable (nullopt) apart from one that is set but empty, so that TearDown can
    // bring back either state.
    void SetUp() override {
        for (const char* v : kVariables)
            saved_.push_back(qEnvironmentVariableIsSet(v) ? std::optional(qgetenv(v)) : std::nullopt);
    }
    // saved_[i] belongs to kVariables[i], because SetUp fills the list in the same order. Without
    // this step, later tests in the process would see the locale of the last case.
    void TearDown() override {
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i])
                qputenv(kVariables[i], *saved_[i]);
            else
                qunsetenv(kVariables[i]);
        }
    }
    // Writes the three variables on each call, so neither the caller's environment nor the
    // previous case shows through.
    static void set(const char* all, const char* numeric, const char* lang) {
        qputenv("LC_ALL", all);
        qputenv("LC_NUMERIC", numeric);
        qputenv("LANG", lang);
    }
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    std::vector<std::optional<QByteArray>> saved_;
};

TEST_F(SystemSeparator, FirstNonEmptyVariableDecides) {
    set("", "", "de_DE.UTF-8");
    // LC_ALL and LC_NUMERIC are empty and are passed over, so LANG decides.
    EXPECT_EQ(systemDecimalSeparator(), u',');
    set("", "en_US.UTF-8", "de_DE.UTF-8");
    EXPECT_EQ(systemDecimalSeparator(), u'.');
    set("de_AT.UTF-8", "en_US.UTF-8", "C");
    // A filled LC_ALL wins over the point that LC_NUMERIC and LANG would give.
    EXPECT_EQ(systemDecimalSeparator(), u',');
    set("C", "de_DE.UTF-8", "de_DE.UTF-8");
    // "C" is a value, not an absence: it decides, and the German names behind it are not reached.
    EXPECT_EQ(systemDecimalSeparator(), u'.');
#ifndef Q_OS_WIN
    set("", "", "");
    // With nothing set, the point is the fallback; this is expected outside Windows alone.
    EXPECT_EQ(systemDecimalSeparator(), u'.');
#endif
}

} // namespace
