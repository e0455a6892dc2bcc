/*
 * Fills a Parameters object from a SettingsStore, lays command-line overrides over it and writes
 * it back. restore builds the starting state, applyOverrides changes it in memory, and save puts
 * it into the store. All three take the numbered key names from the same two helpers, so a name
 * that works in the store works on the command line too. The rule between switches 2 and 5 runs
 * last in restore and applyOverrides, since it needs both final values.
 */
#include "session/parameters.h"

#include "base/message_text.h"
#include "session/report_switches.h"
#include "session/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace korax::session {
namespace {

const QString kOwnApplication = QStringLiteral("KORAX2WEB");
const QString kOwnSection = QStringLiteral("Parameter");

QString chkKey(int n) {
    return QStringLiteral("CHK") + QChar(u'0' + n);
}
// The index counts from 0 but the key from 1: farbe[0] is stored as Farbe1 and farbe[7] as Farbe8.
QString farbeKey(int n) {
    return QStringLiteral("Farbe") + QChar(u'1' + n);
}

// The switch values the program itself writes. Anything else (a hand-edited "3", "ja", " 1")
// would either fail the 16-bit conversion or give a state the check boxes do not have, so it
// counts as absent.
bool switchValue(const QString& text, int& value) {
    // The length is tested first, so text[0] is not read from an empty text. On failure value
    // stays untouched, so applyOverride can pass chk[n] itself and keep the old state when it
    // throws.
    if (text.size() != 1 || text[0] < u'0' || text[0] > u'2')
        return false;
    value = text[0].unicode() - u'0';
    return true;
}

// Accepts # and six ASCII hex digits in either case: #ff0000 passes, #F00 and FF0000 do not.
bool isColour(const QString& text) {
    if (text.size() != 7 || text[0] != u'#')
        return false;
    for (qsizetype i = 1; i < 7; ++i) {
        const char16_t c = text[i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

} // namespace

QString Parameters::defaultOutputFolder(const QString& programFolder) {
    const QFileInfo folder(programFolder);
    if (!programFolder.isEmpty() && folder.isDir() && folder.isWritable())
        return QDir::toNativeSeparators(programFolder);
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

Parameters Parameters::restore(const SettingsStore& store, const QString& programFolder) {
    Parameters p;
    auto own = [&](const QString& key, const QString& defaultValue) {
        return store.read(kOwnApplication, kOwnSection, key, defaultValue);
    };
    // The default "0" folds an absent key into the same case as a stored "0"; only then does this
    // program's own Spuren count, and after that "4".
    p.spuren = store.read(QStringLiteral("TRAKON11"), QStringLiteral("Allgemein"), QStringLiteral("Spuren"),
                          QStringLiteral("0"));
    if (p.spuren == u"0")
        p.spuren = own(QStringLiteral("Spuren"), QStringLiteral("4"));
    p.anomalie = own(QStringLiteral("Anomalie"), QStringLiteral("8"));
    p.minZeit = own(QStringLiteral("MinZeit"), QStringLiteral("0.2"));
    p.ordner = own(QStringLiteral("Ordner"), defaultOutputFolder(programFolder));
    const Parameters defaults;
    // A stored "2" becomes 2, while a stored "3" for CHK4 falls back to that switch's default, 0.
    for (int n = 0; n < 9; ++n)
        if (!switchValue(own(chkKey(n), QString()), p.chk[n]))
            p.chk[n] = defaults.chk[n];
    for (int n = 0; n < 8; ++n)
        p.farbe[n] = own(farbeKey(n), defaults.farbe[n]);
    p.applySwitchRule();
    return p;
}

// The lane count goes to this program's own section, not to the race program's. A failed write
// does not show here; SettingsStore::sync reports it.
void Parameters::save(SettingsStore& store) const {
    auto put = [&](const QString& key, const QString& value) {
        store.write(kOwnApplication, kOwnSection, key, value);
    };
    put(QStringLiteral("Anomalie"), anomalie);
    put(QStringLiteral("MinZeit"), minZeit);
    put(QStringLiteral("Spuren"), spuren);
    put(QStringLiteral("Ordner"), ordner);
    for (int n = 0; n < 9; ++n)
        put(chkKey(n), QString::number(chk[n]));
    for (int n = 0; n < 8; ++n)
        put(farbeKey(n), farbe[n]);
}

void Parameters::applySwitchRule() {
    // Grayed counts as not checked: switch 2 at 2 and switch 5 at 1 leaves switch 5 at 0.
    if (chk[session::chk::StintUebersicht] != session::kChecked)
        chk[session::chk::StintDetails] = session::kUnchecked;
}

void Parameters::applyOverride(const QString& keyEqualsValue) {
    // Only the first equals sign separates, so "Ordner=/a=b" gives the value "/a=b". The key is
    // trimmed but the value is not, so "CHK1= 1" is refused.
    const qsizetype eq = keyEqualsValue.indexOf(u'=');
    const QString key = eq < 0 ? QString() : keyEqualsValue.left(eq).trimmed();
    if (key.isEmpty())
        throw ParameterError(QStringLiteral("Ungültige Angabe „%1“: erwartet wird SCHLÜSSEL=WERT, "
                                            "zum Beispiel Spuren=6.")
                                 .arg(base::forMessage(keyEqualsValue)));
    const QString value = keyEqualsValue.mid(eq + 1);
    auto is = [&](QStringView name) { return key.compare(name, Qt::CaseInsensitive) == 0; };

    if (is(u"Spuren")) {
        spuren = value;
        return;
    }
    if (is(u"Anomalie")) {
        anomalie = value;
        return;
    }
    if (is(u"MinZeit")) {
        minZeit = value;
        return;
    }
    if (is(u"Ordner")) {
        ordner = value;
        return;
    }
    for (int n = 0; n < 9; ++n) {
        if (!is(chkKey(n)))
            continue;
        if (!switchValue(value, chk[n]))
            throw ParameterError(QStringLiteral("Ungültiger Wert „%1“ für %2: erlaubt sind 0, 1 und 2.")
                                     .arg(base::forMessage(value), chkKey(n)));
        return;
    }
    // Farbe0 and Farbe9 match no round of this loop and end in the unknown-key error below, as
    // CHK9 does.
    for (int n = 0; n < 8; ++n) {
        if (!is(farbeKey(n)))
            continue;
        if (!isColour(value))
            throw ParameterError(QStringLiteral("Ungültige Farbe „%1“ für %2: erwartet wird #RRGGBB, "
                                                "zum Beispiel #FF0000.")
                                     .arg(base::forMessage(value), farbeKey(n)));
        farbe[n] = value;
        return;
    }
    throw ParameterError(
        QStringLiteral("Unbekannte Einstellung „%1“. Bekannt sind Spuren, Anomalie, MinZeit, "
                       "Ordner, CHK0 bis CHK8 und Farbe1 bis Farbe8.")
            .arg(base::forMessage(key)));
}

void Parameters::applyOverrides(const QStringList& keyEqualsValues) {
    for (const QString& s : keyEqualsValues)
        applyOverride(s);
    // With switch 2 at 0, "CHK5=1" followed by "CHK2=1" keeps both; running the rule after each
    // override would clear switch 5 before switch 2 was set. If an override throws, the earlier
    // ones stay applied and the rule has not run.
    applySwitchRule();
}

} // namespace korax::session
