#include "report/report.h"

#include "base/db_error.h"
#include "db/data_source.h"
#include "db/database.h"
#include "race/race_file.h"
#include "report/report_writer.h"
#include "report/sections.h"

namespace korax::report {

namespace {

// Without a race every section query would run on nothing; better no file at all.
void requireRace(const ReportInputs& in) {
    if (!in.raceId)
        throw base::DbError(QStringLiteral("Kein Rennen ausgewählt."));
}

// Head, race header, the switched-on sections and the closing lines.
void writeSections(const ReportInputs& in, ReportWriter& out, race::RaceFile& file) {
    // The whole report shows one state of the file and reads each table once.
    const db::ReadScope scope(file.database());
    const SectionContext ctx{in, out, file.dataKorax, file.dataKorax1, *in.raceId, file.koraxVers};
    const auto& on = in.chkAusgabe;

    writeHead(out);
    writeRaceHeader(ctx);
    // The qualification table stands before the classification although its switch comes later.
    if (on[session::chk::Qualifikation] == session::kChecked)
        writeQualifikation(ctx);
    if (on[session::chk::Wertung] == session::kChecked)
        writeWertung(ctx);
    if (on[session::chk::Top20] == session::kChecked)
        writeTop20(ctx);
    else if (on[session::chk::Top20] == session::kGrayed)
        writeBahnBestzeiten(ctx);
    if (on[session::chk::StintUebersicht] == session::kChecked)
        writeOverview(ctx, Overview::Stint);
    if (on[session::chk::SpurUebersicht] == session::kChecked)
        writeOverview(ctx, Overview::Spur);
    if (on[session::chk::FahrerUebersicht] == session::kChecked)
        writeOverview(ctx, Overview::Fahrer);
    if (on[session::chk::StintDetails] == session::kChecked)
        writeStintDetails(ctx);
    writeClosing(out);
    out.commit();
}

} // namespace

ReportResult writeReport(const ReportInputs& in, race::RaceFile& file) {
    requireRace(in);
    ReportResult result;
    result.ausgabePfad = text::completeOutputFolder(in.ausgabePfad);
    result.filePath = result.ausgabePfad + reportFileName(in);
    result.openInBrowser = in.chkAusgabe[session::chk::ImBrowserOeffnen] == session::kChecked;
    ReportWriter out(result.filePath, in.decimalSeparator);
    writeSections(in, out, file);
    return result;
}

QByteArray renderReport(const ReportInputs& in, race::RaceFile& file) {
    requireRace(in);
    ReportWriter out(in.decimalSeparator);
    writeSections(in, out, file);
    return out.bytes();
}

} // namespace korax::report
