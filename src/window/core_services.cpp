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
    dataKorax_.setRecordSource(QStringLiteral("Ergebnis"));
}

void CoreServices::setDatabaseName(const QString& fileName) {
    const QString path = inCurrentFolder(fileName);
    dataKorax_.setDatabaseName(path);
    dataKorax1_.setDatabaseName(path);
}

void CoreServices::probeDatabase(const QString& fileName) {
    db::Database probe(inCurrentFolder(fileName));
}

void CoreServices::refreshDataKorax() {
    refreshOrOpen(dataKorax_);
}

void CoreServices::refreshDataKorax1() {
    refreshOrOpen(dataKorax1_);
}

void CoreServices::closeDataSources() {
    dataKorax_.close();
    dataKorax1_.close();
}

int CoreServices::detectKoraxVers() {
    return race::detectKoraxVers(dataKorax_.database());
}

void CoreServices::rennenFuellen(browser::RaceList& lbRennen) {
    browser::RennenFuellen(lbRennen, dataKorax_);
}

void CoreServices::felderFuellen(browser::RaceDetail& view, const browser::DetailInputs& inputs) {
    browser::lbRennen_FelderFuellen(view, inputs, dataKorax_, dataKorax1_);
}

ReportOutcome CoreServices::writeReport(const CommandInputs& in) {
    const report::ReportResult result =
        report::writeReport(frontend::reportInputs(in), dataKorax_, dataKorax1_);
    return {result.ausgabePfad, result.filePath};
}

QString CoreServices::writeLapFile(const CommandInputs& in) {
    return exporter::writeLapFile(frontend::lapFileInputs(in), dataKorax_, dataKorax1_);
}

} // namespace korax::window
