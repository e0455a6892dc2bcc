#pragma once

#include "session/command_inputs.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <optional>

namespace korax::race {
struct RaceFile;
}

namespace korax::exporter {

// What the lap file takes from the main window when the command starts.
struct LapFileInputs {
    QString ausgabePfad;          // text of AusgabePfad, the output folder
    QString rStart;               // caption of RStart: "YYYY.MM.DD hh:mm..."
    QString strecke;              // caption of Strecke, the track
    std::optional<qint32> raceId; // item data of the selected entry of lbRennen
    QChar decimalSeparator = QLatin1Char('.');
};

// The inputs of the command: the output folder of the parameters, the race fields of the
// detail view of the selected race.
LapFileInputs lapFileInputs(const session::CommandInputs& c);

// The file the lap file goes to: the folder, the platform's separator unless the folder text
// already ends with "/" or "\", then "Korax2Web.srt".
QString lapFilePath(const QString& ausgabePfad);

// Writes every lap of the race, heat by heat, run by run, lane by lane, into the tab-separated
// lap file and returns its path. Stints are walked on dataKorax, the laps of each stint on
// dataKorax1. The file appears only complete: it is written beside its final name and renamed
// over an older file at the end, so a failure leaves any earlier lap file as it was.
// Throws base::DbError with a German message: no race selected, a folder that cannot be written,
// a query that fails.
QString writeLapFile(const LapFileInputs& in, race::RaceFile& raceFile);

// The bytes of that lap file, made in memory.
QByteArray renderLapFile(const LapFileInputs& in, race::RaceFile& raceFile);

} // namespace korax::exporter
