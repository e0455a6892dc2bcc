#pragma once

class QFile;

namespace korax::jetwrite {

// Pushes what was written through QFile to the disk itself: Qt's buffer first, then the
// system's (fsync, or FlushFileBuffers on Windows). False when either refuses.
bool syncToDisk(QFile& file);

} // namespace korax::jetwrite
