/*
 * Makes the lap rules from the texts of the two settings: a minimum lap time that does not parse
 * as a number throws an error quoting it, while the threshold's text is not checked here.
 */
#include "stats/lap_rules.h"

#include "base/db_error.h"
#include "base/message_text.h"
#include "base/number_text.h"
#include "session/parameters.h"

namespace korax::stats {

LapRules LapRules::fromTexts(QStringView txtMinZeit, QStringView txtAnomalie) {
    const std::optional<double> minZeit = base::parseNumber(txtMinZeit);
    if (!minZeit)
        throw base::DbError(
            QStringLiteral("Die minimale Rundenzeit „%1“ ist keine Zahl.").arg(base::forMessage(txtMinZeit)));
    return LapRules{*minZeit, base::leadingNumber(txtAnomalie)};
}

LapRules LapRules::of(const session::Parameters& parameters) {
    return fromTexts(parameters.minZeit, parameters.anomalie);
}

} // namespace korax::stats
