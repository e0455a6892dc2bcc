#pragma once

#include <QString>

namespace korax::exporter {

// The synthetic clock of the lap file: one second per written lap, started at 00:00:00 for the
// whole file and never reset between stints, so the laps of a race read as one continuous run.
class LapClock {
public:
    void advance() noexcept;
    // hours ":" minutes ":" seconds, each at least two digits.
    QString text() const;

    int hours() const noexcept { return hours_; }
    int minutes() const noexcept { return minutes_; }
    int seconds() const noexcept { return seconds_; }

private:
    // Hours keep counting past 99 and are then written with all their digits.
    int hours_ = 0;
    int minutes_ = 0;
    int seconds_ = 0;
};

} // namespace korax::exporter
