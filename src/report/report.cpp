#include "report/report.h"

#include "db/data_source.h"
#include "db/database.h"
#include "jet/db_error.h"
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
void writeSections(const ReportInputs& in, ReportWriter& out, db::DataSource& dataKorax,
                   db::DataSource& dataKorax1) {
    // The whole report shows one state of the file and reads each table once.
    const db::ReadScope scope(dataKorax.database());
    const SectionContext ctx{in, out, dataKorax, dataKorax1, *in.raceId};
    const auto& chk = in.chkAusgabe;

    writeHead(out);
    writeRaceHeader(ctx);
    // The qualification table stands before the classification although its switch comes later.
    if (chk[1] == 1)
        writeQualifikation(ctx);
    if (chk[0] == 1)
        writeWertung(ctx);
    if (chk[4] == 1)
        writeTop20(ctx);
    else if (chk[4] == 2)
        writeBahnBestzeiten(ctx);
    if (chk[2] == 1)
        writeOverview(ctx, Overview::Stint);
    if (chk[7] == 1)
        writeOverview(ctx, Overview::Spur);
    if (chk[8] == 1)
        writeOverview(ctx, Overview::Fahrer);
    if (chk[5] == 1)
        writeStintDetails(ctx);
    writeClosing(out);
    out.commit();
}

} // namespace

ReportResult writeReport(const ReportInputs& in, db::DataSource& dataKorax, db::DataSource& dataKorax1) {
    requireRace(in);
    ReportResult result;
    result.ausgabePfad = completeOutputFolder(in.ausgabePfad);
    result.filePath = result.ausgabePfad + reportFileName(in);
    result.openInBrowser = in.chkAusgabe[6] == 1;
    ReportWriter out(result.filePath, in.decimalSeparator);
    writeSections(in, out, dataKorax, dataKorax1);
    return result;
}

QByteArray renderReport(const ReportInputs& in, db::DataSource& dataKorax, db::DataSource& dataKorax1) {
    requireRace(in);
    ReportWriter out(in.decimalSeparator);
    writeSections(in, out, dataKorax, dataKorax1);
    return out.bytes();
}

} // namespace korax::report
