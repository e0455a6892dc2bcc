#pragma once

#include "browser/lane_colours.h"
#include "browser/race_detail.h"
#include "browser/race_list.h"
#include "window/form_core.h"

#include <QColor>
#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace korax::session {
class SettingsStore;
struct Parameters;
} // namespace korax::session

namespace korax::window {

class DataSourceBar;
class FocusGuard;
class Prompts;
class SwitchBox;

// Form1, the main window. It gathers the inputs from its controls, asks the core and shows
// what comes back. Control arrays are std::arrays; their members share the array's object
// name and carry their position in the dynamic property "index".
class Form1 : public QWidget {
    Q_OBJECT
public:
    // The parameters are restored from the store at start-up and saved to it at closing.
    Form1(FormCore& core, session::SettingsStore& store, Prompts& prompts, QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up: database choice by the argument text, lock-file check, stored parameters,
    // lane colours, schema version, title, race list. False when the database cannot be
    // opened: the message has been shown and the program should end without saving.
    bool load(const QStringList& argumentsAfterProgram);

    // Closing saves the parameters unless this was turned off (failed start, screenshot).
    void setSaveOnClose(bool save) { saveOnClose_ = save; }

    // The window's module variables.
    int koraxVers() const noexcept { return koraxVers_; }
    const QString& angemeldeteUser() const noexcept { return angemeldeteUser_; } // " 2 Benutzer angemeldet"
    const browser::LaneColours& farben() const noexcept { return farben_; }
    const browser::RaceDetail& detail() const noexcept { return detail_; }
    const browser::RaceList& raceList() const noexcept { return races_; }
    QColor command3Colour() const { return command3Colour_; }

    // The named routines.
    void LdbPruefen();             // the lock file's users: AngemeldeteUser and Label6
    void RennenFuellen();          // fills the race list and selects the newest race
    void lbRennen_FelderFuellen(); // fills the detail view of the selected race
    void FarbLBFuellen();          // fills List1 with the lane colours
    // Shows a detail view that the core filled.
    void showDetail();

public slots:
    // The qualification editor diaQuali for the selected result row; once it is closed the
    // detail view is filled again.
    virtual void openQualiEditor();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The controls, named for what they do; tests and scripts find them by the names the form
    // gives them (in the comments), and the members of a control array share theirs and carry
    // their "index".
    QLabel* raceCaption_ = nullptr;              // lblRennen
    QComboBox* databaseChoice_ = nullptr;        // cbDatenbank, hidden: the database's name
    QLabel* outputFolderCaption_ = nullptr;      // lblAusgabePfad
    QLineEdit* outputFolder_ = nullptr;          // AusgabePfad: the output folder
    QListWidget* raceList_ = nullptr;            // lbRennen; item data: the race id
    std::array<QLabel*, 11> resultHeaders_{};    // lblErgebnis: by the index of their list
    std::array<QListWidget*, 11> resultLists_{}; // lbErgebnis: the results, one list per column
    QLabel* topLapsCaption_ = nullptr;           // lblTop10
    QListWidget* topLaps_ = nullptr;             // List2: the ten fastest laps of every lane
    std::array<QListWidget*, 2> raceInfo_{};     // lbRennInfo: the race row, names and values
    std::array<SwitchBox*, 9> reportSwitches_{}; // chkAusgabe, by report::chk::Index
    QPushButton* reportButton_ = nullptr;        // cmdAusgabe: writes the report
    DataSourceBar* mainSourceBar_ = nullptr;     // DataKorax: the race queries' source
    DataSourceBar* lookupSourceBar_ = nullptr;   // DataKorax1: the drivers' and stints' source
    QLabel* raceStart_ = nullptr;                // RStart: as the lap file takes it
    QLabel* track_ = nullptr;                    // Strecke
    QLineEdit* laneCount_ = nullptr;             // txtSpuren
    QLabel* raceType_ = nullptr;                 // Typ
    QLabel* raceTime_ = nullptr;                 // Zeit
    QLabel* raceMode_ = nullptr;                 // Modus
    QLineEdit* anomalyLimit_ = nullptr;          // txtAnomalie: the anomaly threshold
    QLineEdit* minLapTime_ = nullptr;            // txtMinZeit: the minimum lap time
    QLabel* inUseWarning_ = nullptr;             // Label6: while the race program holds the file
    QLabel* qualiHint_ = nullptr;                // Label5: a double click opens the editor
    QPushButton* aboutButton_ = nullptr;         // Command2, "Info": the about dialog
    QListWidget* laneColourList_ = nullptr;      // List1: the lane colours
    QPushButton* colourButton_ = nullptr;        // Command3: colours the lane selected in List1
    QPushButton* lapFileButton_ = nullptr;       // Command1, hidden: the lap file (Ctrl+Shift+S)

    // The controls in the order the form creates them, which is the order of the Tab key.
    void buildControls();
    void useFormFont();
    void buildTopRow();
    void buildResultColumns();
    void buildTopLaps();
    void buildRaceInfo();
    void buildReportSwitches();
    void buildReportButton();
    void buildRaceFields();
    void buildInUseWarning();
    void buildAboutButton();
    void buildLaneColours();
    void buildHiddenControls();
    void guardNumberFields();

    void connectEvents();
    void showRaceList();

    // Event handlers, as the form routes them.
    void lbRennen_Click();
    void lbErgebnis_Click(int index);
    void lbErgebnis_DblClick(int index);
    void lbRennInfo_Click(int index);
    void chkAusgabe_Click(int index);
    void List1_Click();
    void Command3_Click();
    void cmdAusgabe_Click();
    void Command1_Click();
    void Command2_Click();
    void cbDatenbank_Click();

    void applyParameters(const session::Parameters& p);
    session::Parameters currentParameters() const;
    CommandInputs commandInputs() const;
    void setCommand3Colour(const QColor& colour);
    // The mended failure rule: the message of a failing handler is shown, the window goes on.
    template <typename F> void guarded(F&& handler);
    void showFailure(const QString& message);

    FormCore& core_;
    session::SettingsStore& store_;
    Prompts& prompts_;
    FocusGuard* focusGuard_ = nullptr;
    bool saveOnClose_ = true;

    int koraxVers_ = 0;
    QString angemeldeteUser_;
    browser::LaneColours farben_;
    browser::RaceList races_;
    browser::RaceDetail detail_;
    QColor command3Colour_ = Qt::white;
};

} // namespace korax::window
