#include "base/db_error.h"
#include "base/message_text.h"
#include "platform/file.h"
#include "publish/site_files.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

// The writer on Windows: the same files through Qt, a temporary file of a name of its own put in
// place with MoveFileExW. Links below the site's folder are not looked at: making one takes an
// administrator there (or a developer's switch), which the club's race PC does not hand out.
namespace korax::publish {
namespace {

[[noreturn]] void failWriting(const QString& folder, const QString& relative, const QString& reason) {
    throw base::DbError(
        QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2")
            .arg(base::forMessage(QDir::toNativeSeparators(QDir(folder).filePath(relative))), reason));
}

QString temporaryPath(const QString& finalPath) {
    const QFileInfo info(finalPath);
    return info.absolutePath() + u'/' + QString::fromUtf8(temporaryName(info.fileName().toUtf8()));
}

} // namespace

void writeSiteFile(const QString& folder, const QString& relative, const QByteArray& bytes, Sync sync) {
    const QString path = QDir(folder).filePath(relative);
    const QString dir = QFileInfo(path).absolutePath();
    if (!platform::makePath(dir))
        throw base::DbError(QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.")
                                .arg(base::forMessage(QDir::toNativeSeparators(dir))));
    QFile file(temporaryPath(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() ||
        !file.flush() || (sync == Sync::Yes && !platform::syncDescriptor(file.handle()))) {
        const QString reason = file.errorString();
        file.remove();
        failWriting(folder, relative, reason);
    }
    file.close();
    if (!platform::replaceFile(file.fileName(), path)) {
        file.remove();
        failWriting(folder, relative, QStringLiteral("Die Datei lässt sich nicht ersetzen."));
    }
}

bool removeSiteFile(const QString& folder, const QString& relative) {
    return QFile::remove(QDir(folder).filePath(relative));
}

// Windows takes no hold of a folder; a temporary file under way is open without leave to remove
// it and lives for one write, so only those that no run wrote to for an hour are removed.
FolderRun::FolderRun(const QString& folder) : folder_(folder), alone_(true) {}

FolderRun::~FolderRun() = default;

int FolderRun::removeLeftovers(const QStringList& folders) {
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-3600);
    int removed = 0;
    for (const QString& sub : folders) {
        QDirIterator it(QDir(folder_).filePath(sub), QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            if (isTemporaryName(info.fileName().toUtf8()) && !info.isSymLink() &&
                info.lastModified().toUTC() < before && QFile::remove(info.filePath()))
                ++removed;
        }
    }
    alone_ = false;
    return removed;
}

FileLooks::FileLooks(const QString& folder) : folder_(QFile::encodeName(QDir(folder).absolutePath()) + '/') {}

FileLooks::~FileLooks() = default;

qint64 FileLooks::sizeOf(const QString& path) {
    const QFileInfo info(QFile::decodeName(folder_) + path);
    return info.isFile() && !info.isSymLink() ? info.size() : -1;
}

} // namespace korax::publish
