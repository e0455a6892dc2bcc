#pragma once

#include <QString>
#include <vector>

namespace korax::test {

// The texts that every input of the program must survive: the command line's options, the
// window's text boxes and the values they reach in the core.
struct BadText {
    const char* name;
    QString text;
};

inline std::vector<BadText> badTexts() {
    return {
        {"empty", QString()},
        {"letters", QStringLiteral("abc")},
        {"huge number", QStringLiteral("99999999999999999999")},
        {"nine nines", QStringLiteral("999999999")},
        {"decimal comma", QStringLiteral("0,5")},
        {"negative", QStringLiteral("-1")},
        {"control characters", QString::fromUtf8("\x01\x07\x1b[2J\x7f")},
        {"line breaks and tabs", QStringLiteral("\t\r\n")},
        {"10,000 characters", QString(10000, QLatin1Char('9'))},
    };
}

} // namespace korax::test
