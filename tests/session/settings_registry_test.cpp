// The user's store on Windows: the registry branch that VB-style programs write, where the race
// program keeps its lane count. Written and read in the test's own keys, which it removes again.

#include "session/parameters.h"
#include "session/settings_store.h"
#include "support/corpus.h"
#include "support/qstring_printer.h"

#include <QCoreApplication>
#include <QSettings>
#include <gtest/gtest.h>
#include <optional>

using korax::session::Parameters;
using korax::session::SettingsStore;

namespace {

const QString kBranch = QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\");

int reg(const QStringList& args, QByteArray* out = nullptr) {
    int exitCode = 0;
    const QByteArray printed = korax::test::runProgram(QStringLiteral("reg"), args, &exitCode);
    if (out)
        *out = printed;
    return exitCode;
}

// Without KORAX2WEB_SETTINGS_DIR, as the programs run on the race PC.
class RegistryStore : public testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsSet("KORAX2WEB_SETTINGS_DIR"))
            savedDir_ = qgetenv("KORAX2WEB_SETTINGS_DIR");
        qunsetenv("KORAX2WEB_SETTINGS_DIR");
        // The registry's QSettings makes its key when it has none: looked at only where there is.
        raceProgramKeyExisted_ = reg({"query", kBranch + "TRAKON11"}) == 0;
        if (raceProgramKeyExisted_)
            savedLanes_ = QSettings(kBranch + "TRAKON11\\Allgemein", QSettings::NativeFormat).value("Spuren");
    }
    void TearDown() override {
        reg({"delete", kBranch + app_, "/f"});
        if (!raceProgramKeyExisted_) {
            reg({"delete", kBranch + "TRAKON11", "/f"});
        } else {
            QSettings lanes(kBranch + "TRAKON11\\Allgemein", QSettings::NativeFormat);
            if (savedLanes_.isValid())
                lanes.setValue("Spuren", savedLanes_);
            else
                lanes.remove("Spuren");
        }
        if (savedDir_)
            qputenv("KORAX2WEB_SETTINGS_DIR", *savedDir_);
    }
    const QString app_ = QStringLiteral("Korax2WebTest%1").arg(QCoreApplication::applicationPid());
    std::optional<QByteArray> savedDir_;
    bool raceProgramKeyExisted_ = false;
    QVariant savedLanes_;
};

TEST_F(RegistryStore, TextsGoToTheVbBranchAndTheLanesFollowTheRaceProgram) {
    const QString folder = QStringLiteral("C:\\Rennen\\Größe 2024\\");
    {
        SettingsStore store;
        ASSERT_TRUE(store.folder().isEmpty()) << "not the registry";
        store.write(app_, "Parameter", "Farbe1", "#FFFF00");
        store.write(app_, "Parameter", "Ordner", folder);
        store.write(app_, "Parameter", "Leer", "");
        store.sync();
    }
    // As the race program reads it (GetSetting): a text value under the section's key.
    QByteArray printed;
    ASSERT_EQ(reg({"query", kBranch + app_ + "\\Parameter", "/v", "Farbe1"}, &printed), 0);
    EXPECT_TRUE(printed.contains("REG_SZ")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("#FFFF00")) << printed.toStdString();

    const SettingsStore again;
    EXPECT_EQ(again.read(app_, "Parameter", "Ordner", {}), folder);
    EXPECT_EQ(again.read(app_, "Parameter", "Leer", "fehlt"), "");
    EXPECT_EQ(again.read(app_, "Parameter", "Farbe9", "fehlt"), "fehlt");

    // The race program's lane count, written as it writes it, is the one the programs take.
    ASSERT_EQ(reg({"add", kBranch + "TRAKON11\\Allgemein", "/v", "Spuren", "/t", "REG_SZ", "/d", "6", "/f"}),
              0);
    EXPECT_EQ(Parameters::restore(SettingsStore(), QString()).spuren, "6");
}

} // namespace
