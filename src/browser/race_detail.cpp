/*
 * Fills the detail view of one race: its fields, its result lists and the fastest laps of each
 * lane. lbRennen_FelderFuellen runs the three parts in turn; raceResults and fastestLaps return
 * raw values, and the fill functions turn them into list texts. All three parts share the data
 * source dataKorax, and each sets its own query on it, so one must have read its rows to the end
 * before the next begins. Driver lookups go through dataKorax1 instead.
 */
#include "browser/race_detail.h"

#include "db/data_source.h"
#include "db/database.h"
#include "race/lane_count.h"
#include "race/race_file.h"
#include "race/schema.h"
#include "race/stint_lookups.h"
#include "text/number_format.h"

namespace korax::browser {

namespace {

const QString kDash = QStringLiteral("- ");
const QString kLaneHeader = QStringLiteral("Lauf Spur Runde Zeit    Fahrer");

constexpr text::NumberPattern kLaps("#.##");
constexpr text::NumberPattern kTime("#.###");
constexpr text::NumberPattern kTwoDigits("0#");
constexpr text::NumberPattern kThreeDigits("00#");
constexpr text::NumberPattern kLapTime("0#.#00");

// Binds the decimal separator once, so that the fill functions pass only a value and, where one
// applies, a pattern.
struct Formatter {
    QChar sep;
    QString operator()(const base::Value& v, const text::NumberPattern& pattern) const {
        return text::formatNumber(v, pattern, sep);
    }
    QString plain(const base::Value& v) const { return text::formatGeneral(v, sep); }
};

void fillRaceRow(RaceDetail& view, const Formatter& fmt, db::DataSource& dataKorax) {
    for (; !dataKorax.eof(); dataKorax.moveNext()) {
        for (const auto& [name, value] : dataKorax.fields()) {
            // A Null field is skipped before either list grows, so entry i of lbRennInfo[0] names
            // the value in entry i of lbRennInfo[1].
            if (value.isNull())
                continue;
            const QString text = fmt.plain(value);
            view.lbRennInfo[0].push_back(name);
            if (name == QLatin1String("Name"))
                view.rennName = text;
            view.lbRennInfo[1].push_back(kDash + text);
            // The names are compared exactly as the table spells them, and each step works on
            // what the label holds at that moment: the result follows the column order.
            if (name == QLatin1String("BahnName")) {
                view.strecke = text;
            } else if (name == QLatin1String("RennTyp")) {
                view.typ = text;
            } else if (name == QLatin1String("VorgabeDauer")) {
                view.zeit = text;
            } else if (name == QLatin1String("Vorgabe")) {
                // Appends to what VorgabeDauer left: "10" followed by "Runden" gives "10 Runden".
                // Were Vorgabe the earlier column, the assignment for VorgabeDauer would replace
                // it.
                view.zeit = view.zeit + QLatin1Char(' ') + text;
            } else if (name == QLatin1String("RennModus")) {
                view.modus = text;
            } else if (name == QLatin1String("ID")) {
                view.rennID = value;
            } else if (name == QLatin1String("Datum")) {
                view.datumZeit = text;
                // Picks year, month and day by position from a text of the form dd.mm.yyyy, so
                // "24.12.2023" becomes "2023.12.24 ". The closing blank separates the time that
                // Uhrzeit appends.
                view.rStart = text.mid(6, 4) + QLatin1Char('.') + text.mid(3, 2) + QLatin1Char('.') +
                              text.mid(0, 2) + QLatin1Char(' ');
            } else if (name == QLatin1String("Uhrzeit")) {
                view.datumZeit = view.datumZeit + QLatin1Char(' ') + text;
                // With the date above and "18:30" this gives "2023.12.24 18:30". It relies on
                // Datum coming first, because that branch assigns rStart anew.
                view.rStart += text;
            }
        }
    }
}

void fillResults(RaceDetail& view, const Formatter& fmt, const QVector<ResultRow>& rows) {
    auto& l = view.lbErgebnis;
    // Each row adds one entry to all eleven lists, Null values included, so one index selects the
    // same result row in each of them. Skipping an entry in one list would shift it against the
    // others.
    for (const ResultRow& r : rows) {
        l[0].push_back(fmt.plain(r.endplazierung));
        l[1].push_back(kDash + fmt.plain(r.fahrer));
        l[2].push_back(kDash + fmt.plain(r.autoName));
        l[3].push_back(kDash + fmt(r.endrunden, kLaps));
        l[4].push_back(kDash + fmt(r.endzeit, kTime));
        l[5].push_back(kDash + fmt(r.rueckRndErster, kLaps));
        l[6].push_back(kDash + fmt(r.rueckRndNaechster, kLaps));
        // From here on the texts carry no "- " in front; the id in particular stays the bare
        // value.
        l[7].push_back(fmt(r.qualizeit, kTime));
        l[8].push_back(fmt.plain(r.id));
        l[9].push_back(fmt.plain(r.qualiplazierung));
        l[10].push_back(fmt.plain(r.qualirunden));
    }
}

void fillFastestLaps(RaceDetail& view, const Formatter& fmt, const QVector<LaneFastLaps>& lanes) {
    for (const LaneFastLaps& lane : lanes) {
        // The header is written for a lane without laps too, so the number of headers equals the
        // number of lanes.
        view.list2.push_back(kLaneHeader);
        for (const FastLap& lap : lane.laps) {
            // The columns follow kLaneHeader: heat, lane, lap, time, driver. The gaps between them
            // are fixed blanks, so a change to the header text or to a pattern's width shifts the
            // alignment.
            QString line;
            line.reserve(48 + lap.fahrer.size());
            line += fmt(lap.laufNr, kTwoDigits);
            line += QLatin1String("   ");
            line += fmt(lap.spurNr, kTwoDigits);
            line += QLatin1String("   ");
            line += fmt(lap.runde, kThreeDigits);
            line += QLatin1String("   ");
            line += fmt(lap.rundenZeit, kLapTime);
            line += QLatin1String("  ");
            line += lap.fahrer;
            view.list2.push_back(line);
        }
    }
}

} // namespace

// Gathers what a fill needs into one small value, so that the functions below depend on neither
// the session parameters nor the window.
DetailInputs detailInputs(const session::Parameters& p, qint32 raceId, QChar decimalSeparator) {
    DetailInputs in;
    in.raceId = raceId;
    in.txtSpuren = p.spuren;
    in.decimalSeparator = decimalSeparator;
    return in;
}

void lbRennen_FelderFuellen(RaceDetail& view, const DetailInputs& in, race::RaceFile& file) {
    // One state of the file for the whole fill, read once however many lookups it makes.
    const db::ReadScope scope(file.database());
    // Only the lists filled directly from here are cleared; fillRaceFields clears lbRennInfo
    // itself, as it can also be called alone. Without this, a second fill would append to the
    // first.
    for (auto& list : view.lbErgebnis)
        list.clear();
    view.list2.clear();
    fillRaceFields(view, in, file.dataKorax);
    const Formatter fmt{in.decimalSeparator};
    // raceResults has copied its rows out by the time it returns, so fastestLaps may then set a
    // new query on the same data source.
    fillResults(view, fmt, raceResults(in, file));
    fillFastestLaps(view, fmt, fastestLaps(in, file));
}

QVector<ResultRow> raceResults(const DetailInputs& in, race::RaceFile& file) {
    using namespace race::schema;
    db::DataSource& dataKorax = file.dataKorax;
    // The race key is built for the file's schema version, unlike the lookup in fillRaceFields,
    // which uses the plain number. The rows come in order of final position, and the result lists
    // keep that order.
    dataKorax.setRecordSource(db::Query::from(ergebnis::table)
                                  .where(ergebnis::rennenId, race::keyValue(file.koraxVers, in.raceId))
                                  .orderedBy(QStringList{ergebnis::endplazierung}));
    dataKorax.refresh();
    QVector<ResultRow> rows;
    // The values are matched to ResultRow's members by position. qualirunden stands before
    // qualiplazierung here, while fillResults puts them into lists 10 and 9, so the two orders
    // must not be mixed up.
    for (; !dataKorax.eof(); dataKorax.moveNext())
        rows.push_back(ResultRow{dataKorax.field(ergebnis::id), dataKorax.field(ergebnis::endplazierung),
                                 dataKorax.field(ergebnis::fahrer), dataKorax.field(ergebnis::autoName),
                                 dataKorax.field(ergebnis::endrunden), dataKorax.field(ergebnis::endzeit),
                                 dataKorax.field(ergebnis::rueckRndErster),
                                 dataKorax.field(ergebnis::rueckRndNaechster),
                                 dataKorax.field(ergebnis::qualizeit), dataKorax.field(ergebnis::qualirunden),
                                 dataKorax.field(ergebnis::qualiplazierung)});
    return rows;
}

QVector<LaneFastLaps> fastestLaps(const DetailInputs& in, race::RaceFile& file) {
    using namespace race::schema;
    db::DataSource& dataKorax = file.dataKorax;
    // The lane count comes from the lane text of the inputs, not from the laps recorded. A count
    // of 0 leaves the loop unentered and the result empty.
    const int lanes = race::walkableLanes(race::laneCountRounded(in.txtSpuren), in.txtSpuren);
    QVector<LaneFastLaps> out;
    out.reserve(lanes);
    for (int n = 1; n <= lanes; ++n) {
        // One query per lane, giving its ten shortest laps. Ascending order would put times of 0
        // at the front, so only times above 0 are taken.
        dataKorax.setRecordSource(db::Query::from(zeittab::table)
                                      .where(zeittab::rennenId, race::keyValue(file.koraxVers, in.raceId))
                                      .where(zeittab::spurNr, race::keyValue(file.koraxVers, n))
                                      .whereGreater(zeittab::rundenZeit, base::Value::int32(0))
                                      .orderedBy(QStringList{zeittab::rundenZeit})
                                      .first(10));
        dataKorax.refresh();
        LaneFastLaps lane{n, {}};
        for (; !dataKorax.eof(); dataKorax.moveNext()) {
            // These four fields identify the stint whose driver is looked up; three of them are
            // reused for the lap itself.
            const race::StintKey key{dataKorax.field(zeittab::rennenId), dataKorax.field(zeittab::laufNr),
                                     dataKorax.field(zeittab::spurNr), dataKorax.field(zeittab::durchgang)};
            FastLap lap{key.durchgang,
                        key.laufNr,
                        key.spurNr,
                        dataKorax.field(zeittab::runde),
                        dataKorax.field(zeittab::rundenZeit),
                        QString()};
            // The lookup gets the second data source because dataKorax is still in the middle of
            // this loop; a new query on it would lose the remaining laps.
            lap.fahrer = race::GetFahrer(file.dataKorax1, key);
            lane.laps.push_back(std::move(lap));
        }
        // A lane without laps is added as well, with an empty list.
        out.push_back(std::move(lane));
    }
    return out;
}

void fillRaceFields(RaceDetail& view, const DetailInputs& in, db::DataSource& dataKorax) {
    using namespace race::schema;
    // Cleared before the query, so an id that finds no row leaves both lists empty instead of
    // showing the previous race.
    for (auto& list : view.lbRennInfo)
        list.clear();
    const Formatter fmt{in.decimalSeparator};
    // The race row is looked up by its id as a number under both schema versions.
    dataKorax.setRecordSource(
        db::Query::from(rennen::table).where(rennen::id, base::Value::int32(in.raceId)));
    dataKorax.refresh();
    fillRaceRow(view, fmt, dataKorax);
}

} // namespace korax::browser
