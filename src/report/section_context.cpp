#include "race/schema.h"
#include "report/sections.h"

namespace korax::report {

base::Value SectionContext::raceKey() const {
    return race::keyValue(in.koraxVers, raceId);
}

base::Value SectionContext::keyOf(qint32 number) const {
    return race::keyValue(in.koraxVers, number);
}

} // namespace korax::report
