#pragma once

#include "browser/lane_colours.h"
#include "browser/race_detail.h"
#include "browser/race_list.h"
#include "session/command_inputs.h"

#include <QString>
#include <array>
#include <optional>

namespace korax::window {

// What the report and the lap file take from the window at the moment the user asks.
using CommandInputs = session::CommandInputs;

struct ReportOutcome {
    QString ausgabePfad; // the completed output folder, as the text box shows it afterwards
    QString file;        // the written report
};

// What the window asks of the core about the race database: the two data sources DataKorax and
// DataKorax1, the race list and detail view, the report and the lap file. Failures come
// as exceptions (korax::base::DbError or another std::exception) with a German message.
class FormCore {
public:
    virtual ~FormCore() = default;

    // Binds both data sources to the database file (a name in the current folder); neither
    // is opened yet.
    virtual void setDatabaseName(const QString& fileName) = 0;
    // Opens the database file directly and closes it again at once.
    virtual void probeDatabase(const QString& fileName) = 0;
    virtual void refreshDataKorax() = 0;
    virtual void refreshDataKorax1() = 0;
    virtual void closeDataSources() = 0;
    // 2 when RennenID of Ergebnis is a long integer, else 1.
    virtual int detectKoraxVers() = 0;

    virtual void rennenFuellen(browser::RaceList& lbRennen) = 0;
    virtual void felderFuellen(browser::RaceDetail& view, const browser::DetailInputs& inputs) = 0;

    // The report and the lap file may take long; the window runs them off its own thread while
    // it shows that it is busy, and touches nothing of the core until they return.
    virtual ReportOutcome writeReport(const CommandInputs& inputs) = 0;
    // Returns the written file.
    virtual QString writeLapFile(const CommandInputs& inputs) = 0;
};

} // namespace korax::window
