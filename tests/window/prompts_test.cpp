// The real prompts behind the seam: the message box caption and icon, the colour dialog's
// preset, options, cancel and German texts. A timer answers each dialog, so nothing waits for
// a user.

#include "window/prompts.h"
#include "window/qt_translations.h"
#include "window_test_support.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QTimer>

using namespace korax;

namespace {

// Runs answer on the modal dialog as soon as it is up.
template <typename Dialog, typename F> void whenShown(F answer) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(d);
        }
    });
    timer->start();
}

} // namespace

class PromptsTest : public QObject {
    Q_OBJECT

    window::QtPrompts prompts;

private slots:
    void messageBox_data() {
        QTest::addColumn<bool>("warning");
        QTest::addRow("plain") << false;
        QTest::addRow("warning") << true;
    }
    void messageBox() {
        QFETCH(bool, warning);
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::Information;
        int buttons = 0;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = int(box->buttons().size());
            box->accept();
        });
        prompts.message(nullptr, "Programm ist schon gestartet!",
                        warning ? window::Prompts::Icon::Warning : window::Prompts::Icon::None);
        QCOMPARE(title, "Korax2WEB");
        QCOMPARE(text, "Programm ist schon gestartet!");
        QCOMPARE(icon, warning ? QMessageBox::Warning : QMessageBox::NoIcon);
        QCOMPARE(buttons, 1);
    }

    void colourDialog() {
        QColor preset;
        bool alpha = true;
        whenShown<QColorDialog>([&](QColorDialog* d) {
            preset = d->currentColor();
            alpha = d->testOption(QColorDialog::ShowAlphaChannel);
            d->setCurrentColor(QColor(0x12, 0xAB, 0x34));
            d->accept();
        });
        const auto chosen = prompts.chooseColour(nullptr, QColor(0, 175, 255));
        QCOMPARE(preset, QColor(0, 175, 255));
        QVERIFY(!alpha);
        QCOMPARE(chosen, std::optional<QColor>(QColor(0x12, 0xAB, 0x34)));

        whenShown<QColorDialog>([](QColorDialog* d) {
            d->setCurrentColor(Qt::red);
            d->reject();
        });
        QCOMPARE(prompts.chooseColour(nullptr, Qt::white), std::nullopt);
    }

    // With Qt's translations installed as the program installs them at start, Qt's own dialogs
    // speak German like the rest of the window.
    void colourDialogInGerman() {
        QVERIFY2(window::installGermanQtTranslations(*qApp), "Qt's German translations are not installed");
        QString title;
        QStringList buttons;
        whenShown<QColorDialog>([&](QColorDialog* d) {
            title = d->windowTitle();
            if (auto* box = d->findChild<QDialogButtonBox*>())
                for (QAbstractButton* b : box->buttons())
                    buttons << b->text();
            d->reject();
        });
        QCOMPARE(prompts.chooseColour(nullptr, Qt::white), std::nullopt);
        QCOMPARE(title, "Farbauswahl");
        QVERIFY2(buttons.contains("Abbrechen"), qPrintable(buttons.join(", ")));
    }
};

KORAX_WINDOW_TEST_MAIN(PromptsTest)
#include "prompts_test.moc"
