/*
 * The entry point and command table of the command line tool. Static Registration objects fill the
 * table before main runs; main then reads the global options, looks up the command by name and
 * calls its handler with a Context. Handlers return an exit code or throw, and the catch blocks at
 * the end turn whatever is thrown into a message and an exit code.
 */
#include "base/message_text.h"
#include "cli/command.h"
#include "cli/failure_text.h"
#include "platform/console.h"
#include "version/version.h"

#include <QCoreApplication>
#include <QStringConverter>
#include <map>

namespace korax::cli {
namespace {

struct Entry {
    QString synopsis;
    QString example;
    Handler handler;
};

// A local static is built on first use. The Registration objects of other files may be initialised
// before this file's globals, so a plain global map might not exist yet.
std::map<QString, Entry>& registry() {
    static std::map<QString, Entry> commands;
    return commands;
}

void printUsage(QTextStream& s) {
    s << "Aufruf: korax2web-cli [--db DATEI] BEFEHL [OPTIONEN]\n\nBefehle:\n";
    // The map is ordered by name, so the list does not depend on the order of registration.
    for (const auto& [name, entry] : registry())
        s << "  " << entry.synopsis << "\n";
    s << "\nOptionen vor dem Befehl:\n"
         "  --db DATEI   die Datenbank; ohne sie trakondatv1.mdb im aktuellen Ordner\n"
         "  --help       diese Hilfe\n"
         "  --version    die Version des Programms\n";
}

} // namespace

Registration::Registration(const char* name, const char* synopsis, const char* example, Handler handler) {
    // A second registration under the same name would replace the first.
    registry()[QString::fromUtf8(name)] =
        Entry{QString::fromUtf8(synopsis), QString::fromUtf8(example), std::move(handler)};
}

} // namespace korax::cli

int main(int argc, char** argv) {
    using namespace korax::cli;
    korax::platform::prepareConsole();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korax2web-cli"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);

    QStringList args = app.arguments().mid(1);
    QString db;
    // Global options stand before the command.
    while (!args.isEmpty() &&
           (args.front().startsWith(QLatin1String("--")) || args.front() == QLatin1String("-h"))) {
        const QString opt = args.takeFirst();
        // A "--db" with nothing after it fails this test and ends as an unknown option.
        if (opt == QLatin1String("--db") && !args.isEmpty()) {
            db = args.takeFirst();
        } else if (opt.startsWith(QLatin1String("--db="))) {
            // Skips the five characters of the prefix: "--db=a.mdb" gives "a.mdb".
            db = opt.mid(5);
        } else if (opt == QLatin1String("--help") || opt == QLatin1String("-h")) {
            printUsage(out);
            return Ok;
        } else if (opt == QLatin1String("--version")) {
            out << QCoreApplication::applicationName() << ' ' << korax::version::kVersion << "\n";
            return Ok;
        } else {
            err << "Unbekannte Option: " << korax::base::forMessage(opt) << "\n";
            printUsage(err);
            return Usage;
        }
    }
    if (args.isEmpty()) {
        printUsage(err);
        return Usage;
    }
    // What is left in args after this belongs to the command, options included.
    const QString name = args.takeFirst();
    const auto it = registry().find(name);
    if (it == registry().end()) {
        err << "Unbekannter Befehl: " << korax::base::forMessage(name) << "\n";
        printUsage(err);
        return Usage;
    }
    Context ctx{db, args, out, err, name, it->second.synopsis, it->second.example};
    try {
        const int rc = it->second.handler(ctx);
        out.flush();
        return rc;
    } catch (const CliFailure& f) {
        // Flushed before the message, so that output already produced comes ahead of it when both
        // streams share a console.
        out.flush();
        // Empty after a command's --help, which ends with code Ok and nothing on stderr.
        if (!f.message.isEmpty())
            err << f.message << "\n";
        return f.code;
    } catch (const std::exception& e) {
        out.flush();
        err << failureText(e) << "\n";
        return Failure;
    } catch (...) {
        out.flush();
        err << unknownFailureText() << "\n";
        return Failure;
    }
}
