#pragma once

#include "base/value.h"

#include <QString>

namespace korax::race {

// The fields of a race as its detail view sets them, which the report and the lap file take
// over: the captions of the labels Strecke, Typ, Zeit, Modus and RStart (the design captions
// until a race sets them), and the variables RennName, DatumZeit and RennID. A field that the
// race row has no value for keeps what it held before.
struct RaceFields {
    QString strecke = QStringLiteral("Strecke");
    QString typ = QStringLiteral("Typ");
    QString zeit = QStringLiteral("Zeit");
    QString modus = QStringLiteral("Modus");
    QString rStart = QStringLiteral("Rennstart"); // "YYYY.MM.DD hh:mm..."

    QString rennName;
    QString datumZeit;
    base::Value rennID;
};

} // namespace korax::race
