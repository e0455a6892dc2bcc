#pragma once

#include "browser/lane_colours.h"
#include "browser/race_detail.h"
#include "export/lap_file.h"
#include "report/report_inputs.h"
#include "session/parameters.h"

#include <QChar>
#include <QString>
#include <array>
#include <optional>

namespace korax::frontend {

// What a command takes at the moment it starts: the selected race with the fields its detail
// view set, and the parameters as typed. The window gathers it from its controls, the command
// line from the stored parameters and its options; the view, the report and the lap file each
// take their part through the functions below, the one place where they are mapped.
struct CommandInputs {
    std::optional<qint32> raceId; // item data of the selected entry of lbRennen
    int koraxVers = 2;
    const browser::RaceDetail* detail = nullptr; // labels and RennName, DatumZeit, RennID
    QString ausgabePfad;
    QString txtSpuren;
    QString txtAnomalie;
    QString txtMinZeit;
    std::array<int, 9> chkAusgabe{};
    browser::LaneColours farben;
    QChar decimalSeparator = QLatin1Char('.'); // the user's regional one
};

// The parameters' part: the texts of the boxes, the switches and the lane colours.
CommandInputs withParameters(const session::Parameters& p);
// And back: the parameters as the inputs hold them.
session::Parameters parametersOf(const CommandInputs& in);

// The detail view of the selected race; raceId must be set.
browser::DetailInputs detailInputs(const CommandInputs& in);
report::ReportInputs reportInputs(const CommandInputs& in);
exporter::LapFileInputs lapFileInputs(const CommandInputs& in);

} // namespace korax::frontend
