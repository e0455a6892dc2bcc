/*
 * Turns a stat of the path into a comparable value; a failed stat or anything but a regular file
 * gives the default state.
 */
#include "server/file_state.h"

#include <QFile>
#include <sys/stat.h>

namespace korax::server {

FileState FileState::of(const QString& path) {
    struct stat st {};
    FileState s;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return s;
    s.exists = true;
    s.size = st.st_size;
    // 2 s and 5 ns become 2000000005.
    s.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.inode = st.st_ino;
    s.device = st.st_dev;
    return s;
}

} // namespace korax::server
