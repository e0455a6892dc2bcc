#include "cli/cli_common.h"

namespace korax::cli {
namespace {

int races(Context& ctx) {
    QCommandLineParser parser;
    parseOptions(parser, ctx);
    Session s;
    s.parameters = loadParameters({});
    // The race list alone: no race is shown, so no detail is filled.
    openSession(s, ctx, std::nullopt, Detail::Skip);
    for (const auto& e : s.lbRennen.entries())
        ctx.out << e.text << '\t' << e.id << '\n';
    return Ok;
}

const Registration reg("races", "races                       die Rennliste: Eintrag TAB Renn-ID",
                       "korax2web-cli --db trakondatv1.mdb races", races);

} // namespace
} // namespace korax::cli
