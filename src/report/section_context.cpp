/*
 * Turns the race ID and other numbers into key values fitting the file's schema version.
 */
#include "race/schema.h"
#include "report/sections.h"

namespace korax::report {

base::Value SectionContext::raceKey() const {
    return race::keyValue(koraxVers, raceId);
}

base::Value SectionContext::keyOf(qint32 number) const {
    return race::keyValue(koraxVers, number);
}

} // namespace korax::report
