#pragma once

#include "report/report_inputs.h"
#include "text/line_file.h"

#include <QByteArray>
#include <QString>

namespace korax::race {
struct RaceFile;
}

namespace korax::report {

struct ReportResult {
    QString ausgabePfad;        // the completed output folder, for the text box
    QString filePath;           // the written file
    bool openInBrowser = false; // "Ausgabe im Browser öffnen" checked
};

// The report of the selected race: head, race header, the switched-on sections and the closing
// lines, into a temporary file in the output folder that replaces the old report only once it is
// complete. Section queries walk dataKorax; lookups during a walk go through dataKorax1.
// Throws base::DbError with a German message (no race selected, a folder that cannot take the file,
// a failing query); the previous report then stays as it was. Opens nothing.
ReportResult writeReport(const ReportInputs& in, race::RaceFile& file);

// The bytes of that report, made in memory: what writeReport puts into the file.
QByteArray renderReport(const ReportInputs& in, race::RaceFile& file);

// The file name of the report (without folder): trimmed race name, "-", race id, blanks as "-",
// characters that file names cannot hold as "_", "-Details" with the stint details, ".htm".
QString reportFileName(const ReportInputs& in);

} // namespace korax::report
