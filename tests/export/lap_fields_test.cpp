/*
 * Checks the conversions that turn raw database values and a race's start caption into lap file
 * text, and the clock that counts one second per advance. No database or file is involved, so an
 * exact string mismatch points straight at the helper.
 */
#include "export/lap_clock.h"
#include "export/lap_fields.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace korax::exporter {
namespace {

using base::Value;

TEST(LapFileDriver, SpellsOutUmlautsCaseSensitivelyAndCapitalises) {
    // The capital lands on the spelt-out form: "ßa" becomes "ssa", then "Ssa".
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"ärger", u"Aerger"},
        {u"Öz", u"Oez"},
        {u"straße", u"Strasse"},
        {u"Ähre Über Öl", u"Aehre Ueber Oel"},
        {u"müller-lüdenscheidt", u"Mueller-luedenscheidt"},
        {u"ßa", u"Ssa"},
        {u"éric", u"Éric"}, // only the seven letters are spelt out; the rest stays
        {u"zoë", u"Zoë"},
        {u"", u""},
        {u" anna", u" anna"}, // the first character is the blank
    };
    for (const auto& c : cases)
        EXPECT_EQ(lapFileDriver(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
}

TEST(LapFileCar, DashOnlyForACarNeverEntered) {
    EXPECT_EQ(lapFileCar(Value::null()), "-");
    EXPECT_EQ(lapFileCar(Value::text("")), "-");
    EXPECT_EQ(lapFileCar(Value::text(" ")), "-");
    // Only a single blank counts as empty; two blanks pass through unchanged.
    EXPECT_EQ(lapFileCar(Value::text("  ")), "  ");
    EXPECT_EQ(lapFileCar(Value::text(" x")), " x");
    EXPECT_EQ(lapFileCar(Value::text("Käfer")), "Käfer"); // cars keep their umlauts
}

TEST(LapFileDate, CutsTheStartCaptionAndToleratesShortOnes) {
    EXPECT_EQ(lapFileDate(u"2006.05.13 14:30:00"), "13.05.2006 ");
    EXPECT_EQ(lapFileRunStamp(u"2006.05.13 14:30:00", u"02"), "13.05.2006 14:02:01");
    // The caption is cut by position, not parsed: three characters after the date give "9:3", then
    // run "10" and ":01" follow.
    EXPECT_EQ(lapFileRunStamp(u"2006.05.13 9:30", u"10"), "13.05.2006 9:310:01");
    EXPECT_EQ(lapFileDate(u"2006.05"), ".05.2006 ");
    // Missing parts become empty while the fixed dots, blank and ":01" remain.
    EXPECT_EQ(lapFileRunStamp(u"", u"01"), ".. 01:01");
}

TEST(LapClock, RollsOverSecondsIntoMinutesAndMinutesIntoHours) {
    LapClock c;
    EXPECT_EQ(c.text(), "00:00:00");
    for (int i = 0; i < 59; ++i)
        c.advance();
    EXPECT_EQ(c.text(), "00:00:59");
    c.advance();
    EXPECT_EQ(c.text(), "00:01:00");
    // 60 seconds already counted plus 3539 make 3599, the last second before the hour.
    for (int i = 0; i < 58 * 60 + 59; ++i)
        c.advance();
    EXPECT_EQ(c.text(), "00:59:59");
    c.advance();
    EXPECT_EQ(c.text(), "01:00:00");
    // Hours neither wrap at 24 nor stop at two digits.
    for (int i = 0; i < 99 * 3600; ++i)
        c.advance();
    EXPECT_EQ(c.text(), "100:00:00");
}

} // namespace
} // namespace korax::exporter
