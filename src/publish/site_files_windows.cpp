#include "base/db_error.h"
#include "base/message_text.h"
#include "platform/file.h"
#include "publish/site_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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

QString temporaryName(const QString& finalPath) {
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const QFileInfo info(finalPath);
    QString name = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".neu-");
    for (quint64 draw = QRandomGenerator::system()->generate64(), i = 0; i < 10; ++i, draw /= 36)
        name += QLatin1Char(kLetters[draw % 36]);
    return name;
}

} // namespace

void writeSiteFile(const QString& folder, const QString& relative, const QByteArray& bytes, Sync sync) {
    const QString path = QDir(folder).filePath(relative);
    const QString dir = QFileInfo(path).absolutePath();
    if (!platform::makePath(dir))
        throw base::DbError(QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.")
                                .arg(base::forMessage(QDir::toNativeSeparators(dir))));
    QFile file(temporaryName(path));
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

FileLooks::FileLooks(const QString& folder) : folder_(QFile::encodeName(QDir(folder).absolutePath()) + '/') {}

FileLooks::~FileLooks() = default;

qint64 FileLooks::sizeOf(const QString& path) {
    const QFileInfo info(QFile::decodeName(folder_) + path);
    return info.isFile() && !info.isSymLink() ? info.size() : -1;
}

} // namespace korax::publish
