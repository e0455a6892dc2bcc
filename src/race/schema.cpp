/*
 * Builds a lane's column names by appending the lane number to a fixed stem; the caller keeps lane
 * within 1 to laneCount, as no range is enforced here.
 */
#include "race/schema.h"

namespace korax::race::schema::tblbahndaten {

QString bestZeitSpur(int lane) {
    return QStringLiteral("BestZeitSpur%1").arg(lane);
}
QString bestZeitDatumSpur(int lane) {
    return QStringLiteral("BestZeitDatumSpur%1").arg(lane);
}
QString bestZeitFahrerSpur(int lane) {
    return QStringLiteral("BestZeitFahrerSpur%1").arg(lane);
}
QString bestZeitAutoSpur(int lane) {
    return QStringLiteral("BestZeitAutoSpur%1").arg(lane);
}

} // namespace korax::race::schema::tblbahndaten
