#pragma once

// What every window test shares: a recording stand-in for the prompts, a scripted core, and a
// main that runs on the offscreen platform with its own HOME and settings folder, so that no
// test blocks on a dialog or touches the user's files.

#include "session/settings_store.h"
#include "window/data_source_bar.h"
#include "window/form_core.h"
#include "window/prompts.h"
#include "window/switch_box.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace korax::window::test {

// The controls of the main window as a user's script finds them: by their object names, the
// members of a control array by their "index" property. Missing ones come back as nullptr.
template <class W> W* control(const QWidget& form, const char* name) {
    return form.findChild<W*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}
template <class W, std::size_t N> std::array<W*, N> controlArray(const QWidget& form, const char* name) {
    std::array<W*, N> members{};
    for (W* w : form.findChildren<W*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)) {
        const int index = w->property("index").toInt();
        if (index >= 0 && std::size_t(index) < N)
            members[std::size_t(index)] = w;
    }
    return members;
}

struct Form1Controls {
    explicit Form1Controls(const QWidget& f)
        : lblRennen(control<QLabel>(f, "lblRennen")), cbDatenbank(control<QComboBox>(f, "cbDatenbank")),
          lblAusgabePfad(control<QLabel>(f, "lblAusgabePfad")),
          AusgabePfad(control<QLineEdit>(f, "AusgabePfad")), lbRennen(control<QListWidget>(f, "lbRennen")),
          lblErgebnis(controlArray<QLabel, 11>(f, "lblErgebnis")),
          lbErgebnis(controlArray<QListWidget, 11>(f, "lbErgebnis")),
          lblTop10(control<QLabel>(f, "lblTop10")), List2(control<QListWidget>(f, "List2")),
          lbRennInfo(controlArray<QListWidget, 2>(f, "lbRennInfo")),
          chkAusgabe(controlArray<window::SwitchBox, 9>(f, "chkAusgabe")),
          cmdAusgabe(control<QPushButton>(f, "cmdAusgabe")),
          DataKorax(control<window::DataSourceBar>(f, "DataKorax")),
          DataKorax1(control<window::DataSourceBar>(f, "DataKorax1")), RStart(control<QLabel>(f, "RStart")),
          Strecke(control<QLabel>(f, "Strecke")), txtSpuren(control<QLineEdit>(f, "txtSpuren")),
          Typ(control<QLabel>(f, "Typ")), Zeit(control<QLabel>(f, "Zeit")),
          Modus(control<QLabel>(f, "Modus")), txtAnomalie(control<QLineEdit>(f, "txtAnomalie")),
          txtMinZeit(control<QLineEdit>(f, "txtMinZeit")), Label6(control<QLabel>(f, "Label6")),
          Label5(control<QLabel>(f, "Label5")), Command2(control<QPushButton>(f, "Command2")),
          List1(control<QListWidget>(f, "List1")), Command3(control<QPushButton>(f, "Command3")),
          Command1(control<QPushButton>(f, "Command1")) {}

    QLabel* lblRennen;
    QComboBox* cbDatenbank;
    QLabel* lblAusgabePfad;
    QLineEdit* AusgabePfad;
    QListWidget* lbRennen;
    std::array<QLabel*, 11> lblErgebnis;
    std::array<QListWidget*, 11> lbErgebnis;
    QLabel* lblTop10;
    QListWidget* List2;
    std::array<QListWidget*, 2> lbRennInfo;
    std::array<window::SwitchBox*, 9> chkAusgabe;
    QPushButton* cmdAusgabe;
    window::DataSourceBar* DataKorax;
    window::DataSourceBar* DataKorax1;
    QLabel* RStart;
    QLabel* Strecke;
    QLineEdit* txtSpuren;
    QLabel* Typ;
    QLabel* Zeit;
    QLabel* Modus;
    QLineEdit* txtAnomalie;
    QLineEdit* txtMinZeit;
    QLabel* Label6;
    QLabel* Label5;
    QPushButton* Command2;
    QListWidget* List1;
    QPushButton* Command3;
    QPushButton* Command1;
};

inline Form1Controls controls(const QWidget& form) {
    return Form1Controls(form);
}

struct RecordingPrompts final : window::Prompts {
    struct Message {
        QString text;
        Icon icon;
    };
    std::vector<Message> messages;
    std::optional<QColor> colourAnswer; // nullopt: the user cancels
    std::optional<QColor> colourAskedWith;
    std::vector<QString> modalTitles;
    std::function<void(QDialog&)> onModal;
    bool noBrowser = false; // no program can be started for a document

