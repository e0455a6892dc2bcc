#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>

namespace korax::cli {

// Exit codes of korax2web-cli.
enum Exit { Ok = 0, Failure = 1, Usage = 2 };

struct Context {
    QString dbPath;        // --db, or empty for the window's default database
    QStringList arguments; // the command's own arguments, without the command name
    QTextStream& out;      // UTF-8, LF
    QTextStream& err;
    QString command; // its name, its line in the overview and an example: for its --help
    QString synopsis;
    QString example;
};

using Handler = std::function<int(Context&)>;

// Each command lives in its own file and registers itself with a static Registration: its
// synopsis ("report [--race ID]   what it does") and a whole example call for its --help.
struct Registration {
    Registration(const char* name, const char* synopsis, const char* example, Handler handler);
};

// A failure message for stderr and exit 1; commands throw it where they cannot go on. With
// code Ok and no message, the command has said all (its --help) and ends there.
struct CliFailure {
    QString message;
    int code = Failure;
};

} // namespace korax::cli
