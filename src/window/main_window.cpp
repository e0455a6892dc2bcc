/*
 * Lays out a fixed-size window by hand and ties its controls to the race database behind FormCore.
 * The constructor only builds and connects; load must follow once, to bind the database, restore
 * the parameters and fill the race list. From then on control runs through Qt signals: selecting a
 * race has the core fill detail_, which is copied into the lists and fields, and the report
 * commands gather the same controls into one input value. Lists are refilled with their signals
 * blocked, so a refill raises no selection handler. Exceptions from the core end as a message
 * through Prompts.
 */
#include "window/main_window.h"

#include "base/db_error.h"
#include "db/file_lookup.h"
#include "race/lock_file.h"
#include "race/quali_messages.h"
#include "session/parameters.h"
#include "session/report_switches.h"
#include "session/settings_store.h"
#include "text/number_format.h"
#include "window/about_dialog.h"
#include "window/app_info.h"
#include "window/data_source_bar.h"
#include "window/focus_guard.h"
#include "window/number_rules.h"
#include "window/progress_dialog.h"
#include "window/prompts.h"
#include "window/quali_dialog.h"
#include "window/startup.h"
#include "window/switch_box.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <exception>
#include <vector>

namespace korax::window {

namespace {

// The list font of the form, "Courier" 9.75 point, or the system's fixed-pitch font where no
// Courier is installed.
QFont courierFont() {
    QFont f(QStringLiteral("Courier"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSizeF(9.75);
    // QFontInfo describes the font Qt really resolved, not the one asked for, so a proportional
    // substitute for Courier shows up here. The system font brings its own size, hence the second
    // setPointSizeF.
    if (!QFontInfo(f).fixedPitch()) {
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setPointSizeF(9.75);
    }
    return f;
}

// Controls of one group share an object name, as the eleven lists named lbErgebnis do; the dynamic
// property "index" tells them apart.
void setIndex(QWidget* w, int index) {
    w->setProperty("index", index);
}

// The form's kinds of control, by object name, text and place.
QLabel* addLabel(QWidget* form, const QString& name, const QString& text, QRect place) {
    // The form becomes the parent and so the owner; the pointers handed back by these helpers must
    // not be deleted by the caller.
    auto* l = new QLabel(text, form);
    l->setObjectName(name);
    l->setGeometry(place);
    return l;
}
// A label framed as a read-only field.
QLabel* addField(QWidget* form, const QString& name, const QString& text, QRect place) {
    QLabel* l = addLabel(form, name, text, place);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setIndent(3);
    return l;
}
QLineEdit* addTextBox(QWidget* form, const QString& name, const QString& text, QRect place) {
    auto* t = new QLineEdit(text, form);
    t->setObjectName(name);
    t->setGeometry(place);
    return t;
}
QListWidget* addList(QWidget* form, const QString& name, QRect place) {
    auto* l = new QListWidget(form);
    l->setObjectName(name);
    l->setGeometry(place);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    // All rows are of equal height, so the view can measure one and reuse the result.
    l->setUniformItemSizes(true);
    return l;
}

// The selected row of a single-selection list; -1 when none is selected.
int selectedRow(const QListWidget* list) {
    // Goes by the selection and not by currentRow(), because a list can keep a current row after
    // its selection has been cleared.
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.front());
}

// Selects a row as a click would; a list whose row is already selected does not hear of it.
void selectRow(QListWidget* list, int row) {
    // This early return ends the mutual calls of the lists: each list that gets a new selection
    // raises its own handler, which comes back here for all the others.
    if (selectedRow(list) == row)
        return;
    // A row the list does not have clears it instead: row 5 in a list of 3 rows leaves nothing
    // selected rather than an old, unrelated row.
    if (row < 0 || row >= list->count())
        list->clearSelection();
    else
        list->setCurrentRow(row);
}

// Without horizontal bars the viewports of equally high lists stay equally high, so one scroll
// value means the same top row in each. The list named by withBar keeps its vertical bar policy.
void scrollTogether(const std::vector<QListWidget*>& lists, QListWidget* withBar) {
    for (QListWidget* list : lists) {
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (list != withBar)
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The lambda holds its own copy of the vector, since the argument is gone by the time a
        // bar moves. Setting a bar to the value it already has emits nothing, so the round of
        // updates comes to an end.
        QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, withBar, [lists](int value) {
            for (QListWidget* other : lists)
                other->verticalScrollBar()->setValue(value);
        });
    }
}

// The blocker silences the list's own signals, not those of its internal model, so the view still
// repaints. The old selection is dropped without itemSelectionChanged; callers that depend on the
// selection must reset what hangs on it themselves.
void fillList(QListWidget* list, const QStringList& rows) {
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(rows);
}

QChar regionalDecimalSeparator() {
    return text::systemDecimalSeparator();
}

} // namespace

// Building comes before connecting: connect needs the controls to exist, and the design values set
// while building raise no handler. The core is used by reference, so it must outlive the window.
Form1::Form1(FormCore& core, session::SettingsStore& store, Prompts& prompts, QWidget* parent)
    : QWidget(parent), core_(core), store_(store), prompts_(prompts) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(designTitle());
    setFixedSize(1050, 560);
    buildControls();
    connectEvents();
}

