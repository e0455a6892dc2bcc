#include "race/lane_limit.h"

#include "jet/db_error.h"
#include "jet/message_text.h"

namespace korax::report {

int walkableLanes(double count, const QString& txtSpuren) {
    // Lanes 1 to the whole part of the count are walked; a count that is no number is refused too.
    if (!(count < kMaxLanes + 1.0))
        throw db::DbError(QStringLiteral("Die Spurenzahl „%1“ ist zu groß: höchstens %2 Spuren.")
                              .arg(db::forMessage(txtSpuren), QString::number(kMaxLanes)));
    return count < 1 ? 0 : int(count);
}

} // namespace korax::report
