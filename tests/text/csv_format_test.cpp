/*
 * Pins down the CSV text of each kind of value. A table of cases runs through one parameterized
 * test that compares csvField() with the exact expected text; separate tests cover column names
 * and independence from the C locale. Null gives an empty field while empty text gives a pair of
 * quotes, so a reader can tell them apart.
 */
#include "text/csv_format.h"

#include <cctype>
#include <clocale>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace korax::base;
using namespace korax::text;

namespace {

struct FieldCase {
    const char* what;
    Value value;
    const char* csv;
};

// GoogleTest finds this by argument type and shows the case's label instead of the struct's raw
// bytes.
void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.what;
}

class CsvField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CsvField, Formats) {
    EXPECT_EQ(csvField(GetParam().value).toStdString(), GetParam().csv) << GetParam().what;
}

// The first three groups of a GUID are stored with their low byte first: 6A 27 39 8E prints as
// 8E39276A, while the last eight bytes print in order.
QByteArray guidBytes() {
    return QByteArray::fromHex("6A27398EA8BCC44A891E49911D8438DD");
}

// Currency counts ten-thousandths, so 35000 is 3.5. A date before the epoch splits into a signed
// day and a positive fraction: -1.25 is one day back, then 06:00. A single must not be widened
// before printing, or 0.1 would show extra digits.
INSTANTIATE_TEST_SUITE_P(
    Values, CsvField,
    ::testing::Values(
        FieldCase{"null", Value(), ""}, FieldCase{"yes", Value::boolean(true), "1"},
        FieldCase{"no", Value::boolean(false), "0"}, FieldCase{"byte", Value::byte(255), "255"},
        FieldCase{"int16", Value::int16(-32768), "-32768"}, FieldCase{"int32", Value::int32(-7), "-7"},
        FieldCase{"currency whole", Value::currency(10000), "1"},
        FieldCase{"currency fraction", Value::currency(35000), "3.5"},
        FieldCase{"currency small negative", Value::currency(-5), "-0.0005"},
        FieldCase{"currency most negative", Value::currency(std::numeric_limits<std::int64_t>::min()),
                  "-922337203685477.5808"},
        FieldCase{"single keeps its float form", Value::single(0.1f), "0.1"},
        FieldCase{"single lap time", Value::single(5.123f), "5.123"},
        FieldCase{"double shortest", Value::real(0.1), "0.1"},
        FieldCase{"double needing 17 digits", Value::real(0.30000000000000004), "0.30000000000000004"},
        FieldCase{"double large", Value::real(1e21), "1e+21"},
        FieldCase{"double negative zero", Value::real(-0.0), "-0"},
        FieldCase{"date epoch", Value::dateTime(0.0), "1899-12-30 00:00:00"},
        FieldCase{"date with time", Value::dateTime(44532.5), "2021-12-02 12:00:00"},
        FieldCase{"before the epoch: fraction added to the magnitude", Value::dateTime(-1.25),
                  "1899-12-29 06:00:00"},
        FieldCase{"just after the epoch", Value::dateTime(-0.25), "1899-12-30 06:00:00"},
        FieldCase{"rounds to the next day", Value::dateTime(1.0 - 0.4 / 86400.0), "1899-12-31 00:00:00"},
        FieldCase{"late date", Value::dateTime(2958100.0), "9998-12-31 00:00:00"},
        FieldCase{"text quoted", Value::text(QStringLiteral("Spur 1")), "\"Spur 1\""},
        FieldCase{"text quotes doubled", Value::text(QStringLiteral("a\"b,c\nd")), "\"a\"\"b,c\nd\""},
        FieldCase{"empty text is not null", Value::text(QString()), "\"\""},
        FieldCase{"umlauts stay", Value::text(QStringLiteral("Rückrnd")), "\"Rückrnd\""},
        // A text that a spreadsheet would run as a formula goes out behind an apostrophe; the
        // number -7 above keeps its sign, a text "-7" is a text.
        FieldCase{"formula", Value::text(QStringLiteral("=HYPERLINK(\"x\")")), "\"'=HYPERLINK(\"\"x\"\")\""},
        FieldCase{"plus", Value::text(QStringLiteral("+1")), "\"'+1\""},
        FieldCase{"minus as text", Value::text(QStringLiteral("-7")), "\"'-7\""},
        FieldCase{"at", Value::text(QStringLiteral("@SUM(A1)")), "\"'@SUM(A1)\""},
        FieldCase{"tab first", Value::text(QStringLiteral("\t=1")), "\"'\t=1\""},
        FieldCase{"carriage return first", Value::text(QStringLiteral("\r=1")), "\"'\r=1\""},
        FieldCase{"equals inside stays", Value::text(QStringLiteral("a=b")), "\"a=b\""},
        FieldCase{"binary upper-case hex", Value::binary(QByteArray::fromHex("00ff10")), "00FF10"},
        FieldCase{"guid", Value::guid(guidBytes()), "{8E39276A-BCA8-4AC4-891E-49911D8438DD}"},
        FieldCase{"decimal exact", Value::decimal(QStringLiteral("-12.5000")), "-12.5000"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) {
        // GoogleTest allows only letters, digits and underscores in a test name and wants each one
        // unique, so labels must still differ after the replacement. The cast matters because
        // isalnum() is undefined for negative char values.
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(CsvName, QuotedOnlyWhenNeeded) {
    // A plain name stays bare, whereas csvField() quotes even a plain text.
    EXPECT_EQ(csvName(QStringLiteral("RundenZeit")), QStringLiteral("RundenZeit"));
    EXPECT_EQ(csvName(QStringLiteral("a,b")), QStringLiteral("\"a,b\""));
}

TEST(CsvField, IgnoresTheCLocale) {
    // QCoreApplication takes the locale from the environment; force a comma locale if present.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale() call may overwrite the string it returned.
    const std::string saved = old ? old : "C";
    // If neither name is installed, the locale stays as it was and the checks still run, only
    // without a decimal comma to resist.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        std::setlocale(LC_NUMERIC, "de_DE");
    EXPECT_EQ(csvField(Value::real(1.5)), QStringLiteral("1.5"));
    EXPECT_EQ(csvField(Value::currency(15000)), QStringLiteral("1.5"));
    // The locale belongs to the whole process, so it is put back for later tests. The checks above
    // are EXPECT, not ASSERT, so a failure still reaches this line.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
