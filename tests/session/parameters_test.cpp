/*
 * Checks where the report's parameters come from: the defaults, the user's stored settings, the
 * race program's lane count and KEY=VALUE overrides. The ParametersTest cases put raw texts into a
 * store in a temporary folder, restore Parameters from it and, after a save, look at the stored
 * texts again. The ParameterOverride cases need no store and change a Parameters object in memory.
 */
#include "session/parameters.h"
#include "session/settings_store.h"
#include "support/qstring_printer.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using korax::session::ParameterError;
using korax::session::Parameters;
using korax::session::SettingsStore;

namespace {

class ParametersTest : public testing::Test {
protected:
    void own(const char* key, const char* value) {
        store_.write(QStringLiteral("KORAX2WEB"), QStringLiteral("Parameter"), QString::fromUtf8(key),
                     QString::fromUtf8(value));
    }
    void raceProgramLanes(const char* value) {
        store_.write(QStringLiteral("TRAKON11"), QStringLiteral("Allgemein"), QStringLiteral("Spuren"),
                     QString::fromUtf8(value));
    }
    // The default text marks a missing key, which an empty stored text could not be told from
    // otherwise.
    QString stored(const char* key) const {
        return store_.read(QStringLiteral("KORAX2WEB"), QStringLiteral("Parameter"), QString::fromUtf8(key),
                           QStringLiteral("<fehlt>"));
    }
    // Reads the store afresh at each call, so a test can change a setting and restore again.
    Parameters restore() const { return Parameters::restore(store_, program_.path()); }

