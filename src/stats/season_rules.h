#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

namespace korax::stats {

// How a season's standings are scored.
struct SeasonRules {
    // The race types (RennTyp) whose races count, compared as the engine compares texts.
    QStringList countedTypes{QStringLiteral("Rennen")};
    // Points by final place: the first entry for the winner. Places beyond the table score 0.
    QVector<int> points{10, 8, 6, 5, 4, 3, 2, 1};
    // The worst results of each driver that do not count.
    int drop = 0;

    // "25,18,15": whole numbers of 0 or more, separated by commas, blanks around them allowed.
    // Throws db::DbError with a German message for anything else.
    static QVector<int> parsePoints(QStringView text);
    // "Rennen,Pokal": the names separated by commas, blanks around them dropped. Throws
    // db::DbError when no name is left.
    static QStringList parseTypes(QStringView text);
    // A count of 0 or more. Throws db::DbError with a German message for anything else.
    static int parseDrop(QStringView text);
};

} // namespace korax::stats
