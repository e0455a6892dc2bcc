#include "browser/race_list.h"

#include "base/collation.h"
#include "db/data_source.h"
#include "db/database.h"
#include "race/schema.h"
#include "text/number_format.h"

#include <algorithm>

namespace korax::browser {

int RaceList::add(const QString& text, qint32 id) {
    // After every entry that sorts before or equal to the new text: equal texts keep the
    // order in which they were added, as the list box does.
    const auto at =
        std::upper_bound(entries_.begin(), entries_.end(), text,
                         [](const QString& t, const Entry& e) { return base::collate(t, e.text) < 0; });
    const auto index = int(at - entries_.begin());
    entries_.insert(at, Entry{text, id});
    if (selected_ >= index)
        ++selected_;
    return index;
}

namespace {

// A race row's field as the list shows it: the value as text, a date in its DD.MM.YYYY form.
QString asText(const base::Value& v) {
    return text::formatGeneral(v, QLatin1Char('.'));
}

QString entryText(const base::Value& datum, const base::Value& uhrzeit, const base::Value& name) {
    const QString d = asText(datum);
    // Characters 7-10, 4-5 and 1-2 of the date text: a shorter text gives shorter parts.
    return d.mid(6, 4) + QLatin1Char('.') + d.mid(3, 2) + QLatin1Char('.') + d.mid(0, 2) +
           QStringLiteral(" - ") + asText(uhrzeit) + QStringLiteral("  - ") + asText(name);
}

qint32 raceId(const base::Value& v) {
    if (v.isInteger())
        return qint32(v.integer());
    return qint32(v.toDouble());
}

// The race row's fields by name, without regard to case; a missing column gives Null.
RaceRow raceRow(const db::DataSource& ds, qint32 id) {
    using namespace race::schema;
    RaceRow row;
    row.id = id;
    const std::pair<const QString*, base::Value*> wanted[] = {{&rennen::name, &row.name},
                                                              {&rennen::datum, &row.datum},
                                                              {&rennen::uhrzeit, &row.uhrzeit},
                                                              {&rennen::bahnName, &row.bahnName},
                                                              {&rennen::rennTyp, &row.rennTyp},
                                                              {&rennen::rennModus, &row.rennModus},
                                                              {&rennen::vorgabeDauer, &row.vorgabeDauer},
                                                              {&rennen::vorgabe, &row.vorgabe}};
    for (const auto& [name, value] : ds.fields())
        for (const auto& [column, into] : wanted)
            if (name.compare(*column, Qt::CaseInsensitive) == 0)
                *into = value;
    return row;
}

} // namespace

void RennenFuellen(RaceList& lbRennen, db::DataSource& dataKorax, QVector<RaceRow>* rows) {
    // One state of the file for the whole fill, read once however many lookups it makes.
    const db::ReadScope scope(dataKorax.database());
    using namespace race::schema;
    lbRennen.clear();
    if (rows)
        rows->clear();
    dataKorax.setRecordSource(db::Query::from(rennen::table).orderedBy(QStringList{rennen::name}));
    dataKorax.refresh();
    for (; !dataKorax.eof(); dataKorax.moveNext()) {
        const qint32 id = raceId(dataKorax.field(rennen::id));
        const int at =
            lbRennen.add(entryText(dataKorax.field(rennen::datum), dataKorax.field(rennen::uhrzeit),
                                   dataKorax.field(rennen::name)),
                         id);
        if (rows)
            rows->insert(at, raceRow(dataKorax, id));
    }
    if (lbRennen.count() > 0)
        lbRennen.select(lbRennen.count() - 1);
}

} // namespace korax::browser
