// The site's writer in a folder that others may write in: a link planted at a file's name or in
// place of a folder below the site's folder is never written through, nor emptied.

#include "base/db_error.h"
#include "plant_link.h"
#include "publish/site_files.h"
#include "support/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korax::publish;
using namespace korax::publish::test;

namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()) << path.toStdString();
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

class SiteFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(site()) && QDir().mkpath(elsewhere()));
    }
    QString site() const { return dir_.filePath(QStringLiteral("seite")); }
    QString elsewhere() const { return dir_.filePath(QStringLiteral("fremd")); }

    QTemporaryDir dir_;
};

TEST_F(SiteFiles, ALinkAtAFinalNameIsReplacedNotWrittenThrough) {
    struct Case {
        const char* name;
        bool targetExists;
    } cases[] = {{"index.html", true}, {"fahrer.html", false}}; // in reverse order of their names
    QStringList written;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = elsewhere() + u'/' + QLatin1String(c.name);
        if (c.targetExists)
            put(target, "unberührt");
        const QString final = site() + u'/' + QLatin1String(c.name);
        const Planted planted = plantLink(target, final, LinkTo::File);
        if (!planted.made)
            continue; // no right to make links here (wine makes no link that leads nowhere)
        FileLooks looks(site());
        if (planted.seen) {
            EXPECT_EQ(looks.sizeOf(QLatin1String(c.name)), -1); // a link counts as no file
        }

        writeSiteFile(site(), QLatin1String(c.name), "<!DOCTYPE html>", Sync::Yes);
        EXPECT_EQ(bytesOf(target), c.targetExists ? QByteArray("unberührt") : QByteArray("<fehlt>"));
        EXPECT_FALSE(QFileInfo(final).isSymLink());
        EXPECT_EQ(bytesOf(final), "<!DOCTYPE html>");
        EXPECT_EQ(FileLooks(site()).sizeOf(QLatin1String(c.name)), 15);
        written.prepend(QLatin1String(c.name));
    }
    if (written.isEmpty())
        GTEST_SKIP() << "no right to make a link here";
    // Nothing beside the pages: no temporary file is left behind.
    EXPECT_EQ(entries(site()), written);
}

TEST_F(SiteFiles, AFolderLinkBelowTheSiteIsNeitherEnteredNorEmptied) {
    put(elsewhere() + QStringLiteral("/opfer.html"), "unberührt");
    const Planted planted = plantLink(elsewhere(), site() + QStringLiteral("/bahnen"), LinkTo::Folder);
    if (!planted.made)
        GTEST_SKIP() << "no right to make a link here";
    try {
        writeSiteFile(site(), QStringLiteral("bahnen/hauptbahn.html"), "<!DOCTYPE html>");
        ADD_FAILURE() << "written through the link";
    } catch (const korax::base::DbError& e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(QStringLiteral("bahnen/hauptbahn.html"))))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Verknüpfung"))) << e.message().toStdString();
    }
    EXPECT_FALSE(removeSiteFile(site(), QStringLiteral("bahnen/opfer.html")));
    EXPECT_EQ(entries(elsewhere()), QStringList{"opfer.html"});
    EXPECT_EQ(bytesOf(elsewhere() + QStringLiteral("/opfer.html")), "unberührt");

    // Beside it, the folders the site makes itself are entered as ever, and a file removed.
    writeSiteFile(site(), QStringLiteral("fahrer/anna.html"), "<!DOCTYPE html>");
    EXPECT_TRUE(removeSiteFile(site(), QStringLiteral("fahrer/anna.html")));
    EXPECT_FALSE(removeSiteFile(site(), QStringLiteral("fahrer/anna.html")));
    EXPECT_TRUE(entries(site() + QStringLiteral("/fahrer")).isEmpty());
}

TEST_F(SiteFiles, TheSiteFolderItselfMayBeReachedThroughALink) {
    // The user's own choice, such as a web server's folder reached by a shorter name.
    const QString shorter = dir_.filePath(QStringLiteral("kurz"));
    if (!plantLink(site(), shorter, LinkTo::Folder).made)
        GTEST_SKIP() << "no right to make a link here";
    writeSiteFile(shorter, QStringLiteral("fahrer/anna.html"), "<!DOCTYPE html>");
    EXPECT_EQ(bytesOf(site() + QStringLiteral("/fahrer/anna.html")), "<!DOCTYPE html>");
    EXPECT_EQ(FileLooks(shorter).sizeOf(QStringLiteral("fahrer/anna.html")), 15);
    EXPECT_TRUE(removeSiteFile(shorter, QStringLiteral("fahrer/anna.html")));
}

} // namespace
