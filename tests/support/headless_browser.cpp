/*
 * Loads a page in a headless Chromium child process and returns its exit code, the DOM it printed
 * and its log.
 */
#include "support/headless_browser.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace korax::test {

std::optional<BrowserRun> dumpDom(const QString& url) {
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        return std::nullopt;
    // The folder is deleted when this object goes out of scope. The browser object is declared
    // later and so destroyed first, which ends the process before its profile goes.
    QTemporaryDir profile;
    EXPECT_TRUE(profile.isValid());
    QStringList args = {"--headless",
                        "--disable-gpu",
                        "--disable-quic",
                        "--no-first-run",
                        "--disable-background-networking",
                        "--disable-component-update",
                        "--disable-sync",
                        "--enable-logging=stderr",
                        "--user-data-dir=" + profile.path()};
#ifdef Q_OS_UNIX
    // Chromium refuses to run as root with its sandbox.
    if (::geteuid() == 0)
        args << "--no-sandbox";
#endif
    args << "--dump-dom" << url;
    QProcess browser;
    browser.start(chromium, args);
    // EXPECT_TRUE records a timeout without leaving the function, so the caller still receives a
    // BrowserRun with whatever output had arrived.
    EXPECT_TRUE(browser.waitForFinished(120000)) << "chromium did not finish";
    return BrowserRun{browser.exitCode(), QString::fromUtf8(browser.readAllStandardOutput()),
                      QString::fromUtf8(browser.readAllStandardError())};
}

} // namespace korax::test
