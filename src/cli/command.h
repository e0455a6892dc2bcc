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
};

using Handler = std::function<int(Context&)>;

// Each command lives in its own file and registers itself with a static Registration.
struct Registration {
    Registration(const char* name, const char* synopsis, Handler handler);
};

// A failure message for stderr and exit 1; commands throw it where they cannot go on.
struct CliFailure {
    QString message;
    int code = Failure;
};

} // namespace korax::cli
