/*
 * Checks matchPage(), which takes the segments of an address and returns the catalogue entry with
 * the key read from its placeholders, or nothing. One table holds both the addresses that must
 * match and the near misses that must not.
 */
#include "web/page_catalogue.h"

#include <gtest/gtest.h>

using namespace korax;

namespace {

struct Case {
    // Already split, so a slash inside a segment is part of a name: "a/b" is one driver. The root
    // address is a single empty segment.
    QStringList segments;
    const char* pattern; // nullptr: no entry
    qint32 race = 0;
    const char* value = ""; // the name, year or chart file
};

TEST(PageCatalogue, APatternMatchesExactlyItsAddresses) {
    // A fixed segment wins over a placeholder: bericht.htm does not land in {chart}. An id must be
    // in its plain 32-bit form; 4294967296 is 2^32 and would turn into 0 if cut to 32 bits. {year}
    // accepts an empty segment, {name} does not.
    const Case cases[] = {
        {{""}, "/"},
        {{"rennen", "17"}, "/rennen/{id}", 17},
        {{"rennen", "-3", "bericht.htm"}, "/rennen/{id}/bericht.htm", -3},
        {{"rennen", "17", "boxen.svg"}, "/rennen/{id}/{chart}", 17, "boxen.svg"},
        {{"rennen", "17", "wertung.csv"}, "/rennen/{id}/wertung.csv", 17},
        {{"api", "races", "17", "laps"}, "/api/races/{id}/laps", 17},
        {{"fahrer", "a/b"}, "/fahrer/{name}", 0, "a/b"},
        {{"fahrer", "Anna", "rennen.csv"}, "/fahrer/{name}/rennen.csv", 0, "Anna"},
        {{"wertung", "abc"}, "/wertung/{year}", 0, "abc"},
        {{"wertung", ""}, "/wertung/{year}", 0, ""},
        {{"fahrer.csv"}, "/fahrer.csv"},
        // Near misses: leading zeros, other cases, empty names, more or fewer segments.
        {{"rennen", "017"}, nullptr},
        {{"rennen", "-0"}, nullptr},
        {{"rennen", "4294967296"}, nullptr},
        {{"rennen", ""}, nullptr},
        {{"rennen", "17", ""}, nullptr},
        {{"rennen", "17", "nope"}, nullptr},
        {{"rennen", "17", "bericht.htm", "x"}, nullptr},
        {{"Rennen", "17"}, nullptr},
        {{"rennen", "17", "BERICHT.HTM"}, nullptr},
        {{"fahrer", ""}, nullptr},
        {{"fahrer", "Anna", ""}, nullptr},
        {{"api", "drivers", ""}, nullptr},
        {{"api", "races", "17", "boxen.svg"}, nullptr},
        {{"index.html"}, nullptr},
        {{"api"}, nullptr},
        {{"", ""}, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<web::PageMatch> m = web::matchPage(c.segments);
        const std::string address = ("/" + c.segments.join(u'/')).toStdString();
        if (!c.pattern) {
            EXPECT_FALSE(m) << address << " matched " << QString(m->page->pattern).toStdString();
            // There is no match to dereference in a row without a pattern.
            continue;
        }
        ASSERT_TRUE(m) << address;
        EXPECT_EQ(QString(m->page->pattern), QLatin1String(c.pattern)) << address;
        EXPECT_EQ(m->key.race, c.race) << address;
        // A row expects at most one of the three to be filled, so joining them also reveals a
        // stray value in another.
        const QString value = m->key.name + m->key.year + m->key.file;
        EXPECT_EQ(value, QString::fromUtf8(c.value)) << address;
    }
}

} // namespace
