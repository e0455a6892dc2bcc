/*
 * Checks the German forms in which pages show lap times, gaps, totals, counts, dates and values
 * from the file. The first test reads its cases from a JSON resource and sends each through
 * formatted(), which picks the function by the form's name. The other two cover what that table
 * cannot express: NaN, infinity and the limits of 64 bits, which JSON numbers do not carry, and
 * typed Value objects.
 */
#include "support/qstring_printer.h"
#include "text/page_format.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using korax::base::Value;
using namespace korax::text;

namespace {

// The live board's script is checked against the same table (tests/pages), so that a figure
// reads the same on every page and on the board.
QJsonArray sharedCases() {
    // The ":/" path is a Qt resource, so the table must be built into the test program. If it
    // cannot be opened the result is an empty array, which the size check in the test turns into a
    // failure.
    QFile f(QStringLiteral(":/cases/page_format_cases.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).array();
}

QJsonValue formatted(const QString& form, const QJsonValue& in) {
    const double v = in.toDouble();
    // A text that cannot be read yields JSON null, which the table can tell apart from an empty
    // string.
    const auto orNull = [](const std::optional<QString>& s) { return s ? QJsonValue(*s) : QJsonValue(); };
    if (form == u"lap")
        return pageLapTime(v);
    if (form == u"lapMinutes")
        return pageLapTime(v, LapForm::Minutes);
    if (form == u"gap")
        return pageGap(v);
    if (form == u"gapMinutes")
        return pageGap(v, LapForm::Minutes);
    if (form == u"lapWithUnit")
        return pageLapTimeWithUnit(v);
    if (form == u"total")
        return pageTotal(v);
    // The count travels as a double, so table entries are exact up to 2^53.
    if (form == u"count")
        return pageCount(std::int64_t(v));
    if (form == u"laps")
        return pageLaps(v);
    if (form == u"percent")
        return pagePercent(v);
    if (form == u"date")
        return orNull(pageDateOfText(in.toString()));
    if (form == u"timeOfDay")
        return orNull(pageTimeOfDayOfText(in.toString()));
    if (form == u"column") {
        std::vector<double> times;
        for (const QJsonValue& t : in.toArray())
            times.push_back(t.toDouble());
        // The form is chosen once from the whole column and then applied to each time, so that the
        // cells of a column look alike.
        const LapForm column = lapFormOf(times);
        QJsonArray out;
        for (const double t : times)
            out.append(pageLapTime(t, column));
        return out;
    }
    // A misspelt form fails here even if its row expects null, which the return below would
    // otherwise match.
    ADD_FAILURE() << "unknown form " << form.toStdString();
    return {};
}

TEST(PageFormat, TheSharedTableOfCases) {
    const QJsonArray cases = sharedCases();
    ASSERT_GT(cases.size(), 50);
    for (const QJsonValue& c : cases) {
        const QJsonObject o = c.toObject();
        const QString form = o.value(u"form").toString();
        // In the message the input is wrapped in an array because QJsonDocument takes an array or
        // object at its top level.
        EXPECT_EQ(formatted(form, o.value(u"in")), o.value(u"out"))
            << form.toStdString() << ' ' << QJsonDocument(QJsonArray{o.value(u"in")}).toJson().toStdString();
    }
}

TEST(PageFormat, FiguresBeyondAnyRaceAndNonNumbers) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(roundedMilliseconds(nan));
    EXPECT_FALSE(roundedMilliseconds(1e12));
    // -2.0005 s is -2000.5 ms; the half goes away from zero, to -2001.
    EXPECT_EQ(roundedMilliseconds(-2.0005), -2001);
    EXPECT_EQ(pageLapTime(nan), QString());
    EXPECT_EQ(pageTotal(std::numeric_limits<double>::infinity()), QString());
    EXPECT_EQ(pageLaps(nan), QString());
    // No time form for a figure that large: the number, grouped, rather than a wrong clock.
    EXPECT_EQ(pageLapTime(1e12), QStringLiteral("1.000.000.000.000,000"));
    // The sign is the typographic minus U+2212, not a hyphen.
    EXPECT_EQ(pageCount(std::numeric_limits<std::int64_t>::min()),
              QString(QChar(0x2212)) + QStringLiteral("9.223.372.036.854.775.808"));
}

// A value as read from the file, on a page.
TEST(PageFormat, ValuesAsRead) {
    // A null QString for date or timeOfDay means "same as page", so rows spell these out where a
    // reading differs. The date reading changes the text "2014-01-11" and the time reading the
    // text "18:00:00"; plain numbers are not taken as day numbers by either.
    const struct {
        Value value;
        QString page, date, timeOfDay;
    } cases[] = {
        {Value::null(), {}, {}, {}},
        {Value::int32(158924), QStringLiteral("158.924"), QStringLiteral("158.924"),
         QStringLiteral("158.924")},
        {Value::real(12345.5), QStringLiteral("12.345,5"), QStringLiteral("12.345,5"),
         QStringLiteral("12.345,5")},
        {Value::real(-0.25), QString(QChar(0x2212)) + QStringLiteral("0,25"), {}, {}},
        {Value::real(1.5e20), QStringLiteral("1,5E+20"), {}, {}},
        {Value::dateTime(41650.0), QStringLiteral("11.01.2014"), QStringLiteral("11.01.2014"),
         QStringLiteral("00:00")},
        {Value::dateTime(41650.5), QStringLiteral("11.01.2014 12:00"), QStringLiteral("11.01.2014 12:00"),
         QStringLiteral("12:00")},
        {Value::dateTime(0.75), QStringLiteral("18:00"), QStringLiteral("18:00"), QStringLiteral("18:00")},
        {Value::text(QStringLiteral("2014-01-11")), QStringLiteral("2014-01-11"),
         QStringLiteral("11.01.2014"), QStringLiteral("2014-01-11")},
        {Value::text(QStringLiteral("18:00:00")), QStringLiteral("18:00:00"), QStringLiteral("18:00:00"),
         QStringLiteral("18:00")},
        {Value::text(QStringLiteral("gestern")), QStringLiteral("gestern"), QStringLiteral("gestern"),
         QStringLiteral("gestern")},
        {Value::boolean(true), QStringLiteral("Wahr"), QStringLiteral("Wahr"), QStringLiteral("Wahr")},
    };
    for (const auto& c : cases) {
        // isNull() rather than isEmpty(): a column left as {} falls back to page, while an
        // expected empty string could still be given as "".
        const QString page = c.page, date = c.date.isNull() ? page : c.date,
                      clock = c.timeOfDay.isNull() ? page : c.timeOfDay;
        EXPECT_EQ(pageValue(c.value), page);
        EXPECT_EQ(pageDateValue(c.value), date) << page.toStdString();
        EXPECT_EQ(pageTimeOfDayValue(c.value), clock) << page.toStdString();
    }
}

} // namespace
