#include "session/settings_store.h"
#include "window/app_info.h"
#include "window/core_services.h"
#include "window/main_window.h"
#include "window/prompts.h"
#include "window/qt_translations.h"
#include "window/startup.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace korax::session;
using namespace korax::window;

// KORAX2WEB_SCREENSHOT=FILE: start as usual, save a picture of the window once the race list is
// filled, and end without saving the parameters. Nobody watches such a run, so messages go to
// the error output instead of waiting in a box.
int main(int argc, char** argv) {
    // Answered before the window needs a screen.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("korax2web %s\n", korax::version::kVersion);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs("Aufruf: korax2web [1]\n\n"
                   "Öffnet das Fenster auf trakondatv1.mdb im aktuellen Ordner, mit dem Argument 1 auf\n"
                   "trakondat.mdb. Die Befehle ohne Fenster bietet korax2web-cli.\n\n"
                   "  --help       diese Hilfe\n"
                   "  --version    die Version des Programms\n",
                   stdout);
        return 0;
    }
    QApplication app(argc, argv);
    installGermanQtTranslations(app);
    const QString screenshot = qEnvironmentVariable("KORAX2WEB_SCREENSHOT");
    std::unique_ptr<Prompts> prompts;
    if (screenshot.isEmpty())
        prompts = std::make_unique<QtPrompts>();
    else
        prompts = std::make_unique<ConsolePrompts>();

    const SingleInstance instance;
    if (!instance.isFirst()) {
        prompts->message(nullptr, QStringLiteral("Programm ist schon gestartet!"), Prompts::Icon::Warning);
        return 0;
    }

    CoreServices core;
    SettingsStore store;
    Form1 form(core, store, *prompts);
    if (!form.load(app.arguments().mid(1)))
        return 1;

    if (!screenshot.isEmpty()) {
        form.setSaveOnClose(false);
        form.show();
        QCoreApplication::processEvents();
        if (!form.grab().save(screenshot)) {
            prompts->message(nullptr,
                             QStringLiteral("Bild „%1“ konnte nicht geschrieben werden.").arg(screenshot));
            return 1;
        }
        return 0;
    }
    form.show();
    return app.exec();
}
