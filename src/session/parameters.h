#pragma once

#include "base/db_error.h"

#include <QString>
#include <QStringList>
#include <array>

namespace korax::session {

class SettingsStore;

// A --set that names no known parameter or gives it a value it cannot hold.
class ParameterError : public base::DbError {
public:
    using base::DbError::DbError;
};

// The user's parameters as the window holds them between runs: lane count, anomaly threshold,
// minimum lap time and output folder as the texts of their boxes, the nine report switches
// (0 unchecked, 1 checked, 2 grayed) and the eight lane colours.
struct Parameters {
    QString spuren = QStringLiteral("4");
    QString anomalie = QStringLiteral("8");
    QString minZeit = QStringLiteral("0.2");
    QString ordner;
    std::array<int, 9> chk = {1, 1, 1, 1, 0, 0, 1, 1, 1};
    std::array<QString, 8> farbe = {QStringLiteral("#FFFF00"), QStringLiteral("#00AFFF"),
                                    QStringLiteral("#FFFFFF"), QStringLiteral("#FF0000"),
                                    QStringLiteral("#00FF00"), QStringLiteral("#F0FF0F"),
                                    QStringLiteral("#FFFF0F"), QStringLiteral("#F0FF00")};

    // The parameters as the start-up puts them into the window. The lane count is the race
    // program's own ("TRAKON11" / "Allgemein" / "Spuren") unless that is "0" or absent; the output
    // folder defaults to the program's folder, or to the user's documents when that cannot be
    // written. A stored switch that is not exactly "0", "1" or "2" takes that switch's default.
    // The switch rule is applied at the end, as the restored states would trigger it.
    static Parameters restore(const SettingsStore& store, const QString& programFolder);

    // Stores every parameter under "KORAX2WEB" / "Parameter", the texts unchanged, in the order
    // Anomalie, MinZeit, Spuren, Ordner, CHK0-CHK8, Farbe1-Farbe8.
    void save(SettingsStore& store) const;

    // "Stint Details" depends on "Stintübersicht": unless switch 2 is checked, switch 5 is cleared.
    void applySwitchRule();

    // One KEY=VALUE of the command line's --set, for this run only. Keys are those of the store
    // (Spuren, Anomalie, MinZeit, Ordner, CHK0-CHK8, Farbe1-Farbe8), in any case. Switches take
    // 0, 1 or 2, colours the form #RRGGBB; the other texts are taken as they are, as the window
    // would store them. Throws ParameterError with a German message. Does not apply the switch
    // rule, so that the order of several --set does not matter: see applyOverrides.
    void applyOverride(const QString& keyEqualsValue);
    // Every override in turn, then the switch rule.
    void applyOverrides(const QStringList& keyEqualsValues);

    // The output folder used when none is stored.
    static QString defaultOutputFolder(const QString& programFolder);

    friend bool operator==(const Parameters&, const Parameters&) = default;
};

} // namespace korax::session
