/*
 * Pins down how numbers are read from text and written as text, whatever the C locale says. Each
 * test holds a CommaLocale while its cases run, so code that followed the locale would show up as
 * a wrong result. Strict reading refuses a text as a whole, while leading reading takes what it
 * can.
 */
#include "base/number_text.h"
#include "support/qstring_printer.h"

#include <clocale>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace korax::base;

namespace {

// A comma locale, if the machine has one, turns locale-dependent parsing into visible faults.
struct CommaLocale {
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    CommaLocale() : before(std::setlocale(LC_ALL, nullptr)) {
        // If none of these locales is installed, the tests still run, in the locale already set.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            if (std::setlocale(LC_ALL, name))
                break;
    }
    ~CommaLocale() { std::setlocale(LC_ALL, before.c_str()); }
    std::string before;
};

} // namespace

TEST(NumberText, ReadsWholeTextsWithAPoint) {
    const CommaLocale locale;
    const struct {
        const char16_t* text;
        std::optional<double> expected;
    } cases[] = {
        {u"17", 17.0}, {u" 17", 17.0},   {u"17 ", 17.0}, {u"\t2.5", 2.5}, {u"+3", 3.0}, {u"-3", -3.0},
        {u".5", 0.5},  {u"1e3", 1000.0}, {u"2,5", {}},   {u"", {}},       {u"   ", {}}, {u"17a", {}},
        {u"a17", {}},  {u"inf", {}},     {u"nan", {}},   {u"+-1", {}},    {u"1 7", {}}, {u"１７", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseNumber(QStringView(c.text)), c.expected) << QString::fromUtf16(c.text).toStdString();
}

// Reading stops where the number does: 8,5 gives 8 and 1e gives 1. A text that starts with no
// number gives 0.
TEST(NumberText, ReadsTheLeadingNumberOfATypedThreshold) {
    const CommaLocale locale;
    const struct {
        const char16_t* text;
        double expected;
    } cases[] = {
        {u"8", 8.0}, {u"8.5", 8.5}, {u"8,5", 8.0}, {u" 12", 12.0}, {u"8abc", 8.0},
        {u"", 0.0},  {u"abc", 0.0}, {u"-2", -2.0}, {u"inf", 0.0},  {u"1e", 1.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(leadingNumber(QStringView(c.text)), c.expected) << QString::fromUtf16(c.text).toStdString();
}

TEST(NumberText, WritesPlainShortestDigits) {
    const CommaLocale locale;
    EXPECT_EQ(plainNumberText(17.0), u"17");
    EXPECT_EQ(plainNumberText(2.5), u"2.5");
    EXPECT_EQ(plainNumberText(0.1), u"0.1");
    // Negative zero loses its sign, and the 1e20 below is written out without an exponent.
    EXPECT_EQ(plainNumberText(-0.0), u"0");
    EXPECT_EQ(plainNumberText(-3.25), u"-3.25");
    EXPECT_EQ(plainNumberText(1e20), u"100000000000000000000");
    EXPECT_EQ(plainNumberText(qint64(-9000000000)), u"-9000000000");
}
