#include "db/database.h"

#include "base/db_error.h"
#include "base/message_text.h"
#include "jet/catalog.h"
#include "jet/jet_file.h"
#include "jet/jet_table.h"
#include "jet/text_codec.h"

#include <QDir>
#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

namespace korax::db {
namespace {

QString fileName(const QString& path) {
    return base::forMessage(QDir::toNativeSeparators(path));
}

base::DbError damaged(const QString& table, const QString& path) {
    return base::DbError(
        QStringLiteral("Die Tabelle „%1“ in der Datenbank „%2“ ist beschädigt.").arg(table, fileName(path)));
}

} // namespace

struct Database::Impl {
    // Data sources on several threads share one database (a static export makes its files on
    // a few): its table list and read scopes change only under this lock. A table's pages are
    // read under the table's own lock, taken before this one, so that a thread reading the
    // lap table does not hold up one that reads the races.
    std::recursive_mutex mutex;
    QString path;
    std::shared_ptr<jet::JetFile> file;
    std::shared_ptr<const jet::TextCodec> text;
    std::unique_ptr<jet::TableReader> catalogReader;
    std::shared_ptr<const jet::JetTableSnapshot> catalog;      // the catalog rows the table list came from
    std::uint64_t catalogCheckedIn = 0;                        // the read scope that last compared it
    std::vector<std::shared_ptr<const jet::TdefInfo>> retired; // definitions replaced since the open

    struct Table {
        jet::CatalogEntry entry;
        std::shared_ptr<const jet::TdefInfo> tdef; // null when the definition is damaged
        std::shared_ptr<jet::TableReader> reader;
        std::shared_ptr<std::mutex> reading;          // held while the reader reads
        std::shared_ptr<const jet::TableData> scoped; // the snapshot taken in the current read scope
        std::uint64_t scopedIn = 0;
        // Read as asked in the current read scope: the rows that passed each filter.
        std::vector<std::pair<Filter, std::shared_ptr<const jet::TableData>>> narrowed;
    };
    std::vector<Table> tables;
    int scopeDepth = 0;
    std::uint64_t scope = 0; // counts outermost read scopes; 0: none yet
    ReadScope::Reading reading = ReadScope::Reading::Whole;

    void followCatalog(Database& db);

