/*
 * Flushes Qt's buffer before syncing the descriptor, because that sync cannot see buffered bytes.
 */
#include "jetwrite/file_sync.h"

#include "platform/file.h"

#include <QFile>

namespace korax::jetwrite {

bool syncToDisk(QFile& file) {
    if (!file.flush())
        return false;
    const int fd = file.handle();
    return fd >= 0 && platform::syncDescriptor(fd);
}

} // namespace korax::jetwrite