Form1::~Form1() = default;

// For handlers called by Qt, whose event loop is not made to carry exceptions out of a slot. The
// first matching clause wins, so DbError with its QString message stands before the general one,
// whose what() is decoded as UTF-8. After a throw the rest of the handler is skipped. The template
// is defined here and can therefore be instantiated only in this source file.
template <typename F> void Form1::guarded(F&& handler) {
    try {
        handler();
    } catch (const base::DbError& e) {
        showFailure(e.message());
    } catch (const std::exception& e) {
        showFailure(QString::fromUtf8(e.what()));
    }
}

void Form1::showFailure(const QString& message) {
    prompts_.message(this, message, Prompts::Icon::Warning);
}

// The font comes first so that the controls take it over from the window. guardNumberFields comes
// last because it needs the text boxes made by buildRaceFields. Creation order is also Qt's
// default tab order, so moving a call changes how the Tab key travels.
void Form1::buildControls() {
    useFormFont();
    buildTopRow();
    buildResultColumns();
    buildTopLaps();
    buildRaceInfo();
    buildReportSwitches();
    buildReportButton();
    buildRaceFields();
    buildInUseWarning();
    buildAboutButton();
    buildLaneColours();
    buildHiddenControls();
    guardNumberFields();
}

void Form1::useFormFont() {
    // The form was laid out for a narrow 8 point sans serif; a condensed face keeps the captions
    // inside their places where the classic faces are not installed.
    QFont formFont = font();
    // Qt tries the families from left to right; the font the window had before stands last as the
    // fallback.
    formFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                          QStringLiteral("Tahoma"), QStringLiteral("Arial"),
                          QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans Condensed"),
                          formFont.family()});
    formFont.setPointSizeF(8.25);
    setFont(formFont);
}

// The database choice (hidden), the output folder and the race list.
void Form1::buildTopRow() {
    raceCaption_ = addLabel(this, QStringLiteral("lblRennen"), QStringLiteral("Rennen"), {8, 10, 60, 16});
    // Never shown, yet its text is the name of the database file in use: load, LdbPruefen,
    // openQualiEditor and cbDatenbank_Click read it from here. Being editable, it can hold a name
    // without an entry being chosen.
    databaseChoice_ = new QComboBox(this);
    databaseChoice_->setObjectName(QStringLiteral("cbDatenbank"));
    databaseChoice_->setEditable(true);
    databaseChoice_->setEditText(QStringLiteral("Combo1"));
    databaseChoice_->setGeometry(80, 6, 140, 22);
    databaseChoice_->hide();
    outputFolderCaption_ =
        addLabel(this, QStringLiteral("lblAusgabePfad"), QStringLiteral("Ausgabe Pfad :"), {248, 10, 84, 16});
    outputFolderCaption_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    outputFolder_ = addTextBox(this, QStringLiteral("AusgabePfad"), QString(), {336, 6, 356, 22});

    raceList_ = addList(this, QStringLiteral("lbRennen"), {8, 32, 684, 86});
}

// The eleven result columns; the hidden id column stands last.
void Form1::buildResultColumns() {
    struct Column {
        int index;
        const char* header;
        int width;
    };
    // The rows stand in screen order, while index is the slot in resultLists_ and in
    // detail_.lbErgebnis. The two differ: 9 stands between 6 and 7. The numbers 0 to 10 must each
    // occur once, or a slot is left without a list.
    const Column columns[] = {{0, "Platz", 30},     {1, "Fahrer", 118}, {2, "Auto", 104},
                              {3, "Runden", 66},    {4, "Zeit", 70},    {5, "Erster", 54},
                              {6, "Nächster", 58},  {9, "Q-Platz", 50}, {7, "Q-Zeit", 62},
                              {10, "Q-Runden", 72}, {8, "ID", 40}};
    int x = 8;
    for (const Column& c : columns) {
        const bool hidden = c.index == 8;
        // The visible widths add up to 684, so x runs from 8 to 692, the right edge of the race
        // list. The hidden column has a fixed place, 652 + 40 = 692, and does not advance x. It is
        // filled and selected like the others, because the qualification editor takes the id from
        // it.
        const int left = hidden ? 652 : x;
        QLabel* header = addLabel(this, QStringLiteral("lblErgebnis"), QString::fromUtf8(c.header),
                                  {left, 124, c.width, 16});
        setIndex(header, c.index);
        QListWidget* l = addList(this, QStringLiteral("lbErgebnis"), {left, 140, c.width, 150});
        setIndex(l, c.index);
        if (c.index == 7 || c.index == 9 || c.index == 10)
            l->setToolTip(QStringLiteral("Doppelklick zur Eingabe der Quali Daten"));
        if (hidden) {
            header->hide();
            l->hide();
        } else {
            x += c.width;
        }
        resultHeaders_[std::size_t(c.index)] = header;
        resultLists_[std::size_t(c.index)] = l;
    }
}

