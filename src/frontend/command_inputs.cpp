/*
 * Copies settings field by field between session::Parameters and CommandInputs, and passes them on
 * to the browser, report and lap file code. The report gets its parameters back through
 * parametersOf, so a field added to withParameters alone would not reach it.
 */
#include "frontend/command_inputs.h"

namespace korax::frontend {

CommandInputs withParameters(const session::Parameters& p) {
    // raceId, koraxVers, detail and decimalSeparator keep their defaults here.
    CommandInputs in;
    in.ausgabePfad = p.ordner;
    in.txtSpuren = p.spuren;
    in.txtAnomalie = p.anomalie;
    in.txtMinZeit = p.minZeit;
    in.chkAusgabe = p.chk;
    in.farben = p.farbe;
    return in;
}

browser::DetailInputs detailInputs(const CommandInputs& in) {
    browser::DetailInputs d;
    // value() throws std::bad_optional_access when no race is set.
    d.raceId = in.raceId.value();
    d.koraxVers = in.koraxVers;
    d.txtSpuren = in.txtSpuren;
    d.decimalSeparator = in.decimalSeparator;
    return d;
}

session::Parameters parametersOf(const CommandInputs& in) {
    session::Parameters p;
    p.ordner = in.ausgabePfad;
    p.spuren = in.txtSpuren;
    p.anomalie = in.txtAnomalie;
    p.minZeit = in.txtMinZeit;
    p.chk = in.chkAusgabe;
    p.farbe = in.farben;
    return p;
}

namespace {

const browser::RaceDetail& detailOf(const CommandInputs& in) {
    // Stands in for a null detail; being static, it outlives the reference returned.
    static const browser::RaceDetail none;
    return in.detail ? *in.detail : none;
}

} // namespace

// The writers' inputs are mapped from the parameters in one place each, beside the writers,
// where the server takes them as well.
report::ReportInputs reportInputs(const CommandInputs& in) {
    return report::reportInputs(parametersOf(in), detailOf(in), in.raceId, in.koraxVers, in.decimalSeparator);
}

exporter::LapFileInputs lapFileInputs(const CommandInputs& in) {
    return exporter::lapFileInputs(detailOf(in), in.ausgabePfad, in.raceId, in.koraxVers,
                                   in.decimalSeparator);
}

} // namespace korax::frontend
