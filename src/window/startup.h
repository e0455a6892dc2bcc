#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <memory>

namespace korax::window {

// The entries of cbDatenbank, in list order.
QStringList databaseChoices();

// "trakondat.mdb" when the argument text (everything after the program name, joined by
// blanks) is exactly "1", else "trakondatv1.mdb".
QString databaseFileName(const QStringList& argumentsAfterProgram);

// The lock file and its user count live in race/lock_file.h: the qualification editor reads it
// again right before it writes.

// " 2 Benutzer angemeldet"
QString angemeldeteUser(int users);

// The title at design, and the title after start-up or a database switch.
QString designTitle();
QString windowTitle(int koraxVers, const QString& angemeldeteUser);

// One running window per user. The lock lives in the user's runtime folder (or, without one,
// in the temporary folder under a name that carries the user), so two users on one machine
// do not refuse each other; a lock left behind by a crashed run is taken over.
class SingleInstance {
public:
    explicit SingleInstance(const QString& lockPath = defaultLockPath());
    bool isFirst() const noexcept { return first_; }

    static QString defaultLockPath();

private:
    std::unique_ptr<QLockFile> lock_;
    bool first_ = false;
};

} // namespace korax::window
