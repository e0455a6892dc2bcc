/*
 * Fills one CommandInputs and checks how three functions map it to the inputs of the report, the
 * lap file and the detail view. The first two take the whole structure, while detailInputs() gets
 * the parameters, the race number and the separator one by one. Nothing is written or read from a
 * database; only the copied fields are compared.
 */
#include "browser/race_detail.h"
#include "export/lap_file.h"
#include "report/report_inputs.h"
#include "session/command_inputs.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace korax;

// What the user typed reaches every writer under the writer's own name, with the race fields
// of the detail view, the race and the separator as the command gathered them.
TEST(CommandInputs, EachWriterTakesItsPartOfTheParameters) {
    session::CommandInputs c;
    c.parameters.ordner = QStringLiteral("/tmp/berichte");
    c.parameters.spuren = QStringLiteral("6");
    c.parameters.anomalie = QStringLiteral("9");
    c.parameters.minZeit = QStringLiteral("0.3");
    // The 2 at index 4 shows that the switches travel as numbers and are not reduced to on and
    // off.
    c.parameters.chk = {1, 0, 1, 1, 2, 1, 1, 0, 1};
    // One colour differs from the defaults, so a list left at its defaults would not compare
    // equal.
    c.parameters.farbe[1] = QStringLiteral("#123456");
    c.raceId = 17;
    c.race.strecke = QStringLiteral("Holzbahn");
    c.race.typ = QStringLiteral("Rundenrennen");
    c.race.zeit = QStringLiteral("3 Minuten");
    c.race.modus = QStringLiteral("Training");
    // The year-first form goes to the lap file, the datumZeit below to the report.
    c.race.rStart = QStringLiteral("2018.12.24 14:30");
    c.race.rennName = QStringLiteral("Club Cup");
    c.race.datumZeit = QStringLiteral("24.12.2018 14:30");
    c.race.rennID = base::Value::int32(17);
    c.decimalSeparator = u',';

    const report::ReportInputs r = report::reportInputs(c);
    EXPECT_EQ(r.ausgabePfad, c.parameters.ordner);
    EXPECT_EQ(r.txtSpuren, QStringLiteral("6"));
    EXPECT_EQ(r.txtAnomalie, QStringLiteral("9"));
    // Still the typed text with its point, although the separator is a comma: the mapping converts
    // nothing.
    EXPECT_EQ(r.txtMinZeit, QStringLiteral("0.3"));
    EXPECT_EQ(r.chkAusgabe, c.parameters.chk);
    EXPECT_EQ(r.farben, c.parameters.farbe);
    EXPECT_EQ(r.raceId, std::optional<qint32>(17));
    EXPECT_EQ(r.strecke, c.race.strecke);
    EXPECT_EQ(r.typ, c.race.typ);
    EXPECT_EQ(r.zeit, c.race.zeit);
    EXPECT_EQ(r.modus, c.race.modus);
    EXPECT_EQ(r.rennName, c.race.rennName);
    EXPECT_EQ(r.datumZeit, c.race.datumZeit);
    EXPECT_EQ(r.rennID, c.race.rennID);
    EXPECT_EQ(r.decimalSeparator, u',');

    const exporter::LapFileInputs l = exporter::lapFileInputs(c);
    EXPECT_EQ(l.ausgabePfad, c.parameters.ordner);
    EXPECT_EQ(l.rStart, c.race.rStart);
    EXPECT_EQ(l.strecke, c.race.strecke);
    EXPECT_EQ(l.raceId, std::optional<qint32>(17));
    EXPECT_EQ(l.decimalSeparator, u',');

    const browser::DetailInputs d = browser::detailInputs(c.parameters, 17, u',');
    EXPECT_EQ(d.raceId, 17);
    EXPECT_EQ(d.txtSpuren, QStringLiteral("6"));
    EXPECT_EQ(d.decimalSeparator, u',');
}
