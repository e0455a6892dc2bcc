#pragma once

#include <QDir>
#include <QString>

namespace korax::test {

// A path in the form in which the platform names the same file: Windows writes `\` where Linux
// writes `/`, and its file system is blind to case, so there two names that differ in case are
// one file.
inline QString pathForm(const QString& path) {
    const QString p = QDir::fromNativeSeparators(path);
#if defined(Q_OS_WIN)
    return p.toCaseFolded();
#else
    return p;
#endif
}

} // namespace korax::test
