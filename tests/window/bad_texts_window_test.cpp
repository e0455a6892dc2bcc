// The window's text boxes against one table of bad texts, on a real race database: the number
// checks refuse what they must, and whatever text reaches the report, the lap file or the
// detail view (typed past the checks, or stored so) ends in the file or in one clear message.
// A refusal writes nothing, and the window goes on: the next report with good texts is written
// and the race list still answers.

#include "support/bad_texts.h"
#include "support/race_fixture.h"
#include "window/core_services.h"
#include "window/main_window.h"
#include "window/number_rules.h"
#include "window_test_support.h"

#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace korax;
using window::Form1;

namespace {

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

class BadTextsWindowTest : public QObject {
    Q_OBJECT

    window::test::RecordingPrompts prompts;
    std::unique_ptr<window::test::TestStore> settings;
    QString previousFolder;
    QList<QUrl> opened;

public slots:
    void openFile(const QUrl& url) { opened << url; }

private slots:
    void initTestCase() {
        previousFolder = QDir::currentPath();
        QDesktopServices::setUrlHandler("file", this, "openFile");
    }
    void cleanupTestCase() {
        QDesktopServices::unsetUrlHandler("file");
        QDir::setCurrent(previousFolder);
    }

    // The two number checks on the table, in the C and the German format: only the two large
    // numbers meet the bounds (ten thousand nines are too many for a number); everything else
    // keeps the focus in its box.
    void numberChecksOnTheTable() {
        const window::RegionalNumberFormat c{QStringLiteral("."), QStringLiteral(",")};
        const window::RegionalNumberFormat de{QStringLiteral(","), QStringLiteral(".")};
        const QStringList passing = {"huge number", "nine nines"};
        for (const auto& format : {c, de}) {
            for (const korax::test::BadText& t : korax::test::badTexts()) {
                const bool expected = passing.contains(QLatin1String(t.name));
                QVERIFY2(window::anomalieAccepted(t.text, format) == expected, t.name);
                QVERIFY2(window::minZeitAccepted(t.text, format) == expected, t.name);
            }
        }
    }

    // Each text straight into the box, as a stored setting would put it there: the report and
    // the lap file then see it as it is.
    void reportAndLapFileWithEachText() {
        test::RaceFixture f(2);
        f.race(18, QStringLiteral("Frühjahrspreis"), "01.02.2019", "10:00").set("BahnName", "Holzbahn");
        f.result(18, "Bernd", 1, 30.0, 300.0);
        f.stintWithLaps(18, 1, 1, 1, "Bernd", {5.1, 4.9, 5.0});
        f.stintWithLaps(18, 1, 1, 2, "Carla", {5.3, 5.2});
        f.write();
        settings = std::make_unique<window::test::TestStore>();
        window::CoreServices core;
        QDir::setCurrent(f.folder());
        Form1 form(core, settings->store, prompts);
        form.load({});
        QVERIFY2(prompts.messages.empty(), qPrintable(prompts.lastText()));

        int cases = 0;
        int refused = 0;
        for (QLineEdit* box :
             {window::test::controls(form).txtAnomalie, window::test::controls(form).txtMinZeit,
              window::test::controls(form).txtSpuren, window::test::controls(form).AusgabePfad}) {
            for (const korax::test::BadText& t : korax::test::badTexts()) {
                // An empty AusgabePfad is the root of the drive, where the window writes it; no
                // test writes there.
                if (box == window::test::controls(form).AusgabePfad && t.text.trimmed().isEmpty())
                    continue;
                const QByteArray what = box->objectName().toUtf8() + " = " + t.name;
                QTemporaryDir out;
                window::test::controls(form).AusgabePfad->setText(out.path());
                const QString good = box->text();
                box->setText(box == window::test::controls(form).AusgabePfad ? out.path() + "/" + t.text
                                                                             : t.text);
                const std::size_t messages = prompts.messages.size();
                opened.clear();
                ++cases;

                window::test::controls(form).cmdAusgabe->click();
                if (prompts.messages.size() > messages) {
                    ++refused;
                    const QString message = prompts.lastText();
                    QVERIFY2(!message.trimmed().isEmpty(), what.constData());
                    QVERIFY2(message.size() < 500, what.constData());
                    QVERIFY2(entries(out.path()).isEmpty(),
                             (what + ": " + entries(out.path()).join(' ').toUtf8()).constData());
                    QVERIFY2(opened.isEmpty(), what.constData());
                } else {
                    QCOMPARE(opened.size(), 1);
                    QVERIFY2(QFile::exists(opened.front().toLocalFile()), what.constData());
                }
                window::test::controls(form).Command1->click(); // the lap file: written, or a message
                QVERIFY2(prompts.messages.size() > messages, what.constData());

                // The window goes on: good texts again, and the report is written.
                box->setText(good);
                window::test::controls(form).AusgabePfad->setText(out.path());
                for (const QString& name : entries(out.path()))
                    QFile::remove(QDir(out.path()).filePath(name));
                opened.clear();
                const std::size_t before = prompts.messages.size();
                window::test::controls(form).cmdAusgabe->click();
                QVERIFY2(prompts.messages.size() == before, qPrintable(what + ": " + prompts.lastText()));
                QCOMPARE(opened.size(), 1);
            }
        }
        QVERIFY(refused > 0);
        qInfo("window with bad texts: %d cases, %d refused with a message", cases, refused);
    }

    // A lane count the loop could never run: the detail view says so, and the window goes on.
    void hugeLaneCountInTheDetailView() {
        test::RaceFixture f(2);
        f.race(18, QStringLiteral("Frühjahrspreis"), "01.02.2019", "10:00");
        f.race(17, QStringLiteral("Winterpokal"), "24.12.2018", "14:30");
        f.stintWithLaps(18, 1, 1, 1, "Bernd", {5.1, 4.9});
        f.write();
        settings = std::make_unique<window::test::TestStore>();
        window::CoreServices core;
        QDir::setCurrent(f.folder());
        Form1 form(core, settings->store, prompts);
        form.load({});
        const std::size_t before = prompts.messages.size();
        window::test::controls(form).txtSpuren->setText(QStringLiteral("999999999"));
        window::test::controls(form).lbRennen->setCurrentRow(0);
        QCOMPARE(prompts.messages.size(), before + 1);
        QVERIFY2(prompts.lastText().contains(QStringLiteral("Spurenzahl")), qPrintable(prompts.lastText()));
        window::test::controls(form).txtSpuren->setText(QStringLiteral("2"));
        window::test::controls(form).lbRennen->setCurrentRow(1);
        QCOMPARE(prompts.messages.size(), before + 1);
        QVERIFY(window::test::controls(form).List2->count() >= 2); // a header line per lane
    }
};

KORAX_WINDOW_TEST_MAIN(BadTextsWindowTest)
#include "bad_texts_window_test.moc"
