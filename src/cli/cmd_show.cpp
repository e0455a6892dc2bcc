/*
 * Prints the detail view of one race as plain text in four sections with bracketed headings.
 * openSession does the work of choosing the race and filling the view; the code here only reads
 * the filled lists and fields. Columns are separated by tabs.
 */
#include "cli/cli_common.h"
#include "text/number_format.h"

namespace korax::cli {
namespace {

int show(Context& ctx) {
    QCommandLineParser parser;
    const QCommandLineOption race = raceOption();
    const QCommandLineOption set = setOption();
    parser.addOption(race);
    parser.addOption(set);
    parseOptions(parser, ctx);

    Session s;
    s.parameters = loadParameters(parser.values(set));
    // The detail argument is left at Fill, since the whole view is printed and not just the race
    // fields.
    openSession(s, ctx, parser.isSet(race) ? std::optional(parser.value(race)) : std::nullopt);
    const auto& d = s.detail;
    auto& out = ctx.out;

    out << "[RennInfo]\n";
    // The first column sets the number of lines; value() gives an empty text where the second is
    // shorter.
    for (qsizetype i = 0; i < d.lbRennInfo[0].size(); ++i)
        out << d.lbRennInfo[0][i] << '\t' << d.lbRennInfo[1].value(i) << '\n';
    out << "[Felder]\n";
    out << "Strecke\t" << d.strecke << "\nTyp\t" << d.typ << "\nZeit\t" << d.zeit << "\nModus\t" << d.modus
        << "\nRStart\t" << d.rStart << '\n';
    out << "RennName\t" << d.rennName << "\nDatumZeit\t" << d.datumZeit << "\nRennID\t"
        << text::formatGeneral(d.rennID, s.decimalSeparator) << '\n';
    out << "[Ergebnis]\n";
    // The lists are columns, so one output line takes the same index from each of them.
    for (qsizetype row = 0; row < d.lbErgebnis[0].size(); ++row) {
        for (std::size_t col = 0; col < d.lbErgebnis.size(); ++col)
            out << (col ? "\t" : "") << d.lbErgebnis[col].value(row);
        out << '\n';
    }
    out << "[Top10]\n";
    for (const QString& line : d.list2)
        out << line << '\n';
    return Ok;
}

const Registration reg("show", "show [--race ID] [--set KEY=VALUE]...   die Ansicht eines Rennens",
                       "korax2web-cli --db trakondatv1.mdb show --race 17", show);

} // namespace
} // namespace korax::cli
