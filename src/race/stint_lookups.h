#pragma once

#include "base/value.h"

#include <QString>
#include <QStringView>

namespace korax::db {
class DataSource;
}

namespace korax::race {

// The four values that identify a stint, each as the row at hand gave it (text under schema
// version 1, numbers under version 2), so that a lookup binds them unchanged in either version.
struct StintKey {
    base::Value rennenId;
    base::Value laufNr;
    base::Value spurNr;
    base::Value durchgang;
};

// The driver of the stint, from fahrerlaufergtab. Empty when no stint row matches or its
// driver is Null; with several matching rows, the first stored. Leaves dataKorax1 on its own
// result (its record source is replaced).
QString GetFahrer(db::DataSource& dataKorax1, const StintKey& key);

// The number of the stint's anomalous laps: laps of zeittab with a lap number, slower than
// the threshold (strictly), and no chaos lap. The threshold is the text of the anomaly field,
// read afresh on every call as a number with "." as the decimal point (its leading number).
// Leaves dataKorax1 on its own result.
qint64 GetAnomalie(db::DataSource& dataKorax1, const StintKey& key, QStringView anomalieText);

} // namespace korax::race
