/*
 * Decides whether the texts typed into two number fields are accepted. The separators come from
 * the user's locale, a scanner checks that the text has the shape of a number in that format, and
 * a separate reading with a fixed decimal point gives the value held against the limit. A text
 * must pass the shape test before its value is read at all.
 */
#include "window/number_rules.h"

#include "base/number_text.h"
#include "text/number_format.h"

#include <QLocale>
#include <charconv>
#include <string>

namespace korax::window {

namespace {

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Returns a view into the caller's characters, so it is valid only as long as they are. For a text
// of nothing but blanks both positions meet and the view is empty.
QStringView trimmedBlanks(QStringView text) {
    qsizetype from = 0, to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.sliced(from, to - from);
}

QLocale userLocale() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        QString name = qEnvironmentVariable(variable);
        if (name.isEmpty())
            continue;
        // "de_DE.UTF-8@euro": the code set and the modifier say nothing about numbers.
        name = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
        // "C.UTF-8" has been cut to "C" by now and ".UTF-8" to nothing; both give the C locale.
        if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
            return QLocale::c();
        return QLocale(name);
    }
#ifdef Q_OS_WIN
    return QLocale::system();
#else
    return QLocale::c();
#endif
}

} // namespace

RegionalNumberFormat userNumberFormat() {
    RegionalNumberFormat format;
    format.decimalSeparator = text::systemDecimalSeparator();
    format.groupSeparator = userLocale().groupSeparator();
    // A locale whose groups are marked like its decimals would make every number ambiguous.
    if (format.groupSeparator == format.decimalSeparator)
        format.groupSeparator =
            format.decimalSeparator == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(",");
    return format;
}

// Takes one digit or one separator per step from the left. With "," for decimals and "." for
// groups, "1.234,5" passes, "1,2.3" fails because no group separator may follow the decimal one,
// and "-" fails for want of a digit.
bool isRegionalNumber(QStringView text, const RegionalNumberFormat& format) {
    QStringView rest = trimmedBlanks(text);
    if (rest.startsWith(QLatin1Char('+')) || rest.startsWith(QLatin1Char('-')))
        rest = rest.sliced(1);
    const QStringView decimal = format.decimalSeparator;
    const QStringView group = format.groupSeparator;
    bool digitSeen = false, inFraction = false;
    while (!rest.isEmpty()) {
        if (rest.front().isDigit() && rest.front().unicode() < 128) {
            digitSeen = true;
            rest = rest.sliced(1);
        } else if (!decimal.isEmpty() && rest.startsWith(decimal) && !inFraction) {
            inFraction = true;
            rest = rest.sliced(decimal.size());
        } else if (!group.isEmpty() && rest.startsWith(group) && !inFraction && digitSeen) {
            rest = rest.sliced(group.size());
        } else {
            return false;
        }
    }
    return digitSeen;
}

double leadingValue(QStringView text) {
    // The window's check reads no exponent: "1e5" is 1.
    base::NumberReading how;
    how.exponent = false;
    return base::readLeadingNumber(text, how).value_or(0.0);
}

bool anomalieAccepted(QStringView text, const RegionalNumberFormat& format) {
    return isRegionalNumber(text, format) && leadingValue(text) >= 1.0;
}

bool minZeitAccepted(QStringView text, const RegionalNumberFormat& format) {
    return isRegionalNumber(text, format) && leadingValue(text) > 0.1;
}

} // namespace korax::window