    // The order of these members matters: store_ is built from the path of settings_, and the
    // folder must outlive it.
    QTemporaryDir settings_;
    QTemporaryDir program_;
    SettingsStore store_ = SettingsStore::inFolder(settings_.path());
};

TEST_F(ParametersTest, NothingStoredGivesTheDefaults) {
    const Parameters p = restore();
    EXPECT_EQ(p.spuren, "4");
    EXPECT_EQ(p.anomalie, "8");
    EXPECT_EQ(p.minZeit, "0.2");
    EXPECT_EQ(p.ordner, QDir::toNativeSeparators(program_.path()));
    EXPECT_EQ(p.chk, (std::array<int, 9>{1, 1, 1, 1, 0, 0, 1, 1, 1}));
    const std::array<QString, 8> colours = {"#FFFF00", "#00AFFF", "#FFFFFF", "#FF0000",
                                            "#00FF00", "#F0FF0F", "#FFFF0F", "#F0FF00"};
    EXPECT_EQ(p.farbe, colours);
    // Ties the restored values to the members' own defaults. Only the folder has to be given, as
    // it depends on where the program lies.
    EXPECT_EQ(p, Parameters{.ordner = QDir::toNativeSeparators(program_.path())});
}

TEST_F(ParametersTest, TheRaceProgramsLaneCountWinsAndIsSavedAsOurs) {
    own("Spuren", "3");
    raceProgramLanes("6");
    const Parameters p = restore();
    EXPECT_EQ(p.spuren, "6");
    p.save(store_);
    EXPECT_EQ(stored("Spuren"), "6");
    // The race program's own setting is never written.
    EXPECT_EQ(store_.read(QStringLiteral("TRAKON11"), QStringLiteral("Allgemein"), QStringLiteral("Spuren"),
                          QString()),
              "6");
}

TEST_F(ParametersTest, ARaceProgramLaneCountOfZeroFallsBackToOurs) {
    raceProgramLanes("0");
    EXPECT_EQ(restore().spuren, "4");
    own("Spuren", "5");
    EXPECT_EQ(restore().spuren, "5");
    // Only exactly "0" falls back: other texts are the race program's to give.
    raceProgramLanes(" 0");
    EXPECT_EQ(restore().spuren, " 0");
}

// Switch 5 is held at 0 while switch 2 is 0, and save() writes the corrected value, not the stored
// 1 it came from. That is why CHK5 has to be set to 1 again below.
TEST_F(ParametersTest, StintDetailsFollowTheStintOverview) {
    own("CHK2", "0");
    own("CHK5", "1");
    const Parameters p = restore();
    EXPECT_EQ(p.chk[2], 0);
    EXPECT_EQ(p.chk[5], 0);
    p.save(store_);
    EXPECT_EQ(stored("CHK5"), "0");

    own("CHK2", "1");
    own("CHK5", "1");
    EXPECT_EQ(restore().chk[5], 1);
}

// The values are chosen to differ from the defaults: switch 4 defaults to 0 and the others here to
// 1. So " 0" giving 1 shows that blanks are not trimmed before the comparison.
TEST_F(ParametersTest, SwitchValuesOtherThanZeroOneTwoTakeTheDefault) {
    own("CHK4", "2");
    own("CHK0", "0");
    own("CHK1", "3");
    own("CHK3", "ja");
    own("CHK6", " 0");
    own("CHK7", "");
    own("CHK8", "-1");
    const Parameters p = restore();
    EXPECT_EQ(p.chk[4], 2); // "Top 20 Zeiten" grayed
    EXPECT_EQ(p.chk[0], 0);
    EXPECT_EQ(p.chk[1], 1);
    EXPECT_EQ(p.chk[3], 1);
    EXPECT_EQ(p.chk[6], 1);
    EXPECT_EQ(p.chk[7], 1);
    EXPECT_EQ(p.chk[8], 1);
}

TEST_F(ParametersTest, TextsAreStoredAndRestoredUnchanged) {
    Parameters p;
    // Texts that are no sensible numbers go through as they are; saving and restoring do not judge
    // them.
    p.spuren = QStringLiteral("2.5");
    p.anomalie = QStringLiteral("abc");
    p.minZeit = QStringLiteral(" 0,5");
    p.ordner = QStringLiteral("C:\\Rennen\\");
    // Switch 2 has to be 1 here, or restoring would reset switch 5 and the comparison at the end
    // would fail.
    p.chk = {0, 1, 1, 0, 2, 1, 0, 1, 0};
    p.farbe[7] = QStringLiteral("#abcdef");
    p.save(store_);
    store_.sync();
    EXPECT_EQ(stored("CHK4"), "2");
    EXPECT_EQ(stored("Ordner"), "C:\\Rennen\\");
    const SettingsStore again = SettingsStore::inFolder(settings_.path());
    EXPECT_EQ(Parameters::restore(again, program_.path()), p);
}

TEST_F(ParametersTest, AnUnwritableProgramFolderSendsReportsToTheDocuments) {
    const QString documents =
        QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // A folder that does not exist counts as unwritable, and so does an empty path.
    EXPECT_EQ(Parameters::restore(store_, program_.filePath(QStringLiteral("fehlt"))).ordner, documents);
    EXPECT_EQ(Parameters::restore(store_, QString()).ordner, documents);
    own("Ordner", "");
    EXPECT_EQ(restore().ordner, ""); // a stored text, even an empty one, is the user's
}

// Gives the message of a ParameterError, or a marker when the text was accepted. Other exceptions
// pass through and fail the test.
QString overrideError(Parameters& p, const char* text) {
    try {
        p.applyOverride(QString::fromUtf8(text));
    } catch (const ParameterError& e) {
        return e.message();
    }
    return QStringLiteral("<kein Fehler>");
}

TEST(ParameterOverride, KeysInAnyCase) {
    Parameters p;
    p.applyOverride(QStringLiteral("spuren=6"));
    p.applyOverride(QStringLiteral("ANOMALIE=12"));
    p.applyOverride(QStringLiteral("MinZeit="));
    // The first equals sign parts key and value, so a second one belongs to the folder's name.
    p.applyOverride(QStringLiteral("ordner=/tmp/a=b"));
    p.applyOverride(QStringLiteral("chk4=2"));
    // Colour keys count from 1 and switch keys from 0: Farbe8 is farbe[7], while CHK4 is chk[4].
    p.applyOverride(QStringLiteral("Farbe8=#00ff00"));
    EXPECT_EQ(p.spuren, "6");
    EXPECT_EQ(p.anomalie, "12");
    EXPECT_EQ(p.minZeit, "");
    EXPECT_EQ(p.ordner, "/tmp/a=b");
    EXPECT_EQ(p.chk[4], 2);
    EXPECT_EQ(p.farbe[7], "#00ff00");
}

TEST(ParameterOverride, MalformedOrUnknownIsAGermanError) {
    Parameters p;
    // A copy to show at the end that none of the refused overrides changed anything.
    const Parameters before = p;
    EXPECT_TRUE(overrideError(p, "Spuren").contains(QStringLiteral("SCHLÜSSEL=WERT")));
    EXPECT_TRUE(overrideError(p, "=5").contains(QStringLiteral("SCHLÜSSEL=WERT")));
    EXPECT_TRUE(overrideError(p, "Farbe=1").startsWith(QStringLiteral("Unbekannte Einstellung „Farbe“")));
    // CHK9 lies just above the last switch, CHK8, and Farbe0 just below the first colour, Farbe1.
    EXPECT_TRUE(overrideError(p, "CHK9=1").startsWith(QStringLiteral("Unbekannte Einstellung „CHK9“")));
    EXPECT_TRUE(overrideError(p, "Farbe0=#FFFFFF").startsWith(QStringLiteral("Unbekannte Einstellung")));
    EXPECT_EQ(overrideError(p, "CHK1=3"),
              QStringLiteral("Ungültiger Wert „3“ für CHK1: erlaubt sind 0, 1 und 2."));
    EXPECT_TRUE(
        overrideError(p, "Farbe1=rot").startsWith(QStringLiteral("Ungültige Farbe „rot“ für Farbe1")));
    // The length is right, but G is no hexadecimal digit.
    EXPECT_TRUE(overrideError(p, "Farbe1=#12345G").startsWith(QStringLiteral("Ungültige Farbe")));
    EXPECT_EQ(p, before);
}

TEST(ParameterOverride, TheSwitchRuleComesAfterAllOverrides) {
    Parameters p;
    p.chk[2] = 0;
    // CHK5 comes first, while switch 2 is still 0. Were the rule applied after each override,
    // switch 5 would fall back to 0 before CHK2=1 is read.
    p.applyOverrides({QStringLiteral("CHK5=1"), QStringLiteral("CHK2=1")});
    EXPECT_EQ(p.chk[5], 1);
    p.applyOverrides({QStringLiteral("CHK2=0")});
    EXPECT_EQ(p.chk[5], 0);
}

} // namespace
