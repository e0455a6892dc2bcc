#include "report/report.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace korax;
using namespace korax::text;
using namespace korax::report;

namespace {

ReportInputs named(const QString& rennName, base::Value id, int details = 0) {
    ReportInputs in;
    in.rennName = rennName;
    in.rennID = std::move(id);
    in.chkAusgabe[5] = details;
    return in;
}

} // namespace

TEST(ReportFileName, FromRaceNameAndId) {
    struct Case {
        QString rennName;
        base::Value id;
        int details;
        QString expected;
    } cases[] = {
        {"Club Cup", base::Value::int32(17), 0, "Club-Cup-17.htm"},
        {"Club Cup", base::Value::int32(17), 1, "Club-Cup-17-Details.htm"},
        // A grayed switch is not "checked".
        {"Club Cup", base::Value::int32(17), 2, "Club-Cup-17.htm"},
        {"  Club Cup  ", base::Value::int32(5), 0, "Club-Cup-5.htm"},
        {"Club  Cup", base::Value::int32(5), 0, "Club--Cup-5.htm"},
        {QString(), base::Value(), 0, "-.htm"},
        {"Nacht-Rennen Ü18", base::Value::int32(3), 0, "Nacht-Rennen-Ü18-3.htm"},
        // Characters a file name cannot hold, so that no race name leaves the output folder.
        {"../../etc/passwd", base::Value::int32(1), 0, ".._.._etc_passwd-1.htm"},
        {"a\\b:c*d?e\"f<g>h|i", base::Value::int32(2), 0, "a_b_c_d_e_f_g_h_i-2.htm"},
        {QString("Tab\tNeu\nZeile"), base::Value::int32(4), 0, "Tab_Neu_Zeile-4.htm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reportFileName(named(c.rennName, c.id, c.details)), c.expected) << c.rennName.toStdString();
}

TEST(ReportFileName, OutputFolderGainsTheSeparatorOfThePlatform) {
    // The box's text as the user typed it: Windows completes it with "\\", as the user expects
    // there, and takes a text that ends with either separator as it is.
#ifdef Q_OS_WIN
    const QString sep = QStringLiteral("\\");
#else
    const QString sep = QStringLiteral("/");
#endif
    struct Case {
        QString text, completed;
    } cases[] = {
        {"/tmp/Rennen", "/tmp/Rennen" + sep}, {"C:\\Rennen\\Größe 2024", "C:\\Rennen\\Größe 2024" + sep},
        {"/tmp/Rennen/", "/tmp/Rennen/"},     {"C:\\Rennen\\", "C:\\Rennen\\"},
        {"C:/Rennen/", "C:/Rennen/"},         {"", sep},
    };
    for (const Case& c : cases)
        EXPECT_EQ(completeOutputFolder(c.text), c.completed) << c.text.toStdString();
}
