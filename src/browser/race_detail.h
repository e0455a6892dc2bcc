#pragma once

#include "base/value.h"
#include "race/race_fields.h"
#include "session/parameters.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace korax::db {
class DataSource;
}

namespace korax::race {
struct RaceFile;
}

namespace korax::browser {

// What lbRennen_FelderFuellen shows for the selected race. One object lives as long as the
// window: the labels and variables keep what an earlier race set where the new race row has
// no value, exactly as the window's labels do. Its race fields are what the report and the
// lap file take over.
struct RaceDetail : race::RaceFields {
    // lbRennInfo(0) and lbRennInfo(1): column names and "- " + value.
    std::array<QStringList, 2> lbRennInfo;
    // lbErgebnis(0) ... lbErgebnis(10), one row per result, same index in every list.
    std::array<QStringList, 11> lbErgebnis;
    // List2: the ten fastest laps of every lane.
    QStringList list2;
};

struct DetailInputs {
    qint32 raceId = 0; // item data of the selected entry of lbRennen
    QString txtSpuren; // lane count text
    QChar decimalSeparator = QLatin1Char('.');
};

// The inputs of the detail view of the race from the parameters: its lane count.
DetailInputs detailInputs(const session::Parameters& p, qint32 raceId, QChar decimalSeparator);

// One result row of the race, the values as stored: the rows of the result lists.
struct ResultRow {
    base::Value id;
    base::Value endplazierung;
    base::Value fahrer;
    base::Value autoName;
    base::Value endrunden;
    base::Value endzeit;
    base::Value rueckRndErster;
    base::Value rueckRndNaechster;
    base::Value qualizeit;
    base::Value qualirunden;
    base::Value qualiplazierung;
};

// One of the fastest laps of a lane, the values as stored, with the driver of its stint.
struct FastLap {
    base::Value durchgang;
    base::Value laufNr;
    base::Value spurNr;
    base::Value runde;
    base::Value rundenZeit;
    QString fahrer;
};

struct LaneFastLaps {
    int lane = 0;
    QVector<FastLap> laps; // the ten fastest, with those tying with the tenth
};

// The result rows of the race in the order of the result lists: by endplazierung, Null first,
// ties in stored order.
QVector<ResultRow> raceResults(const DetailInputs& in, race::RaceFile& file);

// The ten fastest laps (time above 0) of each lane 1 ... the lane count of txtSpuren, as List2
// shows them; the drivers through GetFahrer on dataKorax1.
QVector<LaneFastLaps> fastestLaps(const DetailInputs& in, race::RaceFile& file);

// lbRennen_FelderFuellen: empties the lists and fills the view for the race; lap lookups go
// through dataKorax1 (GetFahrer), everything else through dataKorax.
void lbRennen_FelderFuellen(RaceDetail& view, const DetailInputs& in, race::RaceFile& file);

// The race row's part of that fill alone: lbRennInfo and the labels and variables that the
// report and the lap file take from the view; the results and the fastest laps stay as they
// were. For a command that writes a file and shows nothing.
void fillRaceFields(RaceDetail& view, const DetailInputs& in, db::DataSource& dataKorax);

} // namespace korax::browser
