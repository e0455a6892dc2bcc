/*
 * Carries a count of seconds into minutes and hours and formats it as text.
 */
#include "export/lap_clock.h"

namespace korax::exporter {

void LapClock::advance() noexcept {
    if (++seconds_ < 60)
        return;
    seconds_ = 0;
    // Reached only when the seconds wrapped, so 00:59:59 becomes 01:00:00 in one call.
    if (++minutes_ < 60)
        return;
    minutes_ = 0;
    ++hours_;
}

QString LapClock::text() const {
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(hours_) + QLatin1Char(':') + two(minutes_) + QLatin1Char(':') + two(seconds_);
}

} // namespace korax::exporter
