#include "web/site_data.h"

#include "db/data_source.h"
#include "db/database.h"
#include "race/schema.h"
#include "text/number_format.h"

namespace korax::web {

ArchiveData collectArchive(db::DataSource& dataKorax) {
    const db::ReadScope scope(dataKorax.database());
    ArchiveData a;
    browser::RaceList list;
    browser::RennenFuellen(list, dataKorax, &a.races);
    a.summaries = browser::raceSummaries(dataKorax);
    return a;
}

browser::RaceDetail reportFields(qint32 id, const session::Parameters& parameters, db::DataSource& dataKorax,
                                 int koraxVers) {
    browser::RaceDetail d;
    browser::DetailInputs in;
    in.raceId = id;
    in.koraxVers = koraxVers;
    in.txtSpuren = parameters.spuren;
    in.decimalSeparator = text::systemDecimalSeparator();
    browser::fillRaceFields(d, in, dataKorax);
    return d;
}

std::optional<browser::RaceRow> findRace(qint32 id, db::DataSource& dataKorax) {
    browser::RaceList list;
    QVector<browser::RaceRow> rows;
    browser::RennenFuellen(list, dataKorax, &rows);
    for (const browser::RaceRow& r : rows)
        if (r.id == id)
            return r;
    return std::nullopt;
}

std::optional<RaceData> collectRace(qint32 id, const session::Parameters& parameters,
                                    db::DataSource& dataKorax, db::DataSource& dataKorax1, int koraxVers) {
    const db::ReadScope scope(dataKorax.database());
    std::optional<browser::RaceRow> row = findRace(id, dataKorax);
    if (!row)
        return std::nullopt;
    RaceData d;
    d.race = *row;
    browser::DetailInputs in;
    in.raceId = id;
    in.koraxVers = koraxVers;
    in.txtSpuren = parameters.spuren;
    // A page has no design captions: a caption without value stays empty.
    d.header.strecke.clear();
    d.header.typ.clear();
    d.header.zeit.clear();
    d.header.modus.clear();
    d.header.rStart.clear();
    browser::fillRaceFields(d.header, in, dataKorax);
    d.results = browser::raceResults(in, dataKorax);
    d.fastestLaps = browser::fastestLaps(in, dataKorax, dataKorax1);
    d.stints = report::stintRows(dataKorax, dataKorax1, race::keyValue(koraxVers, id), parameters.anomalie);
    return d;
}

} // namespace korax::web
