#include "report_fixture.h"
#include "report_harness.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace korax;
using namespace korax::report;
using namespace korax::report::test;

namespace {

QString goldenPath(const char* name) {
    // From the build, not from __FILE__: a compiler cache with a base folder makes that relative.
    return QStringLiteral(KORAX_GOLDEN_DIR "/") + QString::fromUtf8(name);
}

// Golden files are UTF-8 text with LF; KORAX_UPDATE_GOLDEN=1 writes them afresh (then review
// every changed line before committing).
void expectGolden(const char* name, const QStringList& lines) {
    const QString path = goldenPath(name);
    if (qEnvironmentVariableIntValue("KORAX_UPDATE_GOLDEN") == 1) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((lines.join(u'\n') + u'\n').toUtf8());
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing golden file " << name;
    QStringList expected = QString::fromUtf8(f.readAll()).split(u'\n');
    ASSERT_EQ(expected.takeLast(), QString()) << name << " must end with a line break";
    for (qsizetype i = 0; i < std::min(expected.size(), lines.size()); ++i)
        ASSERT_EQ(lines[i].toStdString(), expected[i].toStdString()) << name << ", line " << i + 1;
    ASSERT_EQ(lines.size(), expected.size()) << name;
}

class GoldenReport : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        addClubCup(fixture_);
        db_ = fixture_.write();
        ASSERT_TRUE(out_.isValid());
    }

    QStringList renderWith(std::initializer_list<std::pair<int, int>> switches,
                           db::ReadScope::Reading reading = db::ReadScope::Reading::Whole) {
        ReportInputs in = baseInputs(17, out_.path());
        for (auto [box, value] : switches)
            in.chkAusgabe[box] = value;
        return render(db_, in, nullptr, reading);
    }

    korax::test::RaceFixture fixture_{GetParam()};
    QString db_;
    QTemporaryDir out_;
};

struct SectionCase {
    const char* golden;
    std::initializer_list<std::pair<int, int>> switches;
};

const SectionCase kSections[] = {
    {"qualifikation.htm", {{1, 1}}},    {"wertung.htm", {{0, 1}}},         {"top20.htm", {{4, 1}}},
    {"bahnbestzeiten.htm", {{4, 2}}},   {"stintuebersicht.htm", {{2, 1}}}, {"spuruebersicht.htm", {{7, 1}}},
    {"fahreruebersicht.htm", {{8, 1}}}, {"stintdetails.htm", {{5, 1}}},
};

// Under schema version 1 the key columns are texts such as " 1", shown as stored.
QStringList asVersion2(QStringList lines) {
    static const QRegularExpression blankKey(QStringLiteral("<td> (\\d+)</td>"));
    for (QString& l : lines)
        l.replace(blankKey, QStringLiteral("<td>\\1</td>"));
    return lines;
}

} // namespace

TEST_P(GoldenReport, FrameAlone) {
    // "auf neuer Seite" and "Ausgabe im Browser öffnen" change nothing in the file.
    expectGolden("frame.htm", renderWith({{3, 1}, {6, 1}}));
}

// Each section also as the command line and the window read the file, where the laps and
// stints of the neighbouring race (faster than every lap of this one) never enter the tables.
TEST_P(GoldenReport, EachSection) {
    for (const SectionCase& c : kSections)
        for (const auto reading : {db::ReadScope::Reading::Whole, db::ReadScope::Reading::AsAsked,
                                   db::ReadScope::Reading::Following}) {
            SCOPED_TRACE(c.golden);
            SCOPED_TRACE(reading == db::ReadScope::Reading::Whole     ? "whole tables"
                         : reading == db::ReadScope::Reading::AsAsked ? "as asked"
                                                                      : "following");
            const QStringList lines = sectionLines(renderWith(c.switches, reading));
            if (GetParam() == 2) {
                expectGolden(c.golden, lines);
            } else {
                // The same race in the old schema gives the same lines but for the key cells.
                if (qEnvironmentVariableIntValue("KORAX_UPDATE_GOLDEN") == 1)
                    continue;
                expectGolden(c.golden, asVersion2(lines));
            }
        }
}

TEST_P(GoldenReport, AllSectionsInTheirOrder) {
    QStringList expected;
    for (const char* name : {"qualifikation.htm", "wertung.htm", "stintuebersicht.htm", "spuruebersicht.htm",
                             "fahreruebersicht.htm", "stintdetails.htm"}) {
        QFile f(goldenPath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList part = QString::fromUtf8(f.readAll()).split(u'\n');
        part.removeLast();
        expected += part;
    }
    const QStringList lines = renderWith({{0, 1}, {1, 1}, {2, 1}, {5, 1}, {7, 1}, {8, 1}});
    QStringList sections = sectionLines(lines);
    if (GetParam() == 1)
        sections = asVersion2(sections);
    EXPECT_EQ(sections, expected);
}

INSTANTIATE_TEST_SUITE_P(SchemaVersions, GoldenReport, ::testing::Values(2, 1),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });
