#pragma once

#include <QByteArray>
#include <QStringView>

namespace korax::base {

// Text order as the race database's engine sorts: case is ignored, accented letters sort
// beside their base letter (ä beside a), ß as ss; where two texts differ only in such marks
// ("Apfel", "Äpfel"; "Strasse", "Straße") the plain one comes first. The rules are fixed (German, not the
// user's locale), so a report sorts the same on every machine.

// <0, 0, >0 as a sorts before, with or after b.
int collate(QStringView a, QStringView b);

// A byte string whose plain byte order is the collation order of the text; for sorting many
// rows without running the collation on every comparison.
QByteArray collationKey(QStringView text);

} // namespace korax::base
