/*
 * Looks up facts about a single stint by running a query on the data source passed in and reading
 * the first field of the result. Both lookups build on stintQuery, so a stint is matched by the
 * same four columns in either table. Callers must not be walking the data source they hand in.
 */
#include "race/stint_lookups.h"

#include "base/number_text.h"
#include "db/data_source.h"
#include "db/query.h"
#include "race/schema.h"

namespace korax::race {

namespace {

db::Query stintQuery(const QString& table, const StintKey& key) {
    // The key columns have the same names in both tables.
    namespace z = schema::zeittab;
    db::Query q = db::Query::from(table);
    q.where(z::rennenId, key.rennenId).where(z::laufNr, key.laufNr).where(z::spurNr, key.spurNr);
    q.where(z::durchgang, key.durchgang);
    return q;
}

QString asText(const base::Value& v) {
    // Decimal is tested ahead of the number branches, so its own text is used and not a conversion
    // through double.
    if (v.isText() || v.kind() == base::Value::Kind::Decimal)
        return v.textValue();
    if (v.isInteger())
        return base::plainNumberText(qint64(v.integer()));
    if (v.isNumber())
        return base::plainNumberText(v.toDouble());
    return QString();
}

} // namespace

QString GetFahrer(db::DataSource& dataKorax1, const StintKey& key) {
    namespace f = schema::fahrerlaufergtab;
    dataKorax1.setRecordSource(stintQuery(f::table, key).selectColumn(f::fahrer));
    dataKorax1.refresh();
    if (dataKorax1.eof())
        return QString();
    return asText(dataKorax1.fieldAt(0));
}

qint64 GetAnomalie(db::DataSource& dataKorax1, const StintKey& key, QStringView anomalieText) {
    namespace z = schema::zeittab;
    const double threshold = base::leadingNumber(anomalieText);
    db::Query q = stintQuery(z::table, key);
    q.whereFalse(z::chaosrunde).whereGreater(z::rundenZeit, base::Value::real(threshold)).countOf(z::runde);
    dataKorax1.setRecordSource(std::move(q));
    dataKorax1.refresh();
    // The read relies on the count giving a row even when no lap matches, hence no eof() test as
    // in GetFahrer.
    return dataKorax1.fieldAt(0).integer();
}

} // namespace korax::race
