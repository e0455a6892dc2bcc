#include "report/report.h"

#include "db/data_source.h"
#include "db/database.h"
#include "jet/db_error.h"
#include "race/race_file.h"
#include "report/report_writer.h"
#include "report/sections.h"

namespace korax::report {

namespace {

// Without a race every section query would run on nothing; better no file at all.
void requireRace(const ReportInputs& in) {
    if (!in.raceId)
        throw db::DbError(QStringLiteral("Kein Rennen ausgewählt."));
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
    if (on[chk::Qualifikation] == kChecked)
        writeQualifikation(ctx);
    if (on[chk::Wertung] == kChecked)
        writeWertung(ctx);
    if (on[chk::Top20] == kChecked)
        writeTop20(ctx);
    else if (on[chk::Top20] == kGrayed)
        writeBahnBestzeiten(ctx);
    if (on[chk::StintUebersicht] == kChecked)
        writeOverview(ctx, Overview::Stint);
    if (on[chk::SpurUebersicht] == kChecked)
        writeOverview(ctx, Overview::Spur);
    if (on[chk::FahrerUebersicht] == kChecked)
        writeOverview(ctx, Overview::Fahrer);
    if (on[chk::StintDetails] == kChecked)
        writeStintDetails(ctx);
    writeClosing(out);
    out.commit();
}

} // namespace

ReportResult writeReport(const ReportInputs& in, race::RaceFile& file) {
    requireRace(in);
    ReportResult result;
    result.ausgabePfad = completeOutputFolder(in.ausgabePfad);
    result.filePath = result.ausgabePfad + reportFileName(in);
    result.openInBrowser = in.chkAusgabe[chk::ImBrowserOeffnen] == kChecked;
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
