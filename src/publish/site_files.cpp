/*
 * Holds the parts of the site's file handling that need no system calls of their own: the
 * manifest's text form, the check of path names, and the making and recognising of temporary
 * names. manifestLine and readManifest must agree on the line's form, as temporaryName and
 * isTemporaryName must on the mark and the number of letters.
 */
#include "publish/site_files.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>

namespace korax::publish {

QHash<QString, Recorded> readManifest(const QString& file) {
    QHash<QString, Recorded> out;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // Also passes over the empty piece behind the last line break. Of two lines for one path,
        // the later replaces the earlier.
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
    // Padded to 16 hex digits: a digest of 0x1f is written as 000000000000001f.
    return QByteArray::number(recorded.digest, 16).rightJustified(16, '0') + '\t' +
           QByteArray::number(recorded.size) + '\t' + path.toUtf8() + '\n';
}

bool ownName(const QString& path) {
    // Refuses ".." anywhere, even inside a name such as "a..b".
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(QLatin1String("..")))
        return false;
    return std::all_of(path.begin(), path.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'-' || c == u'_' || c == u'.' || c == u'/';
    });
}

namespace {
constexpr char kTemporaryMark[] = ".neu-";
constexpr qsizetype kDrawnLetters = 10;
bool drawnLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
} // namespace

QByteArray temporaryName(const QByteArray& finalName) {
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = '.' + finalName + kTemporaryMark;
    // Ten letters of one draw (36^10 < 2^64): one call to the system's generator per file.
    quint64 draw = QRandomGenerator::system()->generate64();
    // Each round takes the lowest base-36 digit of the draw and divides it away, so the ten
    // letters come from different parts of the number.
    for (qsizetype i = 0; i < kDrawnLetters; ++i, draw /= 36)
        name += kLetters[draw % 36];
    return name;
}

bool isTemporaryName(QByteArrayView name) {
    // sizeof counts the closing zero byte, hence 5 for the mark.
    const qsizetype mark = qsizetype(sizeof kTemporaryMark) - 1;
    // The shortest such name has a dot, one letter, the mark and ten drawn letters: 2 + 5 + 10 =
    // 17. This also keeps the lengths cut below from going negative.
    if (name.size() < 2 + mark + kDrawnLetters || name.front() != '.')
        return false;
    const QByteArrayView letters = name.last(kDrawnLetters);
    // Measured from the end, so a final name that itself contains the mark is still split at the
    // last one.
    const QByteArrayView finalName = name.sliced(1, name.size() - 1 - mark - kDrawnLetters);
    const QString segment = QString::fromUtf8(finalName);
    return name.sliced(1 + finalName.size(), mark) == QByteArrayView(kTemporaryMark) &&
           std::all_of(letters.begin(), letters.end(), drawnLetter) && ownName(segment) &&
           !segment.contains(u'/');
}

void writeManifest(const QString& folder, const QString& relative, const QByteArray& bytes) {
    writeSiteFile(folder, relative, bytes, Sync::Yes);
}

} // namespace korax::publish
