#include "frontend/command_inputs.h"

namespace korax::frontend {

CommandInputs withParameters(const app::Parameters& p) {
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
    d.raceId = in.raceId.value();
    d.koraxVers = in.koraxVers;
    d.txtSpuren = in.txtSpuren;
    d.decimalSeparator = in.decimalSeparator;
    return d;
}

report::ReportInputs reportInputs(const CommandInputs& in) {
    report::ReportInputs r;
    r.ausgabePfad = in.ausgabePfad;
    if (in.detail)
        r.takeRaceFields(*in.detail);
    r.raceId = in.raceId;
    r.koraxVers = in.koraxVers;
    r.chkAusgabe = in.chkAusgabe;
    r.txtMinZeit = in.txtMinZeit;
    r.txtSpuren = in.txtSpuren;
    r.txtAnomalie = in.txtAnomalie;
    r.farben = in.farben;
    r.decimalSeparator = in.decimalSeparator;
    return r;
}

exporter::LapFileInputs lapFileInputs(const CommandInputs& in) {
    exporter::LapFileInputs l;
    l.ausgabePfad = in.ausgabePfad;
    if (in.detail) {
        l.rStart = in.detail->rStart;
        l.strecke = in.detail->strecke;
    }
    l.raceId = in.raceId;
    l.koraxVers = in.koraxVers;
    l.decimalSeparator = in.decimalSeparator;
    return l;
}

} // namespace korax::frontend