// The right third: the fastest laps of every lane.
void Form1::buildTopLaps() {
    topLapsCaption_ = addLabel(this, QStringLiteral("lblTop10"), QStringLiteral("Top 10 Runden pro Spur"),
                               {700, 10, 342, 16});
    topLaps_ = addList(this, QStringLiteral("List2"), {700, 32, 342, 520});
    topLaps_->setFont(courierFont());
}

// Lower left: the race information.
void Form1::buildRaceInfo() {
    for (int i = 0; i < 2; ++i) {
        raceInfo_[std::size_t(i)] = addList(this, QStringLiteral("lbRennInfo"),
                                            i == 0 ? QRect(8, 296, 82, 256) : QRect(92, 296, 80, 256));
        setIndex(raceInfo_[std::size_t(i)], i);
    }
}

// Lower middle: the report switches in three columns, and the bars of the two data sources.
void Form1::buildReportSwitches() {
    struct Switch {
        const char* caption;
        QRect place;
        int value; // the form's design value
        bool visible;
    };
    // The position in this table is the switch's index, used by chkAusgabe_Click and for the chk
    // values of the parameters. Reordering the rows would give stored values to other switches.
    // The invisible switch keeps its slot and its value is stored too.
    const Switch switches[9] = {
        {"Wertung", {180, 296, 96, 18}, 1, true},
        {"Qualifikation", {180, 314, 96, 18}, 1, true},
        {"Stintübersicht", {278, 296, 98, 18}, 1, true},
        {"auf neuer Seite", {278, 332, 66, 18}, 1, false},
        {"Top 20 Zeiten", {180, 332, 96, 18}, 0, true},
        {"Stint Details", {278, 314, 98, 18}, 0, true},
        {"Ausgabe im Browser öffnen", {180, 358, 164, 18}, 1, true},
        {"Spurübersicht", {378, 296, 98, 18}, 1, true},
        {"Fahrerübersicht", {378, 314, 98, 18}, 1, true},
    };
    for (int i = 0; i < 9; ++i) {
        const Switch& s = switches[i];
        auto* box = new SwitchBox(QString::fromUtf8(s.caption), this);
        box->setObjectName(QStringLiteral("chkAusgabe"));
        setIndex(box, i);
        box->setGeometry(s.place);
        box->setValue(s.value);
        box->setVisible(s.visible);
        reportSwitches_[std::size_t(i)] = box;
    }

    mainSourceBar_ = new DataSourceBar(QStringLiteral("DataKorax"), this);
    mainSourceBar_->setGeometry(346, 336, 130, 18);
    lookupSourceBar_ = new DataSourceBar(QStringLiteral("DataKorax1"), this);
    lookupSourceBar_->setGeometry(346, 356, 130, 18);
}

void Form1::buildReportButton() {
    reportButton_ = new QPushButton(QStringLiteral("HTML Ausgabe"), this);
    reportButton_->setObjectName(QStringLiteral("cmdAusgabe"));
    QFont big(QStringLiteral("MS Sans Serif"));
    big.setStyleHint(QFont::SansSerif);
    big.setPointSizeF(13.5);
    big.setBold(true);
    reportButton_->setFont(big);
    reportButton_->setGeometry(180, 380, 296, 38);
}

