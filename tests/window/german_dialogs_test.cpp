// Qt's own dialogs in German like the rest of the window: the colour dialog of the lane colours
// as the window opens it, with Qt's translations installed as the program installs them.

#include "app/prompts_dialog.h"
#include "app/qt_translations.h"
#include "window_test_support.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

using namespace korax;

class GermanDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(app::installGermanQtTranslations(*qApp), "Qt's German translations are not installed");
    }

    void colourDialogSpeaksGermanAndCancels() {
        QString title;
        QStringList buttons;
        // Once the dialog is up: read its texts, then cancel it as the user would.
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            title = dialog->windowTitle();
            auto* box = dialog->findChild<QDialogButtonBox*>();
            for (QAbstractButton* b : box ? box->buttons() : QList<QAbstractButton*>())
                buttons << b->text();
            dialog->reject();
        });
        poll.start(10);
        app::QtPrompts prompts;
        const std::optional<QColor> chosen = prompts.chooseColour(nullptr, QColor(0, 175, 255));
        QVERIFY(!chosen);
        QCOMPARE(title, "Farbauswahl");
        QVERIFY2(buttons.contains("Abbrechen"), qPrintable(buttons.join(", ")));
    }
};

KORAX_WINDOW_TEST_MAIN(GermanDialogsTest)
#include "german_dialogs_test.moc"
