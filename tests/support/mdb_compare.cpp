// Our reader against mdbtools: the comparison the differential tests share.

#include "support/mdb_compare.h"

#include "db/database.h"
#include "support/corpus.h"
#include "support/csv_reader.h"
#include "support/mdb_tools.h"
#include "text/csv_format.h"
#include "text/ole_date.h"

#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace korax::base;
using namespace korax::db;
using namespace korax::text;

namespace korax::test {
namespace {

double parseDouble(const QString& s, bool* ok) {
    const QByteArray b = s.toLatin1();
    double v = 0;
    const auto r = std::from_chars(b.constData(), b.constData() + b.size(), v);
    *ok = r.ec == std::errc() && r.ptr == b.constData() + b.size();
    return v;
}

// A decimal text without trailing zeros in its fraction, for comparing exact numbers.
QString canonicalDecimal(QString s) {
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

// mdbtools' text: characters it cannot convert come out as "?" each (a UTF-16 pair as "??",
// the five code points Windows-1252 leaves unassigned on Jet 3 files as "?").
QString asMdbtoolsText(const QString& ours, bool jet3) {
    QString out = ours;
    for (QChar& c : out) {
        if (c.isSurrogate())
            c = QLatin1Char('?');
        const char16_t u = c.unicode();
        if (jet3 && (u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D))
            c = QLatin1Char('?');
    }
    return out;
}

// Whether our value and mdbtools' text denote the same; *skipped when mdbtools' form cannot
// be compared (dates outside the years 1900 to 9998, which mdbtools prints as nonsense).
bool sameValue(const Value& ours, const QString& theirs, bool jet3, bool* skipped, bool* normalised,
               QString* why) {
    *skipped = false;
    *normalised = false;
    bool ok = false;
    switch (ours.kind()) {
    case Value::Kind::Null:
        return theirs.isEmpty();
    case Value::Kind::Text: {
        // mdbtools prints an empty text like Null.
        const QString t = asMdbtoolsText(ours.textValue(), jet3);
        *normalised = t != ours.textValue();
        return t == theirs;
    }
    case Value::Kind::Bool:
    case Value::Kind::Byte:
    case Value::Kind::Int16:
    case Value::Kind::Int32:
    case Value::Kind::Int64:
        return csvField(ours) == theirs;
    case Value::Kind::Currency:
        return canonicalDecimal(currencyText(ours.integer())) == canonicalDecimal(theirs);
    case Value::Kind::Decimal:
        return canonicalDecimal(ours.textValue()) == canonicalDecimal(theirs);
    case Value::Kind::Single: {
        // mdbtools prints 8 significant digits: equal at single precision.
        const double t = parseDouble(theirs, &ok);
        const float o = float(ours.real());
        return ok && (float(t) == o || std::fabs(t - o) <= std::fabs(o) * 1.2e-7);
    }
    case Value::Kind::Double: {
        // 16 significant digits: one unit in the 16th digit.
        const double t = parseDouble(theirs, &ok);
        const double o = ours.real();
        return ok && (t == o || std::fabs(t - o) <= std::fabs(o) * 1e-15);
    }
    case Value::Kind::DateTime: {
        CivilDateTime c;
        if (!oleToCivil(ours.real(), c) || c.year < 1900 || c.year > 9998) {
            *skipped = true;
            return true;
        }
        return dateTimeText(ours.real()) == theirs;
    }
    case Value::Kind::Binary:
        return QString::fromLatin1(ours.bytes().toHex().toUpper()) == theirs;
    case Value::Kind::Guid:
        // With -b hex, mdbtools prints the hex digits of the GUID's text form, and that form
        // lacks the hyphen before the last group: compare the digits.
        return guidText(ours.bytes()).remove(QLatin1Char('-')) ==
               QString::fromLatin1(QByteArray::fromHex(theirs.toLatin1())).remove(QLatin1Char('-'));
    }
    *why = QStringLiteral("unknown kind");
    return false;
}

} // namespace

void compareWithMdbExport(Database& db, const QString& table, MdbCompareStats& stats, bool anyOrder) {
    SCOPED_TRACE((db.path() + QStringLiteral(" / ") + table).toStdString());
    const auto data = db.snapshot(table);
    const auto& columns = data->def().columns;
    const QByteArray csv = test::mdbTool(QStringLiteral("mdb-export"),
                                         {QStringLiteral("-D"), QStringLiteral("%Y-%m-%d %H:%M:%S"),
                                          QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"),
                                          QStringLiteral("-b"), QStringLiteral("hex"), db.path(), table});
    const QVector<QStringList> records = test::parseCsv(QString::fromUtf8(csv));
    ASSERT_FALSE(records.isEmpty());

    QStringList names;
    for (const auto& c : columns)
        names << c.name;
    EXPECT_EQ(records.front(), names);
    ASSERT_EQ(records.size() - 1, data->rowCount());

    const bool jet3 = db.jetVersion() == 3;
    std::vector<int> used(std::size_t(data->rowCount()), 0);
    int failures = 0;
    for (qsizetype r = 0; r < data->rowCount(); ++r) {
        // In a table whose order mdbtools changes, any unused mdbtools row may be ours.
        const qsizetype first = anyOrder ? 0 : r;
        const qsizetype last = anyOrder ? data->rowCount() - 1 : r;
        bool found = false;
        QString report;
        for (qsizetype t = first; t <= last && !found; ++t) {
            if (used[std::size_t(t)])
                continue;
            const QStringList& theirs = records[t + 1];
            if (theirs.size() != columns.size()) {
                report = QStringLiteral("mdbtools row has %1 fields").arg(theirs.size());
                continue;
            }
            bool all = true;
            qint64 skippedHere = 0;
            qint64 normalisedHere = 0;
            for (int c = 0; c < int(columns.size()) && all; ++c) {
                bool skipped = false;
                bool normalised = false;
                QString why;
                const Value v = data->value(r, c);
                if (!sameValue(v, theirs[c], jet3, &skipped, &normalised, &why)) {
                    all = false;
                    report = QStringLiteral("column %1: ours %2, mdbtools %3")
                                 .arg(columns[c].name, csvField(v).left(200), theirs[c].left(200));
                }
                skippedHere += skipped;
                normalisedHere += normalised;
            }
            if (all) {
                found = true;
                used[std::size_t(t)] = 1;
                stats.values += columns.size();
                stats.datesSkipped += skippedHere;
                stats.textsNormalised += normalisedHere;
            }
        }
        if (!found && failures++ < 5)
            ADD_FAILURE() << "row " << r + 1 << ": " << report.toStdString();
    }
    stats.rows += data->rowCount();
    ++stats.tables;
}

} // namespace korax::test