    void message(QWidget*, const QString& text, Icon icon) override { messages.push_back({text, icon}); }
    std::optional<QColor> chooseColour(QWidget*, const QColor& initial) override {
        colourAskedWith = initial;
        return colourAnswer;
    }
    void runModal(QDialog& dialog) override {
        modalTitles.push_back(dialog.windowTitle());
        if (onModal)
            onModal(dialog);
    }
    // To the desktop as the program does, where the test's URL handler takes it.
    bool openDocument(const QString& file) override {
        return !noBrowser && window::Prompts::openDocument(file);
    }
    QString lastText() const { return messages.empty() ? QString() : messages.back().text; }
};

// A core that answers from fields the test sets; every call is counted.
struct ScriptedCore final : window::FormCore {
    QString databaseName;
    QStringList calls;
    int koraxVers = 2;
    QString failOn; // the name of a call that throws
    // Fills the race list as the core would; none: no races.
    std::function<void(browser::RaceList&)> races;
    std::function<void(browser::RaceDetail&, const browser::DetailInputs&)> detail;
    std::vector<window::CommandInputs> reports, lapFiles;
    std::function<void()> duringWrite; // runs inside the report and the lap file
    // The report's file. Empty, so that no test hands a file to the desktop's browser unless
    // it catches the call.
    QString reportFile;

    void call(const QString& name) {
        calls << name;
        if (name == failOn)
            throw std::runtime_error(("Fehler in " + name).toStdString());
    }

    void setDatabaseName(const QString& fileName) override {
        call("setDatabaseName");
        databaseName = fileName;
    }
    void probeDatabase(const QString&) override { call("probeDatabase"); }
    void refreshDataKorax() override { call("refreshDataKorax"); }
    void refreshDataKorax1() override { call("refreshDataKorax1"); }
    void closeDataSources() override { call("closeDataSources"); }
    int detectKoraxVers() override {
        call("detectKoraxVers");
        return koraxVers;
    }
    void rennenFuellen(browser::RaceList& list) override {
        call("rennenFuellen");
        list.clear();
        if (races)
            races(list);
    }
    void felderFuellen(browser::RaceDetail& view, const browser::DetailInputs& in) override {
        call("felderFuellen");
        if (detail)
            detail(view, in);
    }
    window::ReportOutcome writeReport(const window::CommandInputs& in) override {
        call("writeReport");
        if (duringWrite)
            duringWrite();
        reports.push_back(in);
        return {in.parameters.ordner + "/", reportFile};
    }
    QString writeLapFile(const window::CommandInputs& in) override {
        call("writeLapFile");
        if (duringWrite)
            duringWrite();
        lapFiles.push_back(in);
        return in.parameters.ordner + "/Korax2Web.srt";
    }
};

// A settings store of its own in a temporary folder, as the window's parameters live between runs.
struct TestStore {
    QTemporaryDir folder;
    session::SettingsStore store = session::SettingsStore::inFolder(folder.path());

    void setOwn(const QString& key, const QString& value) {
        store.write("KORAX2WEB", "Parameter", key, value);
    }
    void setRaceProgram(const QString& key, const QString& value) {
        store.write("TRAKON11", "Allgemein", key, value);
    }
    // What is on disk now, read by a store of its own.
    QString ownOnDisk(const QString& key) const {
        return session::SettingsStore::inFolder(folder.path())
            .read("KORAX2WEB", "Parameter", key, "<absent>");
    }
};

// Runs a Qt Test class in a private HOME and settings folder on the offscreen platform.
template <typename TestClass> int runWindowTest(int argc, char** argv) {
    // Offscreen unless a test run names a platform (an X server for a closer look).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("KORAX2WEB_SETTINGS_DIR", (home.path() + "/settings").toUtf8());
    QDir(home.path()).mkpath("runtime");
    QFile::setPermissions(home.path() + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toUtf8());
    // Numbers in the C format unless a test names another.
    qputenv("LC_ALL", "C");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    TestClass tests;
    return QTest::qExec(&tests, argc, argv);
}

// The texts of a list's rows, and the selected row (-1 when none).
inline QStringList rows(const QListWidget* list) {
    QStringList r;
    for (int i = 0; i < list->count(); ++i)
        r << list->item(i)->text();
    return r;
}

inline int selected(const QListWidget* list) {
    const auto items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.front());
}

} // namespace korax::window::test

#define KORAX_WINDOW_TEST_MAIN(TestClass)                                                                    \
    int main(int argc, char** argv) {                                                                        \
        return korax::window::test::runWindowTest<TestClass>(argc, argv);                                    \
    }
