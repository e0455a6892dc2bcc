#include "window/core_services.h"

#include "base/db_error.h"
#include "db/database.h"
#include "db/file_lookup.h"
#include "export/lap_file.h"
#include "race/schema.h"
#include "report/report.h"

namespace korax::window {

namespace {

// The race program writes its file names in whatever case it likes.
QString inCurrentFolder(const QString& fileName) {
    return db::findFileIgnoringCase(fileName);
}

void refreshOrOpen(db::DataSource& source) {
    // A data source without a record source only holds the database.
    if (source.recordSource().table.isEmpty()) {
        source.database();
        return;
    }
    // Read as the window reads: a record source left by the last fill (a race's laps) takes
    // in that race's pages, not the whole lap table.
    const db::ReadScope scope(source.database());
    source.refresh();
}

} // namespace

CoreServices::CoreServices() {
    file_.dataKorax.setRecordSource(QStringLiteral("Ergebnis"));
}

void CoreServices::setDatabaseName(const QString& fileName) {
    file_.setDatabaseName(inCurrentFolder(fileName));
}

void CoreServices::probeDatabase(const QString& fileName) {
    db::Database probe(inCurrentFolder(fileName));
}

void CoreServices::refreshDataKorax() {
    refreshOrOpen(file_.dataKorax);
}

void CoreServices::refreshDataKorax1() {
    refreshOrOpen(file_.dataKorax1);
}

void CoreServices::closeDataSources() {
    file_.close();
}

int CoreServices::detectKoraxVers() {
    return file_.detectKoraxVers();
}

void CoreServices::rennenFuellen(browser::RaceList& lbRennen) {
    browser::RennenFuellen(lbRennen, file_.dataKorax);
}

void CoreServices::felderFuellen(browser::RaceDetail& view, const browser::DetailInputs& inputs) {
    browser::lbRennen_FelderFuellen(view, inputs, file_);
}

ReportOutcome CoreServices::writeReport(const CommandInputs& in) {
    const report::ReportResult result = report::writeReport(report::reportInputs(in), file_);
    return {result.ausgabePfad, result.filePath};
}

QString CoreServices::writeLapFile(const CommandInputs& in) {
    return exporter::writeLapFile(exporter::lapFileInputs(in), file_);
}

} // namespace korax::window
