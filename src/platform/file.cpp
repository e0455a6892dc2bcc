#include "platform/file.h"

#include <QDir>
#include <QFileInfo>

namespace korax::platform {

bool makePath(const QString& dir) {
    const QString path = QDir::cleanPath(QDir(dir).absolutePath());
    if (QFileInfo(path).isDir())
        return true;
    // Parent first, then each folder below it: a mkdir that fails because another thread
    // made the same folder a moment before still leaves the folder that this one needs.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash > 0 && !(slash == 2 && path.at(1) == u':' && path.size() == 3)) {
        const QString parent = path.left(slash == 2 && path.at(1) == u':' ? 3 : slash);
        if (parent != path && !makePath(parent))
            return false;
    }
    return QDir().mkdir(path) || QFileInfo(path).isDir();
}

} // namespace korax::platform
