#include "web/site_data.h"

#include "db/data_source.h"
#include "db/database.h"
#include "race/race_file.h"
#include "race/race_lanes.h"
#include "race/schema.h"
#include "text/number_format.h"

namespace korax::web {

QVector<qint32> raceIds(const QVector<browser::RaceRow>& races) {
    QVector<qint32> ids;
    ids.reserve(races.size());
    for (const browser::RaceRow& r : races)
        ids.push_back(r.id);
    return ids;
}

ArchiveData collectArchive(db::DataSource& dataKorax) {
    const db::ReadScope scope(dataKorax.database());
    ArchiveData a;
    browser::RaceList list;
    browser::RennenFuellen(list, dataKorax, &a.races);
    a.summaries = browser::raceSummaries(dataKorax);
    a.states = race::raceStates(dataKorax, race::detectKoraxVers(dataKorax.database()), raceIds(a.races));
    return a;
}

session::CommandInputs commandInputs(qint32 id, const session::Parameters& parameters, race::RaceFile& file) {
    session::CommandInputs c{parameters, id, {}, text::systemDecimalSeparator()};
    browser::RaceDetail d;
    browser::fillRaceFields(d, browser::detailInputs(parameters, id, c.decimalSeparator), file.dataKorax);
    c.race = d;
    return c;
}

namespace {

std::optional<browser::RaceRow> findRace(qint32 id, db::DataSource& dataKorax, QVector<qint32>* ids) {
    browser::RaceList list;
    QVector<browser::RaceRow> rows;
    browser::RennenFuellen(list, dataKorax, &rows);
    if (ids)
        *ids = raceIds(rows);
    for (const browser::RaceRow& r : rows)
        if (r.id == id)
            return r;
    return std::nullopt;
}

} // namespace

std::optional<browser::RaceRow> findRace(qint32 id, db::DataSource& dataKorax) {
    return findRace(id, dataKorax, nullptr);
}

std::optional<RaceData> collectRace(qint32 id, const session::Parameters& parameters, race::RaceFile& file) {
    db::DataSource& dataKorax = file.dataKorax;
    const db::ReadScope scope(file.database());
    QVector<qint32> ids;
    std::optional<browser::RaceRow> row = findRace(id, dataKorax, &ids);
    if (!row)
        return std::nullopt;
    RaceData d;
    d.race = *row;
    d.state = race::raceState(race::raceFactsOf(dataKorax, file.koraxVers, id, ids.back() == id));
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
    // The lanes this race used, not the stored count of the window and the report: a 6-lane
    // race lists six lanes however many are stored.
    browser::DetailInputs lanes = in;
    lanes.txtSpuren = QString::number(race::highestLaneDriven(dataKorax, file.koraxVers, id));
    d.fastestLaps = browser::fastestLaps(lanes, file);
    d.stints = race::stintRows(file, race::keyValue(file.koraxVers, id), parameters.anomalie);
    return d;
}

} // namespace korax::web
