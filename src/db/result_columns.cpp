#include "db/result_columns.h"

#include "db/data_source.h"

namespace korax::db {
namespace {

// As the result finds a name: the exact spelling first, then without regard to case.
int positionOf(const QVector<QPair<QString, base::Value>>& fields, QStringView name) {
    for (int i = 0; i < fields.size(); ++i)
        if (QStringView(fields[i].first) == name)
            return i;
    for (int i = 0; i < fields.size(); ++i)
        if (QStringView(fields[i].first).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

ResultColumns::ResultColumns(const db::DataSource& source, std::initializer_list<QStringView> names)
    : source_(source) {
    columns_.reserve(names.size());
    for (const QStringView name : names)
        columns_.push_back({name.toString(), -1});
    // Without a row there is nothing to read, and the names need no position.
    if (source.eof())
        return;
    const auto fields = source.fields();
    for (Column& c : columns_)
        c.position = positionOf(fields, c.name);
}

base::Value ResultColumns::value(int i) const {
    const Column& c = columns_[std::size_t(i)];
    return c.position >= 0 ? source_.fieldAt(c.position) : source_.field(c.name);
}

} // namespace korax::db
