/*
 * Limits the lanes a report walks: 2.7 gives 2, 0.5 gives 0, and 40000 throws, quoting at most 40
 * typed characters.
 */
#include "report/lane_limit.h"

#include "db/db_error.h"

namespace korax::report {

int walkableLanes(double count, const QString& txtSpuren) {
    if (count > kMaxLanes)
        throw db::DbError(QStringLiteral("Die Spurenzahl „%1“ ist zu groß: höchstens %2 Spuren.")
                              .arg(txtSpuren.left(40), QString::number(kMaxLanes)));
    return count < 1 ? 0 : int(count);
}

} // namespace korax::report
