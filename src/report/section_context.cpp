#include "race/schema.h"
#include "report/sections.h"

namespace korax::report {

db::Value SectionContext::raceKey() const {
    return db::keyValue(koraxVers, raceId);
}

db::Value SectionContext::keyOf(qint32 number) const {
    return db::keyValue(koraxVers, number);
}

} // namespace korax::report