// Below the button: five rows of caption and field.
void Form1::buildRaceFields() {
    const int lx = 180, fx = 230;
    addLabel(this, QStringLiteral("lblStart"), QStringLiteral("Start "), {lx, 426, 48, 16});
    // The fields start with their own names as text, until showDetail writes the values of a race.
    // The three text boxes below start with design values, which applyParameters replaces.
    raceStart_ = addField(this, QStringLiteral("RStart"), QStringLiteral("Rennstart"), {fx, 424, 246, 20});
    addLabel(this, QStringLiteral("lblStrecke"), QStringLiteral("Strecke"), {lx, 448, 48, 16});
    track_ = addField(this, QStringLiteral("Strecke"), QStringLiteral("Strecke"), {fx, 446, 246, 20});
    addLabel(this, QStringLiteral("lblSpuren"), QStringLiteral("Spuren"), {lx, 470, 48, 16});
    laneCount_ = addTextBox(this, QStringLiteral("txtSpuren"), QStringLiteral("4"), {fx, 468, 40, 20});
    addLabel(this, QStringLiteral("lblTyp"), QStringLiteral("Typ"), {278, 470, 28, 16});
    raceType_ = addField(this, QStringLiteral("Typ"), QStringLiteral("Typ"), {308, 468, 168, 20});
    addLabel(this, QStringLiteral("lblZeit"), QStringLiteral("Zeit"), {lx, 492, 48, 16});
    raceTime_ = addField(this, QStringLiteral("Zeit"), QStringLiteral("Zeit"), {fx, 490, 100, 20});
    addLabel(this, QStringLiteral("lblModus"), QStringLiteral("Modus"), {336, 492, 40, 16});
    raceMode_ = addField(this, QStringLiteral("Modus"), QStringLiteral("Modus"), {378, 490, 98, 20});
    addLabel(this, QStringLiteral("lblAnomalie"), QStringLiteral("Anomalie"), {lx, 514, 48, 16});
    anomalyLimit_ = addTextBox(this, QStringLiteral("txtAnomalie"), QStringLiteral("8"), {fx, 512, 56, 20});
    anomalyLimit_->setToolTip(
        QStringLiteral("Runden mit Zeitem größer des Anomaliewertes werden ausgeweisen."));
    addLabel(this, QStringLiteral("lblMinZeit"), QStringLiteral("MinZeit"), {336, 514, 40, 16});
    minLapTime_ = addTextBox(this, QStringLiteral("txtMinZeit"), QStringLiteral("1"), {378, 512, 56, 20});
    minLapTime_->setToolTip(
        QStringLiteral("Die minimal schnellste Runde einschränken für den Fall von Fehlmessungen."));
}

// Lower right of the left two thirds: shown while the race program holds the database.
void Form1::buildInUseWarning() {
    inUseWarning_ =
        addLabel(this, QStringLiteral("Label6"), race::databaseInUseMessage(), {484, 296, 208, 50});
    inUseWarning_->setWordWrap(true);
    inUseWarning_->setAlignment(Qt::AlignCenter);
    // A label does not paint its palette's background by itself; without this the yellow would not
    // appear.
    inUseWarning_->setAutoFillBackground(true);
    QPalette p = inUseWarning_->palette();
    p.setColor(QPalette::Window, Qt::yellow);
    p.setColor(QPalette::WindowText, QColor(192, 0, 0));
    inUseWarning_->setPalette(p);
    QFont f = inUseWarning_->font();
    f.setBold(true);
    inUseWarning_->setFont(f);
    // Hidden until LdbPruefen finds users. The hidden state is also read as a flag by
    // lbErgebnis_DblClick, so showing or hiding this label decides whether qualification data can
    // be edited.
    inUseWarning_->hide();
}

void Form1::buildAboutButton() {
    aboutButton_ = new QPushButton(QStringLiteral("Info"), this);
    aboutButton_->setObjectName(QStringLiteral("Command2"));
    aboutButton_->setGeometry(484, 352, 208, 26);
}

// The lanes' colours and the button that chooses one.
void Form1::buildLaneColours() {
    laneColourList_ = addList(this, QStringLiteral("List1"), {484, 386, 112, 140});
    laneColourList_->setFont(courierFont());
    laneColourList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    laneColourList_->setToolTip(QStringLiteral("Farbzuweisung für die einzelenen Spuren."));
    colourButton_ = new QPushButton(QStringLiteral("Farbe zuweisem"), this);
    colourButton_->setObjectName(QStringLiteral("Command3"));
    colourButton_->setGeometry(600, 386, 92, 140);
    // Gives command3Colour_ its first value, which the colour dialog is opened with. The object
    // name must be set before, because the style sheet selects the button by it.
    setCommand3Colour(Qt::white);
}

// The lap file's button, reached by the keyboard alone, and the qualification hint.
void Form1::buildHiddenControls() {
    lapFileButton_ = new QPushButton(QStringLiteral("Erzeuge SRT Datei"), this);
    lapFileButton_->setObjectName(QStringLiteral("Command1"));
    lapFileButton_->setGeometry(484, 532, 208, 20);
    lapFileButton_->hide();

    qualiHint_ = addLabel(
        this, QStringLiteral("Label5"),
        QStringLiteral("Zum ändern der Qualidaten einen Eintrag oben mit einem Doppleklick auswählen."),
        {8, 290, 164, 0});
    qualiHint_->setWordWrap(true);
    qualiHint_->hide();
}

