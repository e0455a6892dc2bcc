#pragma once

#include "browser/race_detail.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <optional>

namespace korax::db {
class DataSource;
}

namespace korax::exporter {

// What the lap file takes from the main window when the command starts.
struct LapFileInputs {
    QString ausgabePfad;          // text of AusgabePfad, the output folder
    QString rStart;               // caption of RStart: "YYYY.MM.DD hh:mm..."
    QString strecke;              // caption of Strecke, the track
    std::optional<qint32> raceId; // item data of the selected entry of lbRennen
    int koraxVers = 2;            // schema version, 1 or 2
    QChar decimalSeparator = QLatin1Char('.');
};

// The inputs from the race fields of the detail view d of the selected race.
LapFileInputs lapFileInputs(const browser::RaceDetail& d, const QString& ausgabePfad,
                            std::optional<qint32> raceId, int koraxVers, QChar decimalSeparator);

// The file the lap file goes to: the folder, the platform's separator unless the folder text
// already ends with "/" or "\", then "Korax2Web.srt".
QString lapFilePath(const QString& ausgabePfad);

// Writes every lap of the race, heat by heat, run by run, lane by lane, into the tab-separated
// lap file and returns its path. Stints are walked on dataKorax, the laps of each stint on
// dataKorax1. The file appears only complete: it is written beside its final name and renamed
// over an older file at the end, so a failure leaves any earlier lap file as it was.
// Throws db::DbError with a German message: no race selected, a folder that cannot be written,
// a query that fails.
QString writeLapFile(const LapFileInputs& in, db::DataSource& dataKorax, db::DataSource& dataKorax1);

// The bytes of that lap file, made in memory.
QByteArray renderLapFile(const LapFileInputs& in, db::DataSource& dataKorax, db::DataSource& dataKorax1);

} // namespace korax::exporter
