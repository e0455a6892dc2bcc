#pragma once

class QCoreApplication;

namespace korax::window {

// Qt's own texts (the buttons of message boxes, the colour dialog) in German like the rest of
// the program, whatever the user's language: the translations that Qt ships (Debian:
// qt6-translations-l10n). False when they are not installed; Qt's texts stay English then.
bool installGermanQtTranslations(QCoreApplication& app);

} // namespace korax::window
