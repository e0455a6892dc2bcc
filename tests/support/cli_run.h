#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace korax::test {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs korax2web-cli in a folder, with its settings kept in settingsDir and the locale given,
// so that no test reads or writes the user's own settings. A run beyond the time is ended and
// answers exit code -1.
CliRun runCli(const QStringList& args, const QString& workingDir, const QString& settingsDir,
              const QString& locale = QStringLiteral("C"), int timeoutMs = 120000);

} // namespace korax::test
