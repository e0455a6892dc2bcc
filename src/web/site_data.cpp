/*
 * Gathers what the pages show by running the browser's and the race module's own computations and
 * packing their results into plain structures. collectArchive() serves the list of races and
 * collectRace() a single race, which it first looks up through findRace(); commandInputs()
 * prepares the race fields for a report or lap file instead.
 */
#include "web/site_data.h"

#include "db/data_source.h"
#include "db/database.h"
#include "race/race_file.h"
#include "race/schema.h"
#include "text/number_format.h"

namespace korax::web {

ArchiveData collectArchive(db::DataSource& dataKorax) {
    // Held until the return, so that the rows and the summaries come from one state of the
    // database.
    const db::ReadScope scope(dataKorax.database());
    ArchiveData a;
    browser::RaceList list;
    browser::RennenFuellen(list, dataKorax, &a.races);
    a.summaries = browser::raceSummaries(dataKorax);
    return a;
}

session::CommandInputs commandInputs(qint32 id, const session::Parameters& parameters, race::RaceFile& file) {
    session::CommandInputs c{parameters, id, {}, text::systemDecimalSeparator()};
    browser::RaceDetail d;
    // Takes the separator already stored in c, so the race fields and the command's other numbers
    // are written alike.
    browser::fillRaceFields(d, browser::detailInputs(parameters, id, c.decimalSeparator), file.dataKorax);
    c.race = d;
    return c;
}

// Fills the whole race list and scans it for the id, so its cost grows with the archive.
std::optional<browser::RaceRow> findRace(qint32 id, db::DataSource& dataKorax) {
    browser::RaceList list;
    QVector<browser::RaceRow> rows;
    browser::RennenFuellen(list, dataKorax, &rows);
    for (const browser::RaceRow& r : rows)
        if (r.id == id)
            return r;
    return std::nullopt;
}

std::optional<RaceData> collectRace(qint32 id, const session::Parameters& parameters, race::RaceFile& file) {
    db::DataSource& dataKorax = file.dataKorax;
    const db::ReadScope scope(file.database());
    std::optional<browser::RaceRow> row = findRace(id, dataKorax);
    // An unknown id ends here, before the detail, result and stint lookups run.
    if (!row)
        return std::nullopt;
    RaceData d;
    d.race = *row;
    // Numbers with "." on a page.
    const browser::DetailInputs in = browser::detailInputs(parameters, id, QLatin1Char('.'));
    // A page has no design captions: a caption without value stays empty.
    d.header.strecke.clear();
    d.header.typ.clear();
    d.header.zeit.clear();
    d.header.modus.clear();
    d.header.rStart.clear();
    browser::fillRaceFields(d.header, in, dataKorax);
    d.results = browser::raceResults(in, file);
    d.fastestLaps = browser::fastestLaps(in, file);
    d.stints = race::stintRows(file, race::keyValue(file.koraxVers, id), parameters.anomalie);
    return d;
}

} // namespace korax::web
