#pragma once

#include <QString>
#include <QStringView>

namespace korax::window {

// The user's regional number format as far as the checks of txtAnomalie and txtMinZeit need it.
struct RegionalNumberFormat {
    QString decimalSeparator = QStringLiteral(".");
    QString groupSeparator = QStringLiteral(",");
};

// The user's format: the locale named by the first non-empty of LC_ALL, LC_NUMERIC and LANG
// (on Windows, with none set, the system's regional settings), the same one that the numbers
// of lists, report and lap file are written in.
RegionalNumberFormat userNumberFormat();

// Whether the text is a number in the regional format: blanks around it, an optional sign,
// digits, group separators among the whole digits, at most one decimal separator; at least
// one digit. Group separators are taken wherever they stand, as the old number check did.
bool isRegionalNumber(QStringView text, const RegionalNumberFormat& format);

// The value at the start of the text read with "." as the decimal point, up to the first
// character that cannot belong to such a number; 0 when no digit comes first.
double leadingValue(QStringView text);

// The two Validate rules of the window.
bool anomalieAccepted(QStringView text, const RegionalNumberFormat& format); // at least 1
bool minZeitAccepted(QStringView text, const RegionalNumberFormat& format);  // greater than 0.1

inline QString anomalieMessage() {
    return QStringLiteral("Bitte eine Zahl größer 1 eingeben");
}
inline QString minZeitMessage() {
    return QStringLiteral("Bitte eine Zahl größer 0.1 eingeben");
}

} // namespace korax::window
