/*
 * Walks a path component by component, taking each name as written where it exists and searching
 * its parent folder's listing only where it does not, so a correctly spelled path costs one
 * existence check.
 */
#include "db/file_lookup.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace korax::db {

namespace {

// The entry of dir whose name equals name without regard to case; empty when none.
QString matchingEntry(const QString& dir, const QString& name) {
    const QStringList entries =
        QDir(dir.isEmpty() ? QStringLiteral(".") : dir)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    // The listing comes unsorted, so keeping the smallest match makes the result independent of
    // the order the file system reports.
    QString best;
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0 && (best.isEmpty() || entry < best))
            best = entry;
    return best;
}

} // namespace

QString findFileIgnoringCase(const QString& path) {
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const QString clean = QDir::fromNativeSeparators(path);
    QStringList parts = clean.split(u'/');
    // Keep the root ("" before a leading slash) and walk the rest.
    QString resolved;
    int first = 0;
    if (clean.startsWith(u'/')) {
        resolved = QStringLiteral("/");
        first = 1;
    }
    for (int i = first; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // Empty parts from doubled slashes vanish while dots are carried over unresolved:
        // "a//../B" is walked as a, .., B.
        if (part.isEmpty() || part == u"." || part == u"..") {
            if (!part.isEmpty())
                resolved += part + u'/';
            continue;
        }
        const QString exact = resolved + part;
        QString next;
        if (QFileInfo::exists(exact)) {
            next = exact;
        } else {
            const QString entry = matchingEntry(resolved, part);
            if (entry.isEmpty())
                return path;
            next = resolved + entry;
        }
        // A folder gets its slash here, so that the next round can append a name directly.
        resolved = i + 1 < parts.size() ? next + u'/' : next;
    }
    return resolved;
}

} // namespace korax::db
