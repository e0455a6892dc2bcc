#include "app/startup.h"

#include "db/file_lookup.h"

#include <QDir>
#include <QFileInfo>

namespace korax::app {

namespace {

QString userName() {
    for (const char* var : {"USER", "USERNAME", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(var);
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("user");
}

} // namespace

QStringList databaseChoices() {
    return {QStringLiteral("trakondat.mdb"), QStringLiteral("TrakonDatV1.mdb")};
}

QString databaseFileName(const QStringList& argumentsAfterProgram) {
    return argumentsAfterProgram.join(QLatin1Char(' ')) == QLatin1String("1")
               ? QStringLiteral("trakondat.mdb")
               : QStringLiteral("trakondatv1.mdb");
}

QString lockFileName(const QString& databaseFileName) {
    return databaseFileName.left(qMax(0, databaseFileName.size() - 4)) + QStringLiteral(".LDB");
}

int usersFromLockSize(qint64 bytes) {
    return bytes > 0 ? int(bytes / 64) : 0;
}

int lockFileUsers(const QString& databaseFileName) {
    // The race program's engine writes ".LDB" or ".ldb" as it likes.
    const QFileInfo lock(db::findFileIgnoringCase(lockFileName(databaseFileName)));
    return lock.exists() ? usersFromLockSize(lock.size()) : 0;
}

QString angemeldeteUser(int users) {
    return QLatin1Char(' ') + QString::number(users) + QStringLiteral(" Benutzer angemeldet");
}

QString designTitle() {
    return QStringLiteral("KORAX 2 WEB KoraxVers: ");
}

QString windowTitle(int koraxVers, const QString& angemeldeteUser) {
    return designTitle() + QString::number(koraxVers) + QStringLiteral(" - ") + angemeldeteUser;
}

SingleInstance::SingleInstance(const QString& lockPath) : lock_(std::make_unique<QLockFile>(lockPath)) {
    // A lock never goes stale by age while its owner runs; a dead owner's lock is taken over.
    lock_->setStaleLockTime(0);
    first_ = lock_->tryLock(0);
}

QString SingleInstance::defaultLockPath() {
    // The runtime folder belongs to the logged-on user alone; the temporary folder may be shared
    // by every user of the machine, so there the name carries the user.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir(runtime).filePath(QStringLiteral("korax2web.lock"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("korax2web-%1.lock").arg(userName()));
}

} // namespace korax::app
