/*
 * Reads and writes the files of an export and the manifest that records them. manifestLine() and
 * readManifest() are the two directions of one line format, so a change to either needs the other.
 * writeSiteFile() puts a page in place by way of a temporary file, while the manifest goes through
 * the line writer.
 */
#include "web/site_files.h"

#include "jet/db_error.h"
#include "jet/message_text.h"
#include "platform/file.h"
#include "text/line_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace korax::web {

QHash<QString, Recorded> readManifest(const QString& file) {
    QHash<QString, Recorded> out;
    QFile f(file);
    // A manifest that can't be opened gives an empty table, the same as a first run.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // Also skips the empty piece after the last line break. A path containing a tab would give
        // four fields and be dropped.
        if (fields.size() != 3)
            continue;
        bool digestOk = false, sizeOk = false;
        const quint64 digest = fields[0].toULongLong(&digestOk, 16);
        const qint64 size = fields[1].toLongLong(&sizeOk);
        if (digestOk && sizeOk)
            out.insert(QString::fromUtf8(fields[2]), Recorded{digest, size});
    }
    return out;
}

QByteArray manifestLine(const QString& path, const Recorded& recorded) {
    // Padded to a fixed width: digest 0x2a becomes 000000000000002a, which readManifest() parses
    // back in base 16.
    return QByteArray::number(recorded.digest, 16).rightJustified(16, '0') + '\t' +
           QByteArray::number(recorded.size) + '\t' + path.toUtf8() + '\n';
}

// Refuses ".." anywhere, even inside a name such as "a..b"; backslashes and colons fail the
// character test.
bool ownName(const QString& path) {
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(QLatin1String("..")))
        return false;
    return std::all_of(path.begin(), path.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'-' || c == u'_' || c == u'.' || c == u'/';
    });
}

void writeSiteFile(const QString& path, const QByteArray& bytes) {
    const QString dir = QFileInfo(path).absolutePath();
    if (!platform::makePath(dir))
        throw db::DbError(QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.")
                              .arg(db::forMessage(QDir::toNativeSeparators(dir))));
    const QString temporary = path + QStringLiteral(".korax2web-neu");
    QFile file(temporary);
    // flush() belongs to the test because write() may only fill the buffer, and a full disk shows
    // when it is emptied.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        // Built before remove(), which can reset the error state of the file it is given.
        const db::DbError failure = report::cannotWrite(file, path);
        file.remove();
        throw failure;
    }
    // Closed before the rename, since Windows may refuse to move an open file.
    file.close();
    if (!platform::replaceFile(temporary, path)) {
        const db::DbError failure = report::cannotWrite(file, path);
        file.remove();
        throw failure;
    }
}

void writeManifest(const QString& path, const QByteArray& bytes) {
    report::LineFile file(path, report::Unmappable::NumericReference);
    file.writeEncodedLines(bytes);
    file.commit();
}

} // namespace korax::web
