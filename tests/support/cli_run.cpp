/*
 * Starts the command-line program as a child process in a controlled environment and hands back
 * its exit code and both output streams as text.
 */
#include "support/cli_run.h"

#include <QProcess>

namespace korax::test {

CliRun runCli(const QStringList& args, const QString& workingDir, const QString& settingsDir,
              const QString& locale, int timeoutMs) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORAX2WEB_SETTINGS_DIR"), settingsDir);
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.remove(QStringLiteral("LC_NUMERIC"));
    env.remove(QStringLiteral("LANG"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workingDir);
    p.start(QStringLiteral(KORAX_CLI_PATH), args);
    // A program that cannot be started also makes this wait answer false. The second wait lets the
    // killed child end before p is destroyed.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace korax::test
