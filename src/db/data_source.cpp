#include "db/data_source.h"

#include "base/db_error.h"
#include "db/database.h"
#include "db/file_lookup.h"
#include "db/name_errors.h"
#include "db/query_engine.h"
#include "db/result_set.h"
#include "platform/file.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <mutex>

namespace korax::db {

namespace {

// The file that a path names, its letters' case aside.
QFileInfo located(const QString& path) {
    return QFileInfo(findFileIgnoringCase(path));
}

// Every open database by absolute path, so that data sources bound to one file share it (and
// with it the snapshots and their indexes). Held weakly: the last data source to let go of a
// database closes it.
std::shared_ptr<Database> openShared(const QString& path) {
    static std::mutex mutex;
    static QHash<QString, std::weak_ptr<Database>> open;

    const QFileInfo info = located(path);
    const QString key = platform::fileIdentity(info.absoluteFilePath());

    std::lock_guard lock(mutex);
    for (auto it = open.begin(); it != open.end();)
        it = it.value().expired() ? open.erase(it) : std::next(it);
    if (auto db = open.value(key).lock())
        return db;
    auto db = std::make_shared<Database>(info.absoluteFilePath());
    open.insert(key, db);
    return db;
}

base::DbError noDatabase() {
    return base::DbError(QStringLiteral("Keine Datenbank geöffnet"));
}

base::DbError noCurrentRow() {
    return base::DbError(QStringLiteral("Kein aktueller Datensatz"));
}

QString tableOf(const ResultSet& result, const Query& source) {
    const QString name = result.tableName();
    return name.isEmpty() ? source.table : name;
}

} // namespace

DataSource::DataSource() = default;
DataSource::~DataSource() = default;

void DataSource::setDatabaseName(const QString& path) {
    if (path == path_)
        return;
    close();
    path_ = path;
}

const QString& DataSource::databaseName() const noexcept {
    return path_;
}

std::shared_ptr<Database> DataSource::openOwn(const QString& path) {
    return std::make_shared<Database>(located(path).absoluteFilePath());
}

void DataSource::setDatabase(std::shared_ptr<Database> db) {
    close();
    path_ = db ? db->path() : QString();
    db_ = std::move(db);
}

void DataSource::setRecordSource(const QString& table) {
    source_ = Query::from(table);
}

void DataSource::setRecordSource(Query query) {
    source_ = std::move(query);
}

const Query& DataSource::recordSource() const noexcept {
    return source_;
}

Database& DataSource::database() {
    if (!db_) {
        if (path_.isEmpty())
            throw noDatabase();
        db_ = openShared(path_);
    }
    return *db_;
}

void DataSource::refresh() {
    if (source_.table.isEmpty())
        throw base::DbError(QStringLiteral("Keine Datenquelle gesetzt (Datenbank „%1“)").arg(path_));
    Database& db = database();
    // Drop the old result first: a failing query leaves the source at its end, not on rows of
    // a query that is no longer its record source.
    result_.reset();
    pos_ = 0;
    // A table the catalog lists but whose definition is damaged is the snapshot's to report.
    const auto listed = [&] {
        return db.table(source_.table) || db.tableNames().contains(source_.table, Qt::CaseInsensitive);
    };
    if (!listed()) {
        // The catalog may have been read while the race program was writing it: read it again
        // before calling the table missing.
        try {
            db.reloadCatalog();
        } catch (const base::DbError&) {
        }
        if (!listed())
            throw tableNotFound(source_.table);
    }
    // The first equality filter narrows what a read scope that reads as asked takes in.
    const auto narrowing = std::find_if(source_.filters.cbegin(), source_.filters.cend(),
                                        [](const Filter& f) { return f.op == Filter::Op::Equal; });
    result_ = QueryEngine::shared().run(
        source_, db.snapshot(source_.table, narrowing == source_.filters.cend() ? nullptr : &*narrowing));
}

void DataSource::close() {
    result_.reset();
    db_.reset();
    pos_ = 0;
}

bool DataSource::isOpen() const noexcept {
    return db_ != nullptr;
}

bool DataSource::eof() const noexcept {
    return !result_ || pos_ >= result_->size();
}

void DataSource::moveNext() {
    if (!eof())
        ++pos_;
}

base::Value DataSource::field(QStringView name) const {
    if (!result_)
        throw db_ ? noCurrentRow() : noDatabase();
    const int column = result_->columnIndex(name);
    if (column < 0)
        throw columnNotFound(tableOf(*result_, source_), name);
    if (eof())
        throw noCurrentRow();
    return result_->value(pos_, column);
}

base::Value DataSource::fieldAt(int position) const {
    if (!result_)
        throw db_ ? noCurrentRow() : noDatabase();
    if (position < 0 || position >= result_->columnCount())
        throw base::DbError(QStringLiteral("Spalte %1 in Tabelle „%2“ nicht gefunden")
                                .arg(position)
                                .arg(tableOf(*result_, source_)));
    if (eof())
        throw noCurrentRow();
    return result_->value(pos_, position);
}

bool DataSource::numberAt(int position, double& out) const noexcept {
    if (!result_ || result_->count || eof() || position < 0 || position >= result_->columnCount())
        return false;
    return result_->data->number(result_->rowAt(pos_), result_->columns[position], out);
}

qsizetype DataSource::rowCount() const noexcept {
    return result_ ? result_->size() : 0;
}

bool DataSource::numberOfRow(qsizetype row, int position, double& out) const noexcept {
    if (!result_ || result_->count || row < 0 || row >= result_->size() || position < 0 ||
        position >= result_->columnCount())
        return false;
    return result_->data->number(result_->rowAt(row), result_->columns[position], out);
}

void DataSource::numbersOfRow(qsizetype row, const int* positions, int n, double* out,
                              bool* isNumber) const noexcept {
    constexpr int kMost = 16;
    int columns[kMost];
    bool valid = result_ && !result_->count && row >= 0 && row < result_->size() && n >= 0 && n <= kMost;
    for (int i = 0; valid && i < n; ++i) {
        valid = positions[i] >= 0 && positions[i] < result_->columnCount();
        if (valid)
            columns[i] = result_->columns[positions[i]];
    }
    if (!valid) {
        std::fill(isNumber, isNumber + std::max(n, 0), false);
        return;
    }
    result_->data->numbers(result_->rowAt(row), columns, n, out, isNumber);
}

QVector<QPair<QString, base::Value>> DataSource::fields() const {
    if (!result_)
        throw db_ ? noCurrentRow() : noDatabase();
    if (eof())
        throw noCurrentRow();
    QVector<QPair<QString, base::Value>> out;
    out.reserve(result_->columnCount());
    for (int c = 0; c < result_->columnCount(); ++c)
        out.push_back({result_->columnName(c), result_->value(pos_, c)});
    return out;
}

} // namespace korax::db
