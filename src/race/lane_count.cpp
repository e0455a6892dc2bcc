#include "race/lane_count.h"

#include "base/db_error.h"
#include "base/message_text.h"
#include "base/number_text.h"

#include <cmath>

namespace korax::race {

double laneCount(QStringView txtSpuren) {
    return base::leadingNumber(txtSpuren);
}

int laneCountRounded(QStringView txtSpuren) {
    // Halves to even is the default rounding mode.
    const double rounded = std::nearbyint(laneCount(txtSpuren));
    if (!(rounded > -1e6 && rounded < 1e6))
        return rounded > 0 ? 1000000 : 0;
    return int(rounded);
}

int walkableLanes(double count, const QString& txtSpuren) {
    // Lanes 1 to the whole part of the count are walked; a count that is no number is refused too.
    if (!(count < kMaxLanes + 1.0))
        throw base::DbError(QStringLiteral("Die Spurenzahl „%1“ ist zu groß: höchstens %2 Spuren.")
                                .arg(base::forMessage(txtSpuren), QString::number(kMaxLanes)));
    return count < 1 ? 0 : int(count);
}

} // namespace korax::race
