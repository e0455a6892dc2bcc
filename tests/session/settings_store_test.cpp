/*
 * Checks the store that keeps settings as INI files, one file per program name with the section as
 * its group. The fixture sets KORAX2WEB_SETTINGS_DIR to a temporary folder and puts the old value
 * back afterwards. Tests that build a SettingsStore directly find the folder through that
 * variable, while those using inFolder() name it themselves. Covered are exact round trips,
 * defaults, foreign files, the choice of folder and a folder that cannot be made.
 */
#include "base/db_error.h"
#include "session/settings_store.h"
#include "support/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using korax::session::SettingsStore;

namespace {

// Points the store at a fresh folder through the variable the user would set.
class SettingsFolder : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so nothing is written to a folder
        // that is not there.
        ASSERT_TRUE(dir_.isValid());
        if (qEnvironmentVariableIsSet("KORAX2WEB_SETTINGS_DIR"))
            saved_ = qgetenv("KORAX2WEB_SETTINGS_DIR");
        // The environment holds bytes, so the path goes through the encoding that file names use.
        qputenv("KORAX2WEB_SETTINGS_DIR", QFile::encodeName(dir_.path()));
    }
    void TearDown() override {
        if (saved_)
            qputenv("KORAX2WEB_SETTINGS_DIR", *saved_);
        else
            qunsetenv("KORAX2WEB_SETTINGS_DIR");
    }
    void writeFile(const char* name, const QByteArray& text) {
        QFile f(dir_.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir dir_;
    // Empty when the variable was not set at all. A variable set to an empty text is a value of
    // its own and is put back as such.
    std::optional<QByteArray> saved_;
};

// On Windows the default store is the registry, which a test leaves alone.
#ifndef Q_OS_WIN
TEST_F(SettingsFolder, TextsComeBackExactly) {
    // Most of these hold something an INI file can take for syntax: commas for lists, semicolons
    // for comments, quotes, backslashes for escapes, blanks at the ends, or a leading @ for a
    // typed value.
    const QStringList texts = {
        QStringLiteral("4"),
        QStringLiteral("#FFFF00"),
        QStringLiteral("#"),
        QStringLiteral("a,b"),
        QStringLiteral("a, b"),
        QStringLiteral("  zwei Blanks vorn"),
        QStringLiteral("hinten  "),
        QStringLiteral("x;y ; z"),
        QStringLiteral("; wie ein Kommentar"),
        QStringLiteral("a=b"),
        QStringLiteral("\"in Anführung\""),
        QStringLiteral("C:\\Rennen\\"),
        QStringLiteral("/home/anna/Rennen/"),
        QStringLiteral("Größe ÄÖÜ € 中"),
        QStringLiteral("@Variant(0)"),
        QStringLiteral("tab\tund\nzeile"),
        QStringLiteral(""),
        QString(),
    };
    {
        // The block ends this store before the file is looked at and a second store reads it, so
        // the texts have to come from the disk.
        SettingsStore store;
        EXPECT_EQ(store.folder(), dir_.path());
        for (int i = 0; i < texts.size(); ++i)
            store.write(QStringLiteral("KORAX2WEB"), QStringLiteral("Parameter"),
                        QStringLiteral("K%1").arg(i), texts[i]);
        store.sync();
    }
    QFile ini(dir_.filePath(QStringLiteral("KORAX2WEB.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().startsWith("[Parameter]"));

    const SettingsStore store;
    for (int i = 0; i < texts.size(); ++i) {
        const QString got = store.read(QStringLiteral("KORAX2WEB"), QStringLiteral("Parameter"),
                                       QStringLiteral("K%1").arg(i), QStringLiteral("<fehlt>"));
        // A null text is stored like an empty one: the key exists, so the reader gets "" and not
        // its default.
        EXPECT_EQ(got, texts[i].isNull() ? QStringLiteral("") : texts[i]) << i;
    }
}
#endif

TEST_F(SettingsFolder, AnAbsentKeyGivesTheReadersDefault) {
    const SettingsStore store;
    EXPECT_EQ(store.read(QStringLiteral("TRAKON11"), QStringLiteral("Allgemein"), QStringLiteral("Spuren"),
                         QStringLiteral("0")),
              "0");
    // Reading must leave no file behind for a program that has none.
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("TRAKON11.ini"))));
}

// A file written by hand or by another program, with a comma that is not quoted.
TEST_F(SettingsFolder, ReadsFilesItDidNotWrite) {
    writeFile("TRAKON11.ini", "[Allgemein]\r\nSpuren=6\r\nListe=a, b\r\n");
    const SettingsStore store = SettingsStore::inFolder(dir_.path());
    auto read = [&](const char* key) {
        return store.read(QStringLiteral("TRAKON11"), QStringLiteral("Allgemein"), QString::fromUtf8(key),
                          QString());
    };
    EXPECT_EQ(read("Spuren"), "6");
    EXPECT_EQ(read("Liste"), "a, b");
    // The null default comes back as null, which keeps a missing key apart from an empty value.
    EXPECT_TRUE(read("Fehlt").isNull());
}

TEST_F(SettingsFolder, WithoutTheVariableTheUsersConfigurationFolder) {
    // Changing the variable inside the test is fine, as TearDown restores it from saved_.
    qunsetenv("KORAX2WEB_SETTINGS_DIR");
    EXPECT_TRUE(SettingsStore::defaultFolder().endsWith(QStringLiteral("/korax2web")));
    // An empty variable counts as none.
    qputenv("KORAX2WEB_SETTINGS_DIR", "");
    EXPECT_TRUE(SettingsStore::defaultFolder().endsWith(QStringLiteral("/korax2web")));
}

TEST_F(SettingsFolder, AFolderThatCannotBeCreatedIsReported) {
    // A plain file takes the place where the folder would have to be made.
    writeFile("belegt", "keine Ordner");
    SettingsStore store = SettingsStore::inFolder(dir_.filePath(QStringLiteral("belegt")));
    store.write(QStringLiteral("KORAX2WEB"), QStringLiteral("Parameter"), QStringLiteral("Spuren"),
                QStringLiteral("4"));
    // write() passes without an exception; the failure shows at sync(), so a caller has to sync to
    // learn of it.
    EXPECT_THROW(store.sync(), korax::base::DbError);
}

} // namespace
