/*
 * Exercises findFileIgnoringCase on real files in temporary folders, where the name asked for and
 * the name on disk differ in case. The first test goes through the exact name, another case, a
 * folder in another case, and names with no match; the second resolves a bare name against the
 * current folder. Both sides of each comparison go through pathForm, so the checks concern the
 * form it gives rather than the raw strings.
 */
#include "db/file_lookup.h"
#include "support/path_form.h"
#include "support/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korax::db;

namespace {

// A failed ASSERT in here leaves only this helper: the failure is recorded, but the calling test
// runs on without the file.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(FileLookup, FindsFilesWhateverTheCaseOfTheirNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder has to exist before the file in it is touched, since opening a QFile for writing
    // creates no folders.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Rennen")));
    const QString base = dir.path() + u'/';
    touch(base + QStringLiteral("TrakonDatV1.mdb"));
    touch(base + QStringLiteral("Rennen/trakondatv1.LDB"));

    EXPECT_EQ(korax::test::pathForm(findFileIgnoringCase(base + QStringLiteral("trakondatv1.mdb"))),
              korax::test::pathForm(base + QStringLiteral("TrakonDatV1.mdb")));
    EXPECT_EQ(korax::test::pathForm(findFileIgnoringCase(base + QStringLiteral("TrakonDatV1.mdb"))),
              korax::test::pathForm(base + QStringLiteral("TrakonDatV1.mdb")));
    // Folders too, and a lock file named in another case than its database.
    EXPECT_EQ(korax::test::pathForm(findFileIgnoringCase(base + QStringLiteral("rennen/TrakonDatV1.ldb"))),
              korax::test::pathForm(base + QStringLiteral("Rennen/trakondatv1.LDB")));
    // Nothing to find: the name as given, so that the error names what was asked for.
    EXPECT_EQ(korax::test::pathForm(findFileIgnoringCase(base + QStringLiteral("trakondat.mdb"))),
              korax::test::pathForm(base + QStringLiteral("trakondat.mdb")));
    EXPECT_EQ(korax::test::pathForm(findFileIgnoringCase(base + QStringLiteral("fehlt/trakondatv1.mdb"))),
              korax::test::pathForm(base + QStringLiteral("fehlt/trakondatv1.mdb")));
}

TEST(FileLookup, ResolvesNamesWithoutFolderInTheCurrentFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.path() + QStringLiteral("/TrakonDat.mdb"));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString found = findFileIgnoringCase(QStringLiteral("trakondat.mdb"));
    // The current folder belongs to the whole process, so it is put back before the check and
    // before dir is removed on leaving the test.
    QDir::setCurrent(before);
    EXPECT_EQ(korax::test::pathForm(found), korax::test::pathForm(QStringLiteral("TrakonDat.mdb")));
}
