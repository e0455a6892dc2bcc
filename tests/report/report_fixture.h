#pragma once

#include "support/race_fixture.h"

namespace korax::report::test {

// The race of the golden files: race 17 "Club Cup" with three results, six stints in two heats
// on two lanes (a stint without laps among them), a chaos lap, slow laps around the threshold
// 8, a lap below the minimum time, and the track's records; race 18 beside it must never show.
inline void addClubCup(korax::test::RaceFixture& f) {
    f.race(17, QStringLiteral("Club Cup")).set("BahnName", "Holzbahn");
    f.race(18, QStringLiteral("Nachbarrennen")).set("BahnName", "Holzbahn");

    f.result(17, QStringLiteral("Jürgen Müller"), 1, 123, 300.5)
        .set("Auto", "Kadett")
        .set("qualizeit", 25.5)
        .set("qualiplazierung", 2)
        .set("qualirunden", 12);
    f.result(17, QStringLiteral("Björn Weiß"), 2, 120.5, 301.25)
        .setNull("Auto")
        .set("rückrnderster", 2.5)
        .set("rückrndnächster", 2.5)
        .set("qualizeit", 0.98)
        .set("qualiplazierung", 1);
    f.result(17, QStringLiteral("Carla"), 3, 110, 299.9996)
        .set("Auto", "Audi R8")
        .set("rückrnderster", 13.0)
        .set("rückrndnächster", 10.5)
        .setNull("qualizeit")
        .setNull("qualiplazierung");
    f.result(18, QStringLiteral("Fremder"), 1, 50, 100).set("Auto", "Fremdwagen");

    f.stintWithLaps(17, 1, 1, 1, QStringLiteral("Jürgen Müller"),
                    {5.1, 5.25, 4.98, 5.0, 25.0, 5.3, 9.2, 5.05, 5.15, 5.2, 5.12, 5.08}, {5})
        .set("Auto", "Kadett");
    f.stintWithLaps(17, 1, 1, 2, QStringLiteral("Björn Weiß"), {5.4, 5.35, 8.0, 8.001, 5.5}).setNull("Auto");
    f.stintWithLaps(17, 1, 2, 1, QStringLiteral("Carla"), {5.6, 0.15, 5.55}).set("Auto", "Audi R8");
    f.stint(17, 1, 2, 2, QStringLiteral("Björn Weiß"));
    f.stintWithLaps(17, 2, 1, 1, QStringLiteral("Björn Weiß"), {5.45, 5.5});
    f.stintWithLaps(17, 2, 1, 2, QStringLiteral("Carla"), {5.65, 5.7}).set("Auto", "Audi R8");
    f.stintWithLaps(18, 1, 1, 1, QStringLiteral("Fremder"), {4.0, 4.1});

    f.trackRecord(QStringLiteral("Holzbahn"), 1, 4.95, QStringLiteral("24.12.2017"),
                  QStringLiteral("Jürgen Müller"), QStringLiteral("Kadett"));
    f.trackRecord(QStringLiteral("Holzbahn"), 2, 5.05, QStringLiteral("01.05.2018"),
                  QStringLiteral("Björn Weiß"), QString());
    f.trackRecord(QStringLiteral("Holzbahn"), 3, 5.5, QStringLiteral("02.05.2018"), QStringLiteral("Carla"),
                  QStringLiteral("Audi R8"));
    f.trackRecord(QStringLiteral("Andere Bahn"), 1, 3.9, QStringLiteral("03.05.2018"),
                  QStringLiteral("Fremder"), QStringLiteral("Fremdwagen"));
}

} // namespace korax::report::test