    Table* find(QStringView name) {
        for (Table& t : tables)
            if (QStringView(t.entry.name).compare(name, Qt::CaseInsensitive) == 0)
                return &t;
        return nullptr;
    }
};

Database::Database(const QString& path) : d(std::make_unique<Impl>()) {
    d->path = path;
    d->file = jet::JetFile::open(path);
    d->text = std::make_shared<jet::TextCodec>(d->file->version(), d->file->codePage());
    d->catalogReader = std::make_unique<jet::TableReader>(d->file, d->text, QStringLiteral("MSysObjects"),
                                                          jet::kCatalogPage);
    reloadCatalog();
}

Database::~Database() = default;

const QString& Database::path() const noexcept {
    return d->path;
}

int Database::jetVersion() const noexcept {
    return d->file->version();
}

void Database::reloadCatalog() {
    const std::lock_guard lock(d->mutex);
    std::vector<jet::CatalogEntry> entries;
    std::shared_ptr<const jet::JetTableSnapshot> catalog;
    try {
        catalog = d->catalogReader->snapshot();
        entries = jet::userTables(*catalog);
    } catch (const base::FileBusy&) {
        throw;
    } catch (const jet::FormatError&) {
        throw base::DbError(
            QStringLiteral(
                "Die Datei „%1“ ist beschädigt: ihr Tabellenverzeichnis kann nicht gelesen werden.")
                .arg(fileName(d->path)));
    } catch (const base::DbError&) {
        throw base::DbError(
            QStringLiteral(
                "Die Datei „%1“ ist beschädigt: ihr Tabellenverzeichnis kann nicht gelesen werden.")
                .arg(fileName(d->path)));
    }
    std::vector<Impl::Table> tables;
    tables.reserve(entries.size());
    for (jet::CatalogEntry& e : entries) {
        Impl::Table t;
        Impl::Table* old = d->find(e.name);
        // Keep the reader of a table we already know, so its next snapshot can reuse pages. A
        // damaged catalog may name a table twice: the second one gets a reader of its own.
        if (old && old->entry.tdefPage == e.tdefPage && old->reader) {
            t.reader = std::move(old->reader);
            t.reading = std::move(old->reading);
            t.scoped = std::move(old->scoped); // an open read scope keeps what it saw
            t.scopedIn = old->scopedIn;
            t.narrowed = std::move(old->narrowed);
        } else {
            t.reader = std::make_shared<jet::TableReader>(d->file, d->text, e.name, e.tdefPage);
            t.reading = std::make_shared<std::mutex>();
        }
        try {
            const QByteArray chain = jet::readTdefChain(*d->file, e.tdefPage);
            if (old && old->tdef && old->entry.tdefPage == e.tdefPage && old->tdef->raw == chain)
                t.tdef = old->tdef;
            else
                t.tdef = std::make_shared<jet::TdefInfo>(
                    jet::parseTdef(chain, *d->file, *d->text, e.name, e.tdefPage));
        } catch (const jet::FormatError&) {
            t.tdef.reset();
        }
        t.entry = std::move(e);
        tables.push_back(std::move(t));
    }
    // table() hands out pointers into the definitions; they stay valid while the database is
    // open, also when a later look at the catalog replaces them.
    for (const Impl::Table& t : d->tables)
        if (t.tdef && std::none_of(tables.begin(), tables.end(),
                                   [&](const Impl::Table& n) { return n.tdef == t.tdef; }))
            d->retired.push_back(t.tdef);
    d->tables = std::move(tables);
    d->catalog = std::move(catalog);
}

void Database::Impl::followCatalog(Database& db) {
    // Once per read scope (every time outside one): reading the catalog's few pages again is
    // cheap, and an unchanged catalog comes back as the same snapshot object.
    if (scopeDepth > 0 && catalogCheckedIn == scope)
        return;
    catalogCheckedIn = scope;
    try {
        if (catalogReader->snapshot() != catalog)
            db.reloadCatalog();
    } catch (const jet::FormatError&) {
    } catch (const base::DbError&) {
        // Caught half written: keep the table list we have; the next look reads it again.
    }
}

QStringList Database::tableNames() const {
    const std::lock_guard lock(d->mutex);
    QStringList out;
    for (const auto& t : d->tables)
        out << t.entry.name;
    return out;
}

const jet::TableDef* Database::table(QStringView name) const {
    const std::lock_guard lock(d->mutex);
    Impl::Table* t = d->find(name);
    return t && t->tdef ? &t->tdef->def : nullptr;
}

std::shared_ptr<const jet::TableData> Database::snapshot(QStringView name, const Filter* rowsOf) {
    for (;;) {
        std::shared_ptr<jet::TableReader> reader;
        std::shared_ptr<std::mutex> reading;
        {
            const std::lock_guard lock(d->mutex);
            // Tables whose definition moved (a file rewritten or compacted under us) would
            // otherwise be read from their old pages for as long as the database stays open.
            d->followCatalog(*this);
            Impl::Table* t = d->find(name);
            if (!t)
                throw base::DbError(QStringLiteral("Die Tabelle „%1“ gibt es in der Datenbank „%2“ nicht.")
                                        .arg(base::forMessage(name), fileName(d->path)));
            if (d->scopeDepth > 0 && t->scopedIn == d->scope && t->scoped)
                return t->scoped;
            reader = t->reader;
            reading = t->reading;
        }
        const std::lock_guard own(*reading);
        std::uint64_t scope = 0; // the read scope to keep the snapshot for; 0 outside any
        QString table;
        {
            const std::lock_guard lock(d->mutex);
            Impl::Table* t = d->find(name);
            if (!t || t->reader != reader)
                continue; // the table list was read again meanwhile
            const bool inScope = d->scopeDepth > 0;
            if (inScope && t->scopedIn == d->scope && t->scoped)
                return t->scoped; // another thread read it meanwhile
            table = t->entry.name;
            const bool narrow = inScope && d->reading != ReadScope::Reading::Whole && rowsOf &&
                                rowsOf->op == Filter::Op::Equal;
            if (narrow) {
                for (const auto& [filter, snap] : t->narrowed)
                    if (filter.value == rowsOf->value &&
                        QStringView(filter.column).compare(rowsOf->column, Qt::CaseInsensitive) == 0)
                        return snap;
                try {
                    std::shared_ptr<const jet::TableData> snap = reader->snapshotWhere(
                        rowsOf->column, rowsOf->value, d->reading == ReadScope::Reading::Following);
                    t->narrowed.emplace_back(*rowsOf, snap);
                    return snap;
                } catch (const jet::FormatError&) {
                    throw damaged(table, d->path);
                }
            }
            if (inScope)
                scope = d->scope;
            else
                t->scoped.reset();
        }
        // The whole table under its own lock alone: other threads read other tables meanwhile.
        std::shared_ptr<const jet::TableData> snap;
        try {
            snap = reader->snapshot();
        } catch (const jet::FormatError&) {
            throw damaged(table, d->path);
        }
        const std::lock_guard lock(d->mutex);
        Impl::Table* t = d->find(name);
        if (scope != 0 && d->scopeDepth > 0 && d->scope == scope && t && t->reader == reader) {
            t->scoped = snap;
            t->scopedIn = scope;
        }
        return snap;
    }
}

ReadScope::ReadScope(Database& db, Reading reading) : db_(db) {
    const std::lock_guard lock(db_.d->mutex);
    if (db_.d->scopeDepth++ == 0) {
        ++db_.d->scope;
        db_.d->reading = reading;
    }
}

ReadScope::~ReadScope() {
    const std::lock_guard lock(db_.d->mutex);
    if (--db_.d->scopeDepth == 0)
        for (auto& t : db_.d->tables) {
            t.scoped.reset();
            t.narrowed.clear();
        }
}

} // namespace korax::db