// The Validate rules.
void Form1::guardNumberFields() {
    focusGuard_ = new FocusGuard(this);
    // Each rule asks for the number format when it runs, so it goes by the format of that moment
    // and not by that of construction. The lambdas hold this; the guard is a child of the window
    // and goes with it.
    focusGuard_->guard(
        anomalyLimit_, [](const QString& t) { return anomalieAccepted(t, userNumberFormat()); },
        [this] { prompts_.message(this, anomalieMessage()); });
    focusGuard_->guard(
        minLapTime_, [](const QString& t) { return minZeitAccepted(t, userNumberFormat()); },
        [this] { prompts_.message(this, minZeitMessage()); });
}

void Form1::connectEvents() {
    // The result columns, and the two info columns, read as one table: one vertical scroll bar,
    // on the rightmost list, moves them all.
    scrollTogether(std::vector<QListWidget*>(resultLists_.begin(), resultLists_.end()), resultLists_[10]);
    scrollTogether(std::vector<QListWidget*>(raceInfo_.begin(), raceInfo_.end()), raceInfo_[1]);

    connect(raceList_, &QListWidget::itemSelectionChanged, this, &Form1::lbRennen_Click);
    for (int i = 0; i < 11; ++i) {
        // The index is captured by value, since the loop variable is gone when the signal arrives.
        connect(resultLists_[std::size_t(i)], &QListWidget::itemSelectionChanged, this,
                [this, i] { lbErgebnis_Click(i); });
        // The first press of a double click has already selected the row, and lbErgebnis_Click has
        // carried it to the other lists, before this handler runs.
        connect(resultLists_[std::size_t(i)], &QListWidget::itemDoubleClicked, this,
                [this, i] { lbErgebnis_DblClick(i); });
    }
    for (int i = 0; i < 2; ++i)
        connect(raceInfo_[std::size_t(i)], &QListWidget::itemSelectionChanged, this,
                [this, i] { lbRennInfo_Click(i); });
    // A value set in code raises the same handler as a click: stateChanged, not clicked.
    for (int i = 0; i < 9; ++i)
        connect(reportSwitches_[std::size_t(i)], &QCheckBox::stateChanged, this,
                [this, i] { chkAusgabe_Click(i); });
    connect(laneColourList_, &QListWidget::itemSelectionChanged, this, &Form1::List1_Click);
    connect(colourButton_, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(reportButton_, &QPushButton::clicked, this, &Form1::cmdAusgabe_Click);
    connect(lapFileButton_, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(aboutButton_, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(databaseChoice_, &QComboBox::currentIndexChanged, this, &Form1::cbDatenbank_Click);

    // Command1 stays hidden; its work is reached by the keyboard alone.
    auto* srt = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this);
    srt->setContext(Qt::WindowShortcut);
    // click() works on a hidden button as long as it is enabled, so the shortcut takes the same
    // path as a press would.
    connect(srt, &QShortcut::activated, lapFileButton_, &QPushButton::click);
}

// Each step builds on earlier ones: the sources are bound before they are refreshed, the user text
// from LdbPruefen goes into the title, the colours must be restored before FarbLBFuellen lists
// them, and the parameters must stand in the controls before RennenFuellen selects a race, because
// the detail view is computed from them. Returns false after showing the failure; main then ends
// with 1.
bool Form1::load(const QStringList& argumentsAfterProgram) {
    try {
        {
            // Adding the first entries makes the box choose one, which would run cbDatenbank_Click
            // in the middle of the start. Setting the index to -1 empties the edit text, so the
            // file name has to be set after it.
            const QSignalBlocker quiet(databaseChoice_);
            databaseChoice_->addItems(databaseChoices());
            databaseChoice_->setCurrentIndex(-1);
            databaseChoice_->setEditText(databaseFileName(argumentsAfterProgram));
        }
        core_.setDatabaseName(databaseChoice_->currentText());
        LdbPruefen();
        applyParameters(session::Parameters::restore(store_, QCoreApplication::applicationDirPath()));
        FarbLBFuellen();
        core_.refreshDataKorax();
        koraxVers_ = core_.detectKoraxVers();
        // windowTitle() still is the design title from the constructor here, and version and user
        // text are appended to it. This is one reason why load may run only once.
        setWindowTitle(windowTitle() + QString::number(koraxVers_) + QStringLiteral(" - ") +
                       angemeldeteUser_);
        // A failure while listing the races ends the load. A failure while filling the newest
        // race's details does not: it is caught in lbRennen_Click, shown there, and load still
        // returns true.
        RennenFuellen();
        return true;
    } catch (const base::DbError& e) {
        showFailure(e.message());
    } catch (const std::exception& e) {
        showFailure(QString::fromUtf8(e.what()));
    }
    // The controls may hold design values or half-restored parameters now; closing must not write
    // them over the stored ones.
    saveOnClose_ = false;
    return false;
}

// The probe throws when the database cannot be opened, so the users are counted only for a file
// that opened. A count above 0 shows the warning, which from then on also blocks the qualification
// editor.
void Form1::LdbPruefen() {
    const QString name = databaseChoice_->currentText();
    core_.probeDatabase(name);
    QCoreApplication::processEvents();
    const int users = race::lockFileUsers(name);
    angemeldeteUser_ = window::angemeldeteUser(users);
    if (users > 0)
        inUseWarning_->show();
}

// Setting a switch runs chkAusgabe_Click as a click would. If the stored values have the stint
// overview off but its details on, the handler turns the details off again, whichever of the two
// is set first. The colours go only into farben_; the list shows them after FarbLBFuellen.
void Form1::applyParameters(const session::Parameters& p) {
    laneCount_->setText(p.spuren);
    anomalyLimit_->setText(p.anomalie);
    minLapTime_->setText(p.minZeit);
    outputFolder_->setText(p.ordner);
    for (std::size_t n = 0; n < reportSwitches_.size(); ++n)
        reportSwitches_[n]->setValue(p.chk[n]);
    farben_ = p.farbe;
}

// The counterpart of applyParameters: texts are taken as typed, without conversion, and the
// colours from farben_ rather than from the list. Reads controls, so it belongs on the window's
// thread.
session::Parameters Form1::currentParameters() const {
    session::Parameters p;
    p.spuren = laneCount_->text();
    p.anomalie = anomalyLimit_->text();
    p.minZeit = minLapTime_->text();
    p.ordner = outputFolder_->text();
    for (std::size_t n = 0; n < reportSwitches_.size(); ++n)
        p.chk[n] = reportSwitches_[n]->value();
    p.farbe = farben_;
    return p;
}

CommandInputs Form1::commandInputs() const {
    // The values follow the order of the members of CommandInputs. The race id stays empty when no
    // race is selected.
    CommandInputs in{currentParameters(), std::nullopt, detail_, regionalDecimalSeparator()};
    if (const auto* race = races_.selected())
        in.raceId = race->id;
    return in;
}

// Used by load and by cbDatenbank_Click, which both catch what is thrown on from here.
void Form1::RennenFuellen() {
    try {
        core_.rennenFuellen(races_);
    } catch (...) {
        // The list shows what the model holds, also when the refill broke off.
        races_.select(-1);
        showRaceList();
        throw;
    }
    // Selecting the newest race is the list's Click, which fills the detail view.
    const int newest = races_.selectedIndex();
    // The model is set back to no selection while the list is rebuilt, so that both agree.
    // setCurrentRow below then raises lbRennen_Click, which selects the race in the model again.
    // With an empty race list the index is negative and nothing is selected.
    races_.select(-1);
    showRaceList();
    if (newest >= 0)
        raceList_->setCurrentRow(newest);
}

// Row n of the list is entry n of races_; lbRennen_Click passes the row number straight to the
// model, so nothing may sort or filter the list. An item created with the list as its parent
// appends itself.
void Form1::showRaceList() {
    const QSignalBlocker quiet(raceList_);
    raceList_->clear();
    for (const auto& entry : races_.entries()) {
        auto* item = new QListWidgetItem(entry.text, raceList_);
        item->setData(Qt::UserRole, entry.id);
    }
}

// A negative row means that the selection was cleared; the model then keeps its race. Otherwise
// the model is set first, because lbRennen_FelderFuellen takes the race from there.
void Form1::lbRennen_Click() {
    const int row = selectedRow(raceList_);
    if (row < 0)
        return;
    races_.select(row);
    guarded([this] { lbRennen_FelderFuellen(); });
}

// Takes the parameters from the controls each time, so edited limits count from the next fill on.
// It also serves as the reload after the qualification editor. If the core throws, showDetail is
// not reached and the controls keep what they showed.
void Form1::lbRennen_FelderFuellen() {
    if (!races_.selected())
        return;
    core_.felderFuellen(detail_, browser::detailInputs(currentParameters(), races_.selected()->id,
                                                       regionalDecimalSeparator()));
    showDetail();
}

// Copies detail_ into the controls, the hidden id list included. Refilling drops the selected row
// in the result and info lists without a signal, so nothing is selected there until the next
// click.
void Form1::showDetail() {
    for (std::size_t i = 0; i < raceInfo_.size(); ++i)
        fillList(raceInfo_[i], detail_.lbRennInfo[i]);
    for (std::size_t i = 0; i < resultLists_.size(); ++i)
        fillList(resultLists_[i], detail_.lbErgebnis[i]);
    fillList(topLaps_, detail_.list2);
    // The narrow columns cut long values short; the whole text shows on hovering.
    for (QListWidget* list : {raceInfo_[1], resultLists_[1], resultLists_[2]})
        for (int row = 0; row < list->count(); ++row)
            list->item(row)->setToolTip(list->item(row)->text());
    track_->setText(detail_.strecke);
    raceType_->setText(detail_.typ);
    raceTime_->setText(detail_.zeit);
    raceMode_->setText(detail_.modus);
    raceStart_->setText(detail_.rStart);
}

// Carries the selected row to all result lists. A click on row 3 of one list selects row 3 in the
// next, whose own signal enters here again, and so on until selectRow finds row 3 everywhere and
// the nested calls return. A cleared selection is not passed on.
void Form1::lbErgebnis_Click(int index) {
    const int row = selectedRow(resultLists_[std::size_t(index)]);
    if (row < 0)
        return;
    for (QListWidget* list : resultLists_)
        selectRow(list, row);
}

// The same for the two info lists, which are kept apart from the result lists.
void Form1::lbRennInfo_Click(int index) {
    const int row = selectedRow(raceInfo_[std::size_t(index)]);
    if (row < 0)
        return;
    for (QListWidget* list : raceInfo_)
        selectRow(list, row);
}

// The column does not matter, since the result lists share one selected row. The test below uses
// isHidden() because it tells the label's own state; isVisible() would also depend on the window
// being shown.
void Form1::lbErgebnis_DblClick(int) {
    // While other users have the database open, the qualification data stay untouched.
    if (!inUseWarning_->isHidden())
        return;
    openQualiEditor();
}

void Form1::openQualiEditor() {
    // The row as the result lists show it; they all have the same row selected.
    auto selectedText = [this](std::size_t list) {
        const QList<QListWidgetItem*> items = resultLists_[list]->selectedItems();
        return items.isEmpty() ? QString() : items.front()->text();
    };
    // By the column table: driver (1), qualification place (9), id (8), qualification time (7) and
    // qualification laps (10). With no row selected all five are empty.
    const browser::QualiRow row{selectedText(1), selectedText(9), selectedText(8), selectedText(7),
                                selectedText(10)};
    browser::QualiEditor editor;
    // The file the data sources are bound to.
    editor.databasePath = db::findFileIgnoringCase(databaseChoice_->currentText());
    editor.decimalSeparator = regionalDecimalSeparator();
    editor.runModal = [this](QDialog& dialog) { prompts_.runModal(dialog); };
    editor.message = [this](QWidget* parent, const QString& text) { prompts_.message(parent, text); };
    // The last argument reloads the detail view from the database. It is wrapped in guarded of its
    // own because it is called from the editor's code.
    browser::openQualiEditor(this, row, editor, [this] { guarded([this] { lbRennen_FelderFuellen(); }); });
}

// Keeps one rule: the stint details can be on only while the stint overview is checked. It listens
// to both switches, so a value set in code for the details is corrected as well.
void Form1::chkAusgabe_Click(int index) {
    using namespace session;
    if (index != chk::StintUebersicht && index != chk::StintDetails)
        return;
    SwitchBox* details = reportSwitches_[chk::StintDetails];
    if (reportSwitches_[chk::StintUebersicht]->value() == kChecked) {
        details->setEnabled(true);
    } else {
        details->setEnabled(false);
        // This raises the handler once more for the details; the second pass finds them already
        // unchecked and ends there.
        details->setValue(kUnchecked);
    }
}

// Refilling clears the selection silently, so the button is disabled here until List1_Click sees a
// lane chosen. The qualified name calls the function in browser, which makes the rows; without it
// the method would be naming itself.
void Form1::FarbLBFuellen() {
    colourButton_->setEnabled(false);
    fillList(laneColourList_, browser::FarbLBFuellen(farben_));
}

void Form1::List1_Click() {
    const int row = selectedRow(laneColourList_);
    if (row < 0)
        return;
    // The number holds red in the lowest byte, then green, then blue: 33023 is 128 * 256 + 255, so
    // red 255, green 128, blue 0. A row without a readable colour leaves the button's colour as it
    // was.
    if (const auto value = browser::colourValueFromText(laneColourList_->item(row)->text()))
        setCommand3Colour(QColor(*value & 0xFF, (*value >> 8) & 0xFF, (*value >> 16) & 0xFF));
    colourButton_->setEnabled(true);
}

// A cancelled dialog changes nothing. A chosen colour goes into farben_ alone; it reaches the
// settings when the window closes.
void Form1::Command3_Click() {
    const std::optional<QColor> chosen = prompts_.chooseColour(this, command3Colour_);
    if (!chosen || !chosen->isValid())
        return;
    setCommand3Colour(*chosen);
    // The reverse of the split in List1_Click: red 255, green 128, blue 0 gives 255 + 256 * 128 =
    // 33023.
    const int value = chosen->red() + 256 * chosen->green() + 65536 * chosen->blue();
    // Must be read before FarbLBFuellen, which drops the selection. The row number is the lane's
    // index in farben_, and the check keeps it within the array.
    const int lane = selectedRow(laneColourList_);
    if (lane >= 0 && lane < int(farben_.size()))
        farben_[std::size_t(lane)] = browser::colourTextFromValue(value);
    FarbLBFuellen();
}

// Keeps the colour for the next dialog and paints the button with it. The selector names the
// object Command3, so renaming the button would lose the colour.
void Form1::setCommand3Colour(const QColor& colour) {
    command3Colour_ = colour;
    // A graphical-style button: the colour fills it, enabled or not.
    colourButton_->setStyleSheet(
        QStringLiteral("QPushButton#Command3 { background-color: %1; border: 1px solid #808080; }"
                       "QPushButton#Command3:disabled { color: #808080; }")
            .arg(colour.name()));
}

void Form1::cmdAusgabe_Click() {
    guarded([this] {
        // The inputs are gathered before the work starts, because it runs off the window's thread
        // and controls may be read only on that thread. The work itself touches just these locals
        // and the core; runWithProgress must not return before it is done, as it writes to outcome
        // by reference.
        const CommandInputs in = commandInputs();
        ReportOutcome outcome;
        runWithProgress(this, QStringLiteral("HTML Ausgabe wird geschrieben …"),
                        [&] { outcome = core_.writeReport(in); });
        // Reached only when the report was written; after a throw the folder stays as typed. In
        // the condition below openDocument stands last, so a browser is started only if the switch
        // is checked and there is a file.
        outputFolder_->setText(outcome.ausgabePfad);
        // The report is written either way; a browser that cannot be started is said, not
        // waited for.
        if (reportSwitches_[session::chk::ImBrowserOeffnen]->value() == session::kChecked &&
            !outcome.file.isEmpty() && !prompts_.openDocument(outcome.file))
            prompts_.message(this,
                             QStringLiteral("Der Bericht „%1“ ist geschrieben, aber kein Browser konnte "
                                            "ihn öffnen.")
                                 .arg(QDir::toNativeSeparators(outcome.file)),
                             Prompts::Icon::Warning);
    });
}

void Form1::Command1_Click() {
    guarded([this] {
        const CommandInputs in = commandInputs();
        // As with the report, the inputs are complete before the work leaves this thread. A throw
        // skips the success message and shows the failure instead.
        runWithProgress(this, QStringLiteral("SRT Datei wird geschrieben …"),
                        [&] { core_.writeLapFile(in); });
        prompts_.message(this, QStringLiteral("SRT Datei erstellt!"));
    });
}

void Form1::Command2_Click() {
    AboutDialog about(this);
    prompts_.runModal(about);
}

void Form1::cbDatenbank_Click() {
    guarded([this] {
        // The old file's sources are closed before the new name is bound, and both are refreshed
        // before the version is read and the races are listed. If a step throws, the later ones
        // are left out and the title and list keep their former state.
        core_.closeDataSources();
        core_.setDatabaseName(databaseChoice_->currentText());
        core_.refreshDataKorax();
        core_.refreshDataKorax1();
        koraxVers_ = core_.detectKoraxVers();
        // The user count stays the one of the start.
        setWindowTitle(designTitle() + QString::number(koraxVers_) + QStringLiteral(" - ") +
                       angemeldeteUser_);
        RennenFuellen();
    });
}

// The zero timer lets the showing finish first; by then the window may have been hidden again,
// hence the check for isVisible(). With this as the context, the call is dropped if the window is
// destroyed before.
void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Without a window manager (a bare X server) nobody activates a new window, and without
    // activation no control gets the keyboard.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && !isActiveWindow())
            activateWindow();
    });
}

// Saving is skipped after a failed load, or when the caller switched it off with
// setSaveOnClose(false). A failure to save is shown, but the window closes all the same.
void Form1::closeEvent(QCloseEvent* event) {
    if (saveOnClose_) {
        try {
            currentParameters().save(store_);
            store_.sync();
        } catch (const base::DbError& e) {
            showFailure(e.message());
        } catch (const std::exception& e) {
            showFailure(QString::fromUtf8(e.what()));
        }
    }
    event->accept();
}

} // namespace korax::window
