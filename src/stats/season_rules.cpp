/*
 * Reads the season settings from text and throws an error quoting the whole text when one is not
 * usable. Points and dropped results share one strict reader of digits, while race types accept
 * any text that is not blank.
 */
#include "stats/season_rules.h"

#include "base/db_error.h"
#include "base/message_text.h"

#include <optional>

namespace korax::stats {

namespace {

// A whole number of 0 or more that fits the points' arithmetic, digits only.
std::optional<int> count(QStringView text) {
    const QStringView t = text.trimmed();
    // Six digits reach 999999 at most, so the sum below cannot overflow an int. The limit counts
    // leading zeros too.
    if (t.isEmpty() || t.size() > 6)
        return std::nullopt;
    int n = 0;
    for (const QChar c : t) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

} // namespace

QVector<int> SeasonRules::parsePoints(QStringView text) {
    QVector<int> points;
    for (const QStringView part : text.split(u',')) {
        // An empty part fails the whole list: "10, 8" gives 10 and 8, but "10,,8" throws.
        const std::optional<int> n = count(part);
        if (!n)
            throw base::DbError(
                QStringLiteral("Die Punkte „%1“ sind keine durch Kommas getrennten ganzen Zahlen.")
                    .arg(base::forMessage(text)));
        points.push_back(*n);
    }
    return points;
}

QStringList SeasonRules::parseTypes(QStringView text) {
    QStringList types;
    // Empty parts are skipped here, so "Rennen,,Pokal" gives two names.
    for (const QStringView part : text.split(u','))
        if (!part.trimmed().isEmpty())
            types.push_back(part.trimmed().toString());
    if (types.isEmpty())
        throw base::DbError(
            QStringLiteral("Die Renntypen „%1“ nennen keinen Typ.").arg(base::forMessage(text)));
    return types;
}

int SeasonRules::parseDrop(QStringView text) {
    const std::optional<int> n = count(text);
    if (!n)
        throw base::DbError(QStringLiteral("Die Zahl der Streichergebnisse „%1“ ist keine ganze Zahl ab 0.")
                                .arg(base::forMessage(text)));
    return *n;
}

} // namespace korax::stats
