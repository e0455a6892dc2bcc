/*
 * Keeps two data sources on one database and ties the read scope to it.
 */
#include "race/race_file.h"

#include "race/schema.h"

namespace korax::race {

void RaceFile::setDatabaseName(const QString& path) {
    dataKorax.setDatabaseName(path);
    dataKorax1.setDatabaseName(path);
}

void RaceFile::openOwn(const QString& path) {
    // With only one of them open, both are bound anew, so that they never end up on different
    // databases.
    if (dataKorax.isOpen() && dataKorax1.isOpen())
        return;
    auto db = db::DataSource::openOwn(path);
    dataKorax.setDatabase(db);
    dataKorax1.setDatabase(std::move(db));
}

int RaceFile::detectKoraxVers() {
    koraxVers = race::detectKoraxVers(database());
    return koraxVers;
}

void RaceFile::close() {
    // The scope ends while the sources still have their database.
    endReading();
    dataKorax.close();
    dataKorax1.close();
}

void RaceFile::beginReading(db::ReadScope::Reading reading) {
    readScope_.reset();
    readScope_.emplace(database(), reading);
}

void RaceFile::endReading() {
    readScope_.reset();
}

} // namespace korax::race
