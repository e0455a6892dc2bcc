#pragma once

#include "race/race_file.h"
#include "window/form_core.h"

namespace korax::window {

// The window's core: the race file with its data sources DataKorax and DataKorax1, bound to one
// database file in the current folder, and the routines of the race browser, the report and
// the lap file.
class CoreServices final : public FormCore {
public:
    CoreServices();

    void setDatabaseName(const QString& fileName) override;
    void probeDatabase(const QString& fileName) override;
    void refreshDataKorax() override;
    void refreshDataKorax1() override;
    void closeDataSources() override;
    int detectKoraxVers() override;

    void rennenFuellen(browser::RaceList& lbRennen) override;
    void felderFuellen(browser::RaceDetail& view, const browser::DetailInputs& inputs) override;

    ReportOutcome writeReport(const CommandInputs& inputs) override;
    QString writeLapFile(const CommandInputs& inputs) override;

private:
    race::RaceFile file_;
};

} // namespace korax::window
