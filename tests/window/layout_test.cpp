// The form's fixed layout: every visible control lies inside the window and none covers
// another. With KORAX2WEB_LAYOUT_PNG set, the filled form is also saved there to look at, and
// the about dialog beside it.

#include "window/about_dialog.h"
#include "window/main_window.h"
#include "window_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

using namespace korax;

// Builds the main form on scripted test doubles, shows it and measures the rectangles of its
// direct children against the form and against one another. The geometry checks come first and use
// the form as it opens; the sample rows go in afterwards and serve only the optional pictures. A
// failed check ends the test at once, so no picture is written for a layout that breaks the rules.
class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void controlsInsideAndApart() {
        window::test::ScriptedCore core;
        window::test::RecordingPrompts prompts;
        window::test::TestStore settings;
        window::Form1 form(core, settings.store, prompts);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.size(), QSize(1050, 560));
        // Equal minimum and maximum sizes are what keep the user from resizing the form.
        QCOMPARE(form.minimumSize(), form.maximumSize());

        // Only direct children count: their geometry is in the form's own coordinates, so the
        // rectangles can be compared. Widgets nested inside a control would overlap their parent
        // by nature.
        QList<QWidget*> visible;
        for (QObject* o : form.children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden())
                visible << w;
        // Without this lower bound an empty list would let both loops below pass without checking
        // anything.
        QVERIFY(visible.size() > 40);
        for (QWidget* w : visible)
            QVERIFY2(form.rect().contains(w->geometry()), qPrintable(w->objectName()));
        // Starting j at i + 1 takes each pair once and never a control with itself. Touching edges
        // pass: x 0 to 9 beside x 10 to 19 share no pixel.
        for (int i = 0; i < visible.size(); ++i)
            for (int j = i + 1; j < visible.size(); ++j)
                QVERIFY2(!visible[i]->geometry().intersects(visible[j]->geometry()),
                         qPrintable(visible[i]->objectName() + " / " + visible[j]->objectName()));

        const QString png = qEnvironmentVariable("KORAX2WEB_LAYOUT_PNG");
        if (!png.isEmpty()) {
            // One inner list per result list box; equal positions form one row. Index 1 reads "2",
            // "- Bernd", "- Blau 7", "- 24.5" and so on.
            const QStringList sample[11] = {{"1", "2", "3"},
                                            {"- Anna Beispiel", "- Bernd", "- Carla"},
                                            {"- Rot 12", "- Blau 7", "- Gelb"},
                                            {"- 25.", "- 24.5", "- 24."},
                                            {"- 251.3", "- 252.104", "- 250."},
                                            {"- .", "- .5", "- 1."},
                                            {"- .", "- .5", "- .5"},
                                            {"12.345", "12.5", "12.61"},
                                            {"1", "2", "3"},
                                            {"1", "3", "2"},
                                            {"25", "24", "24"}};
            for (int i = 0; i < 11; ++i)
                window::test::controls(form).lbErgebnis[i]->addItems(sample[i]);
            window::test::controls(form).lbRennen->addItems(
                {"2018.12.24 - 14:30  - Winterpokal", "2019.02.01 - 10:00  - Frühjahrslauf"});
            window::test::controls(form).lbRennInfo[0]->addItems(
                {"ID", "Name", "BahnName", "RennTyp", "VorgabeDauer", "Datum"});
            // Same order as the captions in lbRennInfo[0], so "- 17" stands beside "ID".
            window::test::controls(form).lbRennInfo[1]->addItems(
                {"- 17", "- Winterpokal", "- Clubbahn", "- Rennen", "- 5", "- 24.12.2018"});
            window::test::controls(form).List2->addItems(
                {"Lauf Spur Runde Zeit    Fahrer", "01   01   007   05.100  Blitz",
                 "01   01   012   05.134  Blitz", "Lauf Spur Runde Zeit    Fahrer",
                 "02   02   003   05.201  Anna Beispiel"});
            window::test::controls(form).List1->addItems({"#FFFF00;Spur1", "#00AFFF;Spur2", "#FFFFFF;Spur3",
                                                          "#FF0000;Spur4", "#00FF00;Spur5", "#F0FF0F;Spur6",
                                                          "#FFFF0F;Spur7", "#F0FF00;Spur8"});
            window::test::controls(form).Label6->show();
            window::test::controls(form).AusgabePfad->setText("/home/club/berichte/");
            QVERIFY(form.grab().save(png));
            window::AboutDialog about(&form);
            about.show();
            // The second name derives from the first: "form.png" gives "form-about.png".
            QVERIFY(about.grab().save(QString(png).replace(".png", "-about.png")));
        }
    }
};

KORAX_WINDOW_TEST_MAIN(LayoutTest)
#include "layout_test.moc"
