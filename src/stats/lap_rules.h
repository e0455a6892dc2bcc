#pragma once

#include <QStringView>

namespace korax::session {
struct Parameters;
}

namespace korax::stats {

// Which laps the statistics count: a clean lap is no chaos lap and lies between the minimum
// lap time and the anomaly threshold, both ends included. Laps below the minimum are false
// measurements, laps above the threshold crashes and stops.
struct LapRules {
    double minZeit = 0;
    double anomalie = 0;

    // chaosrunde is No when it holds the engine's "false"; a Null flag is no No.
    bool isClean(double rundenZeit, bool chaosNo) const noexcept {
        return chaosNo && rundenZeit >= minZeit && rundenZeit <= anomalie;
    }

    // The two settings' texts read as the report reads them: the minimum lap time as a whole
    // number text (a text that is none throws db::DbError with the report's German message),
    // the threshold as the leading number of its text.
    static LapRules fromTexts(QStringView txtMinZeit, QStringView txtAnomalie);
    // The same from the user's parameters ("MinZeit", "Anomalie", or their --set).
    static LapRules of(const session::Parameters& parameters);
};

} // namespace korax::stats
