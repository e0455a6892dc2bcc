/*
 * Checks the lane colour list and the conversion between "#RRGGBB" texts and integers, which hold
 * red in the lowest byte, then green, then blue.
 */
#include "browser/lane_colours.h"

#include <gtest/gtest.h>

using namespace korax::browser;

TEST(LaneColours, ListShowsEachLaneWithItsNumber) {
    const LaneColours defaults = {"#FFFF00", "#00AFFF", "#FFFFFF", "#FF0000",
                                  "#00FF00", "#F0FF0F", "#FFFF0F", "#F0FF00"};
    const QStringList list = FarbLBFuellen(defaults);
    ASSERT_EQ(list.size(), 8);
    EXPECT_EQ(list[0], "#FFFF00;Spur1");
    EXPECT_EQ(list[1], "#00AFFF;Spur2");
    EXPECT_EQ(list[7], "#F0FF00;Spur8");
}

TEST(LaneColours, TextToColourValue) {
    // AF is 175 and FF is 255; the part from the semicolon on does not count.
    EXPECT_EQ(colourValueFromText(u"#00AFFF;Spur2"), 0 + 256 * 175 + 65536 * 255);
    EXPECT_EQ(colourValueFromText(u"#FF0000"), 255);
    EXPECT_EQ(colourValueFromText(u"#ff0000"), 255);
    EXPECT_FALSE(colourValueFromText(u"red").has_value());
    EXPECT_FALSE(colourValueFromText(u"#GG0000").has_value());
    // As long as a valid colour, but a blank and a sign are no hex digits.
    EXPECT_FALSE(colourValueFromText(u"# +1000").has_value());
}

TEST(LaneColours, ChosenValueToText) {
    struct Case {
        int value;
        // 1223476 is 0x12AB34; read from the low byte up it gives 34, AB, 12.
        const char* text;
    } cases[] = {
        {255, "#FF0000"}, {1223476, "#34AB12"}, {15, "#0F0000"}, {0, "#000000"}, {0xFFFFFF, "#FFFFFF"}};
    for (const auto& c : cases)
        EXPECT_EQ(colourTextFromValue(c.value), QString::fromLatin1(c.text)) << c.value;
}
