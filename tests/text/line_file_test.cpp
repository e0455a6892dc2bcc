/*
 * Exercises LineFile, which encodes lines as Windows-1252 and puts the file under its name at
 * commit(). The tests write through it into a temporary folder of their own and read the raw bytes
 * back with contents(). entries() then shows whether a helper file was left beside the target, and
 * messageOf() turns a thrown DbError into text that can be compared.
 */
#include "base/db_error.h"
#include "support/qstring_printer.h"
#include "text/line_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using korax::base::DbError;
using namespace korax::text;

namespace {

// Opened without QIODevice::Text, so "\r\n" reaches the comparison unconverted on Windows too. The
// "<missing>" marker keeps an absent file apart from an empty one.
QByteArray contents(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// Catches DbError alone; another exception type escapes and fails the test. "<no error>" makes the
// checks on the message fail when nothing was thrown.
QString messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const DbError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

class LineFileTest : public testing::Test {
protected:
    QString file(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    QStringList entries() const {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    // Commits, so the target exists and holds "alt\r\n" before the test proper begins.
    void writeOld(const QString& path) {
        LineFile old(path, Unmappable::QuestionMark);
        old.writeLine(u"alt");
        old.commit();
    }
    QTemporaryDir dir_;
};

TEST_F(LineFileTest, LinesEndInCrLfInWindows1252) {
    const QString path = file("Club-Cup-17.htm");
    LineFile f(path, Unmappable::NumericReference);
    f.writeLine(u"<!DOCTYPE html>");
    f.writeLine(u"");
    f.writeLine(u"   <tr>    ");
    // ü is 0xFC and € is 0x80 in Windows-1252. 中 (U+4E2D, decimal 20013) has no place there and
    // becomes &#20013;.
    f.writeLine(u"Stintübersicht 5 € 中");
    f.commit();
    // The literal is split after \xFC because the "be" that follows would be read as more hex
    // digits.
    EXPECT_EQ(contents(path), QByteArray("<!DOCTYPE html>\r\n\r\n   <tr>    \r\nStint\xFC"
                                         "bersicht 5 \x80 &#20013;\r\n"));
    // f is still alive here, so commit() itself must have left nothing but the target.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Club-Cup-17.htm")});
}

TEST_F(LineFileTest, ManyLinesComeThroughWhole) {
    const QString path = file("Korax2Web.srt");
    LineFile f(path, Unmappable::QuestionMark);
    QString line;
    for (int i = 0; i < 200000; ++i) {
        line = QStringLiteral("Jörg\t") + QString::number(i);
        f.writeLine(line);
    }
    f.commit();
    const QByteArray all = contents(path);
    EXPECT_EQ(all.count("\r\n"), 200000);
    EXPECT_TRUE(all.startsWith("J\xF6rg\t0\r\nJ\xF6rg\t1\r\n"));
    EXPECT_TRUE(all.endsWith("J\xF6rg\t199999\r\n"));
}

TEST_F(LineFileTest, AnExistingFileIsReplacedOnlyWhenComplete) {
    const QString path = file("Korax2Web.srt");
    writeOld(path);
    {
        LineFile f(path, Unmappable::QuestionMark);
        for (int i = 0; i < 50000; ++i) // past the first block, so some of it reached the disk
            f.writeLine(u"neu neu neu neu");
        // About 850,000 bytes (50,000 lines of 15 characters plus CRLF) are written by now, yet
        // the target name still shows the old content.
        EXPECT_EQ(contents(path), QByteArray("alt\r\n"));
        // Left without commit, as when the report fails half-way.
    }
    EXPECT_EQ(contents(path), QByteArray("alt\r\n"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Korax2Web.srt")});

    LineFile f(path, Unmappable::QuestionMark);
    f.writeLine(u"neu");
    f.commit();
    EXPECT_EQ(contents(path), QByteArray("neu\r\n"));
}

TEST_F(LineFileTest, AMissingFolderIsNamedInTheMessage) {
    const QString path = dir_.filePath(QStringLiteral("fehlt/Bericht.htm"));
    // The constructor alone has to throw; no line is written.
    const QString message = messageOf([&] { LineFile f(path, Unmappable::NumericReference); });
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: ").arg(QDir::toNativeSeparators(path))))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("existiert nicht"))) << message.toStdString();
}

TEST_F(LineFileTest, AFailedCommitLeavesNoPartialFile) {
    const QString path = file("Bericht.htm");
    LineFile f(path, Unmappable::NumericReference);
    f.writeLine(u"<html>");
    // Something takes the name while the report is written: the file cannot be put in place.
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("Bericht.htm/belegt")));
    // The target is now a folder with a child in it, which a file cannot replace, so commit() must
    // fail.
    const QString message = messageOf([&] { f.commit(); });
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path))) << message.toStdString();
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Bericht.htm")});
    EXPECT_TRUE(QFileInfo(path).isDir());
}

#ifndef Q_OS_WIN
TEST_F(LineFileTest, AFolderWithoutWriteRightKeepsTheOldFile) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    const QString path = file("Bericht.htm");
    writeOld(path);
    // Read and execute without write: the old file stays readable, but no new entry can be created
    // beside it.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString message = messageOf([&] { LineFile f(path, Unmappable::NumericReference); });
    // Restored before the checks, since QTemporaryDir needs the write right to delete the folder's
    // content.
    QFile::setPermissions(dir_.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(message.contains(QStringLiteral("Keine Berechtigung"))) << message.toStdString();
    EXPECT_EQ(contents(path), QByteArray("alt\r\n"));
}
#endif

} // namespace
