#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace korax::test {

// What headless Chromium printed for a page: --dump-dom gives the page's DOM on stdout, and
// with logging to stderr the page's console messages ("CONSOLE(...)") land in `log`.
struct BrowserRun {
    int exitCode = -1;
    QString dom;
    QString log;
};

// Debian's chromium on a fresh profile, headless and offline-quiet, on the file or URL; none when
// chromium is not installed (the caller skips). Fails the test when it does not finish in time.
std::optional<BrowserRun> dumpDom(const QString& url);

} // namespace korax::test
