/*
 * Keeps text settings in one QSettings object per application, opened on first use and held in
 * open_ for the life of the store. folder_ alone picks the backend: empty means the registry path,
 * anything else an INI file in that folder. read and write share the same object, so a read sees a
 * value written before it even if that is not yet on disk.
 */
#include "session/settings_store.h"

#include "base/db_error.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace korax::session {
namespace {

// QSettings takes the slash as the group separator, so "Parameter/CHK0" is the key CHK0 in the
// group [Parameter].
QString keyPath(const QString& section, const QString& key) {
    return section + u'/' + key;
}

} // namespace

SettingsStore::SettingsStore()
#ifdef Q_OS_WIN
    // The registry, beside the race program's own settings; a folder only where one is named.
    : folder_(qEnvironmentVariable("KORAX2WEB_SETTINGS_DIR"))
#else
    : folder_(defaultFolder())
#endif
{
}

// The folder must not be empty, because open takes an empty folder_ as the sign for the registry.
SettingsStore::SettingsStore(QString folder) : folder_(std::move(folder)) {}

SettingsStore SettingsStore::inFolder(const QString& folder) {
    return SettingsStore(folder);
}

// Defaulted here, where QSettings is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
SettingsStore::~SettingsStore() = default;
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;

QString SettingsStore::defaultFolder() {
    const QString named = qEnvironmentVariable("KORAX2WEB_SETTINGS_DIR");
    // A variable that is set but empty counts as not set.
    if (!named.isEmpty())
        return named;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/korax2web");
}

// Even a read may add an entry to open_, so threads sharing one store need a lock around it.
QSettings& SettingsStore::open(const QString& application) const {
    auto it = open_.find(application);
    if (it != open_.end())
        return *it->second;
    std::unique_ptr<QSettings> settings;
    if (folder_.isEmpty())
        settings = std::make_unique<QSettings>(
            QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\") + application,
            QSettings::NativeFormat);
    else
        settings = std::make_unique<QSettings>(folder_ + u'/' + application + QStringLiteral(".ini"),
                                               QSettings::IniFormat);
    return *open_.emplace(application, std::move(settings)).first->second;
}

QString SettingsStore::read(const QString& application, const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const QVariant v = open(application).value(keyPath(section, key));
    if (!v.isValid())
        return defaultValue;
    // A hand-edited INI line with a bare comma, or a multi-string registry value, comes as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    // A number in the registry comes out as its decimal text.
    return v.toString();
}

void SettingsStore::write(const QString& application, const QString& section, const QString& key,
                          const QString& value) {
    // A null text would be stored as an invalid value and read back as absent.
    open(application).setValue(keyPath(section, key), value.isNull() ? QStringLiteral("") : value);
}

void SettingsStore::sync() {
    // Covers each application opened so far, also those only read. The first failure throws, so
    // the ones after it are not synced by this call.
    for (auto& [application, settings] : open_) {
        settings->sync();
        if (settings->status() != QSettings::NoError)
            throw base::DbError(
                QStringLiteral("Die Einstellungen von „%1“ können nicht in „%2“ gespeichert werden.")
                    .arg(application, QDir::toNativeSeparators(settings->fileName())));
    }
}

} // namespace korax::session
