// The window's text boxes (txtAnomalie, txtMinZeit, txtSpuren, AusgabePfad) against one table
// of bad texts, through the core paths the window takes: the report and the lap file with those
// texts and the detail view with the lane count. Each text either gives a report (the window takes these
// texts unchecked at this point) or a DbError with a message; a refusal writes nothing, and
// the program goes on: the next report and detail view with good texts work as before.

#include "base/db_error.h"
#include "browser/race_detail.h"
#include "db/data_source.h"
#include "export/lap_file.h"
#include "race/lane_count.h"
#include "report_fixture.h"
#include "report_harness.h"
#include "support/bad_texts.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korax;
using namespace korax::report;
using namespace korax::report::test;

namespace {

enum class Box { Anomalie, MinZeit, Spuren, AusgabePfad };

class BadTexts : public ::testing::Test {
protected:
    void SetUp() override {
        addClubCup(fixture_);
        db_ = fixture_.write();
        file_.setDatabaseName(db_);
        file_.detectKoraxVers();
    }

    ReportInputs inputs(const QString& folder) const {
        ReportInputs in = baseInputs(17, folder);
        in.chkAusgabe = {1, 1, 1, 0, 1, 1, 0, 1, 1}; // every section, stint details included
        return in;
    }

    // Writes the report; returns the DbError's message, or an empty text when it was written.
    QString report(const ReportInputs& in) {
        try {
            writeReport(in, file_);
            return {};
        } catch (const base::DbError& e) {
            EXPECT_FALSE(e.message().trimmed().isEmpty());
            return e.message();
        }
    }

    korax::test::RaceFixture fixture_{2};
    QString db_;
    race::RaceFile file_;
};

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
}

TEST_F(BadTexts, TheReportWritesOrRefusesCleanlyAndGoesOn) {
    int cases = 0;
    int refused = 0;
    for (Box box : {Box::Anomalie, Box::MinZeit, Box::Spuren, Box::AusgabePfad}) {
        for (const korax::test::BadText& t : korax::test::badTexts()) {
            // An empty AusgabePfad is the root of the drive, where the window writes it; no
            // test writes there.
            if (box == Box::AusgabePfad && t.text.trimmed().isEmpty())
                continue;
            SCOPED_TRACE(std::to_string(int(box)) + ": " + t.name);
            ++cases;
            QTemporaryDir out;
            ReportInputs in = inputs(out.path());
            switch (box) {
            case Box::Anomalie:
                in.txtAnomalie = t.text;
                break;
            case Box::MinZeit:
                in.txtMinZeit = t.text;
                break;
            case Box::Spuren:
                in.txtSpuren = t.text;
                break;
            case Box::AusgabePfad:
                // A folder of that name below the (empty) output folder, so nothing lands
                // anywhere else when it were taken.
                in.ausgabePfad = out.path() + QLatin1Char('/') + t.text;
                break;
            }
            const QString error = report(in);
            if (!error.isEmpty()) {
                ++refused;
                EXPECT_TRUE(entries(out.path()).isEmpty()) << entries(out.path()).join(u' ').toStdString();
                EXPECT_LT(error.size(), 500) << "the message repeats the whole text";
                for (QChar ch : error)
                    EXPECT_NE(ch.category(), QChar::Other_Control) << "a control character in the message";
            } else {
                EXPECT_EQ(entries(out.path()).size(), 1) << entries(out.path()).join(u' ').toStdString();
            }
            // The program goes on: the same sources write the report of good texts.
            QTemporaryDir good;
            EXPECT_EQ(report(inputs(good.path())), QString());
            EXPECT_EQ(entries(good.path()).size(), 1);
        }
    }
    EXPECT_GT(refused, 0);
    std::printf("report with bad texts: %d cases, %d refused with a message\n", cases, refused);
}

TEST_F(BadTexts, LaneCountsBeyondTheLoopAreRefusedByReportAndDetailViewAlike) {
    const struct {
        const char* text;
        bool refused;
    } cases[] = {
        {"32767", false},
        {"32767.4", false},
        {"32768", true},
        {"999999999", true},
        {"1e30", true},
        {"-5", false},
        {"99999999999999999999", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);

        browser::RaceDetail view;
        browser::DetailInputs in;
        in.raceId = 17;
        in.txtSpuren = text;
        bool viewRefused = false;
        try {
            browser::lbRennen_FelderFuellen(view, in, file_);
        } catch (const base::DbError& e) {
            viewRefused = true;
            EXPECT_TRUE(e.message().contains(QStringLiteral("Spurenzahl"))) << e.message().toStdString();
        }
        // "1e30" has no exponent for the detail view: there it is one lane.
        if (QLatin1String(c.text) != QLatin1String("1e30")) {
            EXPECT_EQ(viewRefused, c.refused);
        }
        if (!viewRefused) {
            EXPECT_LE(view.list2.count(QStringLiteral("Lauf Spur Runde Zeit    Fahrer")), race::kMaxLanes);
        }

        QTemporaryDir out;
        ReportInputs r = inputs(out.path());
        r.txtSpuren = text;
        const QString error = report(r);
        EXPECT_EQ(!error.isEmpty(), c.refused) << error.toStdString();
        EXPECT_EQ(entries(out.path()).isEmpty(), c.refused);
    }
}

// The lap file takes AusgabePfad as well.
TEST_F(BadTexts, TheLapFileWritesOrRefusesCleanlyAndGoesOn) {
    for (const korax::test::BadText& t : korax::test::badTexts()) {
        if (t.text.trimmed().isEmpty())
            continue; // the root of the drive, as above
        SCOPED_TRACE(t.name);
        QTemporaryDir out;
        exporter::LapFileInputs in;
        in.raceId = 17;
        in.rStart = QStringLiteral("2018.12.24 14:30");
        in.strecke = QStringLiteral("Holzbahn");
        in.ausgabePfad = out.path() + QLatin1Char('/') + t.text;
        try {
            exporter::writeLapFile(in, file_);
            EXPECT_EQ(entries(out.path()).size(), 1);
        } catch (const base::DbError& e) {
            EXPECT_FALSE(e.message().trimmed().isEmpty());
            EXPECT_LT(e.message().size(), 500);
            EXPECT_TRUE(entries(out.path()).isEmpty()) << entries(out.path()).join(u' ').toStdString();
        }
        QTemporaryDir good;
        in.ausgabePfad = good.path();
        EXPECT_NO_THROW(exporter::writeLapFile(in, file_));
        EXPECT_EQ(entries(good.path()), QStringList{QStringLiteral("Korax2Web.srt")});
    }
}

} // namespace
