#pragma once

#include "race/lap_rows.h"
#include "web/links.h"
#include "web/site_data.h"
#include "web/table.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <array>
#include <optional>

namespace korax::web {

// "/" Rennarchiv: every race, the newest first, optionally only those of one year (the
// date's characters 7 to 10) and of one track (exactly as stored).
struct ArchiveFilter {
    QString year;
    QString track;
};
// The archive's table, for the page and as CSV (archiv.csv, with the same filter).
Table archiveTable(const ArchiveData& archive, const ArchiveFilter& filter,
                   const Links& links = Links::server());
// With links to each season's standings, the drivers and the tracks. The export's archive has
// no filter (it needs the server).
QByteArray archivePage(const ArchiveData& archive, const ArchiveFilter& filter,
                       const Links& links = Links::server());

// "/rennen/{id}": the race's header, results, qualification, fastest laps per lane and stints,
// then the charts (HTML, see raceCharts).
QByteArray racePage(const RaceData& race, const Links& links = Links::server(),
                    const QString& chartsHtml = {});

// The race page's tables, for the page and as CSV: Wertung (wertung.csv), Qualifikation
// (qualifikation.csv), the fastest laps and Stintübersicht (stints.csv), each under the race's
// path.
Table resultsTable(const RaceData& race);
Table qualificationTable(const RaceData& race);
Table stintsTable(const RaceData& race);
// The ten fastest laps of every lane (schnellste.csv), with the lane.
Table fastestLapsTable(const RaceData& race);

// "/live": the frame that the script fills from /api/live and keeps up to date.
// The board; with `qr`, its code and address in a corner.
struct ShareLink;
QByteArray livePage(const ShareLink* qr = nullptr);

// "/teilen": each address as a link and as a QR code.
struct QrCode {
    int size = 0;       // modules per side
    QByteArray modules; // size * size, row by row, non-zero for a dark module
};
struct ShareLink {
    QString url;
    QrCode qr;
};
// The addresses with their codes; on a server that listens on loopback alone, how to open it to
// the club's network.
QByteArray sharePage(const QVector<ShareLink>& links);
// The code as an inline SVG image.
QString qrSvg(const QrCode& qr);

// The lane colours as classes "spur1" ... "spur8", each with a text colour that reads on it.
QByteArray laneColoursCss(const std::array<QString, 8>& farben);

// "/rennen/{id}/runden.csv": heat, run, lane, driver, lap, time, chaos (1/0) in the order
// heat, run, lane, lap; UTF-8, RFC 4180, numbers in the C locale.
QByteArray lapsCsv(const QVector<race::DrivenLap>& laps, text::CsvForm form = text::CsvForm::Plain);

} // namespace korax::web
