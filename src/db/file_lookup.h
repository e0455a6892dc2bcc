#pragma once

#include <QString>

namespace korax::db {

// The path of an existing file whose name matches path without regard to case, folder by
// folder: the race program writes "TrakonDatV1.mdb" and "trakondatv1.LDB" as it likes, and
// file systems outside Windows tell them apart. An exact match wins; among several matches
// the first in name order. When nothing matches, path comes back unchanged.
QString findFileIgnoringCase(const QString& path);

} // namespace korax::db
