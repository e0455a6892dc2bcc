#pragma once

#include <QString>
#include <map>
#include <memory>

class QSettings;

namespace korax::session {

// The per-user store of text settings, addressed by application, section and key, as the race
// program and this one keep their parameters. On Windows it is the registry branch that VB-style
// programs write, HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<application>\<section>,
// where the race program's own lane count lives. Elsewhere each application has an INI file,
// <application>.ini with a [<section>] group, in the folder that KORAX2WEB_SETTINGS_DIR names or
// else in the user's configuration folder under korax2web/.
//
// Values go in and come out as exactly the texts given: commas, blanks at either end, "#", ";",
// quotes and backslashes included.
class SettingsStore {
public:
    // The user's store of this platform.
    SettingsStore();
    // INI files in the given folder, on every platform.
    static SettingsStore inFolder(const QString& folder);

    ~SettingsStore(); // writes what is pending
    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The stored text, or defaultValue when the key is absent.
    QString read(const QString& application, const QString& section, const QString& key,
                 const QString& defaultValue) const;
    void write(const QString& application, const QString& section, const QString& key, const QString& value);

    // Writes what is pending now; throws db::DbError with a German message when it cannot.
    void sync();

    // The folder of the INI files; empty for the registry.
    const QString& folder() const noexcept { return folder_; }
    // The folder that the INI files go to when no folder is given.
    static QString defaultFolder();

private:
    explicit SettingsStore(QString folder);
    QSettings& open(const QString& application) const;

    QString folder_;
    mutable std::map<QString, std::unique_ptr<QSettings>> open_;
};

} // namespace korax::session
