#include "window/startup.h"

#include <QDir>

namespace korax::window {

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

} // namespace korax::window
