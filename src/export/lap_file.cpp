#include "export/lap_file.h"

#include "base/db_error.h"
#include "base/number_text.h"
#include "db/data_source.h"
#include "db/database.h"
#include "db/query.h"
#include "db/result_columns.h"
#include "export/lap_clock.h"
#include "export/lap_fields.h"
#include "export/lap_line.h"
#include "race/race_file.h"
#include "race/schema.h"
#include "text/line_file.h"
#include "text/number_format.h"

#include <QDir>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace korax::exporter {
namespace {

namespace stints = race::schema::fahrerlaufergtab;
namespace laps = race::schema::zeittab;

enum Field { Fahrer, Auto, Strecke, Runde, Uhr, Zeit, RennZeit, Gesamt, RennInfo, Bahn, RennName, RennArt };

QString header() {
    static const char* const names[] = {"Fahrer",   "Auto",   "Strecke",  "Runde", "Uhr",      "Zeit",
                                        "RennZeit", "Gesamt", "RennInfo", "Bahn",  "RennName", "RennArt"};
    QStringList l;
    for (const char* n : names)
        l << QLatin1String(n);
    return l.join(QLatin1Char('\t'));
}

QString twoDigits(qint64 n, QChar sep) {
    static constexpr text::NumberPattern kPattern("0#");
    return text::formatNumber(base::Value::real(double(n)), kPattern, sep);
}

// Keys are whole numbers; a fraction is rounded as a number bound to a whole-number parameter is.
qint64 wholeNumber(double v) {
    if (!(v > -1e15 && v < 1e15))
        return 0;
    return qint64(std::llround(v));
}

// A value "as text": a text unchanged, anything else in its general form, Null as the empty text.
QString textOf(const base::Value& v, QChar sep) {
    return v.isText() ? v.textValue() : text::formatGeneral(v, sep);
}
} // namespace

LapFileInputs lapFileInputs(const session::CommandInputs& c) {
    LapFileInputs in;
    in.ausgabePfad = c.parameters.ordner;
    in.rStart = c.race.rStart;
    in.strecke = c.race.strecke;
    in.raceId = c.raceId;
    in.decimalSeparator = c.decimalSeparator;
    return in;
}

QString lapFilePath(const QString& ausgabePfad) {
    return text::completeOutputFolder(ausgabePfad) + QStringLiteral("Korax2Web.srt");
}

namespace {

void requireRace(const LapFileInputs& in) {
    if (!in.raceId)
        throw base::DbError(QStringLiteral("Kein Rennen ausgewählt."));
}

void writeLaps(const LapFileInputs& in, text::LineFile& file, race::RaceFile& raceFile) {
    // One state of the file for the whole export: each table is read once, however many stints
    // the race has, and laps written meanwhile by the race program wait for the next export.
    const db::ReadScope scope(raceFile.database());
    db::DataSource& dataKorax = raceFile.dataKorax;
    db::DataSource& dataKorax1 = raceFile.dataKorax1;
    const QChar sep = in.decimalSeparator;
    const int vers = raceFile.koraxVers;
    const base::Value raceKey = race::keyValue(vers, *in.raceId);
    const QString date = lapFileDate(in.rStart);
    file.writeLine(header());

    dataKorax.setRecordSource(db::Query::from(stints::table)
                                  .where(stints::rennenId, raceKey)
                                  .orderedBy({stints::durchgang, stints::laufNr, stints::spurNr}));
    dataKorax.refresh();

    LapClock clock;
    LapLine line(sep, date);
    QStringList f(RennArt + 1);
    f[Strecke] = in.strecke;
    f[RennInfo] = QStringLiteral("-");
    f[RennName] = in.strecke;
    f[RennArt] = QStringLiteral("Rennen");
    for (; !dataKorax.eof(); dataKorax.moveNext()) {
        f[Fahrer] = lapFileDriver(textOf(dataKorax.field(stints::fahrer), sep));
        f[Auto] = lapFileCar(dataKorax.field(stints::autoName));

        const base::Value laufNr = dataKorax.field(stints::laufNr);
        const qint64 run = wholeNumber(race::keyNumber(laufNr));
        // Read with "." whatever the user's separator, as a typed number is read.
        const qint64 lane =
            wholeNumber(base::leadingNumber(textOf(dataKorax.field(stints::spurNr), QLatin1Char('.'))));
        // The heat is bound as the row gave it: text under version 1, a number under version 2. A
        // Null heat counts as the empty text, which matches no lap, so the file goes on past it.
        base::Value heat = dataKorax.field(stints::durchgang);
        if (heat.isNull() || (vers == 1 && !heat.isText()))
            heat = base::Value::text(textOf(heat, sep));

        dataKorax1.setRecordSource(db::Query::from(laps::table)
                                       .where(laps::rennenId, raceKey)
                                       .where(laps::laufNr, race::keyValue(vers, run))
                                       .where(laps::durchgang, heat)
                                       .where(laps::spurNr, race::keyValue(vers, lane))
                                       .orderedBy({laps::laufNr, laps::runde}));
        dataKorax1.refresh();

        f[RennZeit] = lapFileRunStamp(in.rStart, twoDigits(run, sep));
        // Each lap's line is f joined by tabs: the stint's fields once, the lap's in place.
        const QChar tab = QLatin1Char('\t');
        line.setStint(f[Fahrer] + tab + f[Auto] + tab + f[Strecke] + tab, tab + f[RennZeit] + tab,
                      tab + f[RennInfo] + tab, tab + f[RennName] + tab + f[RennArt]);
        // The total is the stint's own: it starts again with every stint, unlike the clock.
        double total = 0;
        enum { Runde, RundenZeit, SpurNr };
        const db::ResultColumns columns(dataKorax1, {laps::runde, laps::rundenZeit, laps::spurNr});
        for (; !dataKorax1.eof(); dataKorax1.moveNext()) {
            const base::Value lapTime = columns.value(RundenZeit);
            total += lapTime.toDouble(); // a Null lap time adds nothing and writes nothing
            const base::Value runde = columns.value(Runde);
            line.write(file, runde, clock, lapTime, total, columns.value(SpurNr));
            clock.advance();
        }
    }
    file.commit();
}

} // namespace

QString writeLapFile(const LapFileInputs& in, race::RaceFile& raceFile) {
    requireRace(in);
    text::LineFile file(lapFilePath(in.ausgabePfad), text::Unmappable::QuestionMark);
    writeLaps(in, file, raceFile);
    return lapFilePath(in.ausgabePfad);
}

QByteArray renderLapFile(const LapFileInputs& in, race::RaceFile& raceFile) {
    requireRace(in);
    text::LineFile file(text::Unmappable::QuestionMark);
    writeLaps(in, file, raceFile);
    return file.bytes();
}

} // namespace korax::exporter
