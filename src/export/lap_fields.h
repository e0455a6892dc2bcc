#pragma once

#include "base/value.h"

#include <QString>
#include <QStringView>

namespace korax::exporter {

// The driver as the lap file writes it: the German umlauts and ß spelt out (case-sensitive, so
// "Ä" gives "Ae" and "ä" gives "ae"), then the first character in upper case. Only these seven
// letters are spelt out; any other character of the name stays as it is.
QString lapFileDriver(QStringView fahrer);

// The car: "-" stands for a car that was never entered (Null, empty, or exactly one blank); any
// other text, two blanks included, is kept.
QString lapFileCar(const base::Value& auto_);

// "DD.MM.YYYY " cut from the RStart caption "YYYY.MM.DD hh:mm"; a shorter caption gives
// shorter parts, never an error.
QString lapFileDate(QStringView rStart);

// Field 7: the date, the start hour with its colon, the run (already in its two-digit pattern),
// ":01": every run gets a stamp of its own within the start hour.
QString lapFileRunStamp(QStringView rStart, QStringView run);

} // namespace korax::exporter
