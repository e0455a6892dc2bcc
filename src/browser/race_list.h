#pragma once

#include "base/value.h"

#include <QString>
#include <QVector>

namespace korax::db {
class DataSource;
}

namespace korax::browser {

// lbRennen: the race list, kept sorted by its texts the way the list box sorts (ignoring
// case, accented letters beside their base letters, equal texts in the order they came).
// Its item data is the race id.
class RaceList {
public:
    struct Entry {
        QString text;
        qint32 id = 0;
    };

    void clear() { entries_.clear(), selected_ = -1; }
    // Inserts at the place the sorted list gives the text; returns that index.
    int add(const QString& text, qint32 id);

    const QVector<Entry>& entries() const noexcept { return entries_; }
    int count() const noexcept { return int(entries_.size()); }
    int selectedIndex() const noexcept { return selected_; }
    void select(int index) { selected_ = (index >= 0 && index < count()) ? index : -1; }
    // The selected race: the item data of the selected entry; nullptr when none is selected.
    const Entry* selected() const { return selected_ < 0 ? nullptr : &entries_[selected_]; }

private:
    QVector<Entry> entries_;
    int selected_ = -1;
};

// The fields of a race row that the race list and its readers show, as stored (Null where the
// table has no such column).
struct RaceRow {
    qint32 id = 0;
    base::Value name;
    base::Value datum;
    base::Value uhrzeit;
    base::Value bahnName;
    base::Value rennTyp;
    base::Value rennModus;
    base::Value vorgabeDauer;
    base::Value vorgabe;
};

// RennenFuellen: fills the list from table rennen through dataKorax and selects the newest
// race (the last entry). With no races nothing is selected. With rows given, they get each
// entry's race row at the entry's index: the race list's order, the newest last.
void RennenFuellen(RaceList& lbRennen, db::DataSource& dataKorax, QVector<RaceRow>* rows = nullptr);

} // namespace korax::browser
