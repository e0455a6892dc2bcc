#include "db/database.h"
#include "race/race_file.h"
#include "support/race_fixture.h"

#include <gtest/gtest.h>

using namespace korax;

// The schema version is the file's, not an assumption: each fixture version is found.
TEST(RaceFile, KeepsTheSchemaVersionOfTheFile) {
    for (const int vers : {1, 2}) {
        test::RaceFixture f(vers);
        f.race(17, "Club Cup");
        race::RaceFile file;
        file.setDatabaseName(f.write());
        EXPECT_EQ(file.detectKoraxVers(), vers);
        EXPECT_EQ(file.koraxVers, vers);
    }
}

// Files bound by name on one thread share one database (a read scope spans both data sources
// and every lookup); a file of its own, for a reader on another thread, shares with none.
TEST(RaceFile, SharesItsDatabaseUnlessItHasOneOfItsOwn) {
    test::RaceFixture f(2);
    f.race(17, "Club Cup");
    const QString path = f.write();
    race::RaceFile a, b, own;
    a.setDatabaseName(path);
    b.setDatabaseName(path);
    own.openOwn(path);
    EXPECT_EQ(&a.dataKorax.database(), &a.dataKorax1.database());
    EXPECT_EQ(&a.database(), &b.database());
    EXPECT_EQ(&own.dataKorax.database(), &own.dataKorax1.database());
    EXPECT_NE(&own.database(), &a.database());

    a.beginReading(db::ReadScope::Reading::AsAsked);
    a.close();
    EXPECT_FALSE(a.dataKorax.isOpen());
    EXPECT_FALSE(a.dataKorax1.isOpen());
}
