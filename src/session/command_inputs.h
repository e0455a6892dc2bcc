#pragma once

#include "race/race_fields.h"
#include "session/parameters.h"

#include <QChar>
#include <optional>

namespace korax::session {

// What a command takes at the moment it starts: the parameters as typed (the window's boxes,
// or the stored ones with the command line's --set), the selected race with the fields its
// detail view set, and the user's decimal separator. The detail view, the report and the lap
// file each map it to their own inputs, beside themselves (browser::detailInputs,
// report::reportInputs, exporter::lapFileInputs), for the window, the command line and the
// server alike.
struct CommandInputs {
    session::Parameters parameters;
    std::optional<qint32> raceId; // item data of the selected entry of lbRennen
    race::RaceFields race;
    QChar decimalSeparator = QLatin1Char('.'); // the user's regional one
};

} // namespace korax::session
