#pragma once

#include "report/report_fixture.h"
#include "support/race_fixture.h"

#include <QString>
#include <QStringList>

namespace korax::server::test {

// Names that must come out of every page and answer as the texts they are.
inline const QString kScript = QStringLiteral("<script>alert(1)</script>");
inline const QString kJsonBreak = QStringLiteral("\"},{\"x\":1");
inline const QString kOutsideBmp = QString::fromUtf8("Zoë \xF0\x9F\x8F\x8E \xF0\x9D\x84\x9E");

// The golden race 17 (and 18) and, newest, race 20: two heats, the second one's run 2 under
// way on three lanes (lane 3 without a lap yet), its drivers named to break pages and JSON.
inline void addRaces(korax::test::RaceFixture& f, int extraLaps = 0) {
    report::test::addClubCup(f);
    f.race(20, QStringLiteral("Nachtrennen ") + kScript, QStringLiteral("01.01.2019"),
           QStringLiteral("20:00"))
        .set("BahnName", kJsonBreak);
    f.result(20, kScript, 1, 12, 60.5).set("Auto", kJsonBreak);
    f.result(20, kJsonBreak, 2, 11, 61.0);
    f.result(20, kOutsideBmp, 3, 10, 62.0);
    f.stintWithLaps(20, 1, 1, 1, kScript, {5.2, 5.1, 5.3});
    f.stintWithLaps(20, 1, 1, 2, kJsonBreak, {5.6, 5.0, 5.4});
    f.stintWithLaps(20, 2, 1, 1, kOutsideBmp, {6.1, 6.0});
    f.stintWithLaps(20, 2, 2, 1, kJsonBreak, {5.9});
    QVector<double> laps = {5.5, 5.45};
    for (int i = 0; i < extraLaps; ++i)
        laps.push_back(5.3 - 0.01 * i);
    auto s = f.stint(20, 2, 2, 2, kScript);
    for (int r = 0; r < laps.size(); ++r)
        f.lap(20, 2, 2, 2, r + 1, laps[r]);
    s.set("laufergrnd", int(laps.size()));
    f.stint(20, 2, 2, 3, kOutsideBmp);
}

// Names that a careless or hostile entry gives: control characters, what a spreadsheet takes
// for a formula, two names of 50 letters outside ASCII that differ in their last one only.
inline const QString kLongName = QString(50, QChar(0xDF));
inline const QString kLongOther = QString(49, QChar(0xDF)) + QChar(0xE4);
inline const QStringList kOddNames = {QStringLiteral("Tab\tulator"),
                                      QStringLiteral("Zeilen\numbruch"),
                                      QStringLiteral("Wagen\rrücklauf"),
                                      QStringLiteral("Steuer\x01zeichen"),
                                      QStringLiteral("Lösch\x7f"),
                                      QString::fromUtf16(u"Null\0zeichen", 12),
                                      QStringLiteral("=HYPERLINK(\"x\")"),
                                      QStringLiteral("+49 30 123"),
                                      QStringLiteral("-Minus"),
                                      QStringLiteral("@SUMME(A1)"),
                                      QStringLiteral("\tvorn"),
                                      kLongName,
                                      kLongOther};

// Race 30 of a year 0000 on no track, its drivers named as above, one of them with negative
// laps; race 31 on a track of a formula's name.
inline void addHostileRaces(korax::test::RaceFixture& f) {
    f.race(30, QStringLiteral("=1+1"), QStringLiteral("01.01.0000"), QStringLiteral("10:00"))
        .set("BahnName", "");
    f.race(31, QStringLiteral("@Rennen"), QStringLiteral("02.02.2020"), QStringLiteral("11:00"))
        .set("BahnName", "=Bahn");
    for (int i = 0; i < kOddNames.size(); ++i) {
        f.result(30, kOddNames[i], i + 1, i == 0 ? -3 : 10 - i, 60.0 + i).set("Auto", kOddNames[i]);
        f.stintWithLaps(30, 1, i / 4 + 1, i % 4 + 1, kOddNames[i], {5.0 + 0.1 * i, 5.2});
        f.result(31, kOddNames[i], i + 1, 10, 61.0);
        f.stintWithLaps(31, 1, i / 4 + 1, i % 4 + 1, kOddNames[i], {5.5, 5.4 + 0.1 * i});
    }
}

} // namespace korax::server::test
