/*
 * Supplies the report's file name and the fixed HTML around its sections. The three write
 * functions depend on each other's markup: writeHead opens the body, writeRaceHeader opens two
 * nested tables and stops inside a cell, and writeClosing ends what they left open. They must
 * therefore run in that order, with the sections between the last two.
 */
#include "report/report.h"
#include "report/report_writer.h"
#include "report/sections.h"

#include <QDir>

namespace korax::report {

namespace {

// The characters that a file name cannot hold on any of the platforms the report goes to.
bool forbiddenInFileName(QChar c) {
    switch (c.unicode()) {
    case u'\\':
    case u'/':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        // Control characters, a line feed for instance, are refused as well.
        return c.category() == QChar::Other_Control;
    }
}

// Only blanks are trimmed, as the race name's own padding is made of blanks; a tab is a
// character of the name like any other (and then turned into "_").
QStringView trimBlanks(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin] == u' ')
        ++begin;
    // For a name made only of blanks begin has already reached end, so this loop does nothing and
    // the result is an empty view.
    while (end > begin && s[end - 1] == u' ')
        --end;
    return s.mid(begin, end - begin);
}

} // namespace

QString reportFileName(const ReportInputs& in) {
    // The name is copied into its own string because the loop below rewrites characters in place.
    QString name = trimBlanks(in.rennName).toString();
    name += u'-';
    text::appendGeneral(name, in.rennID, in.decimalSeparator);
    // Runs after the ID is appended, so its characters are cleaned too. With the name " Cup 1/2 "
    // and the ID 17, "Cup 1/2-17" becomes "Cup-1_2-17", and the file is "Cup-1_2-17.htm" without
    // the details.
    for (QChar& c : name) {
        if (c == u' ')
            c = u'-';
        else if (forbiddenInFileName(c))
            c = u'_';
    }
    // Only the checked state adds the suffix; a grayed switch counts as off, just as it does when
    // writeSections decides on the details.
    if (in.chkAusgabe[session::chk::StintDetails] == session::kChecked)
        name += u"-Details";
    name += u".htm";
    return name;
}

void writeHead(ReportWriter& out) {
    out.line(u"<!DOCTYPE html>");
    out.line(u"<!-- Kopfdaten -->");
    out.line(u"<html><head><title>KORAX Renndatenausgabe  Korax2Web</title>");
    out.line(u"<style type=\"text/css\">");
    // The comment marks around the rules are ignored by CSS parsers and hide the rules from
    // browsers that do not know the style element.
    out.line(u"<!--");
    out.line(u"body { color:#000000; font-size:7pt; font-family:Tahoma; }");
    out.line(u"table { font-family:Tahoma; font-size:12pt; background-color:#EEEEEE; border:0px; "
             u"text-align:center; border-collapse:collapse; }");
    out.line(u"td { font-family:Tahoma; font-size:8pt; background-color:#EEEEEE; border:1px solid black; "
             u"text-align:right; border-collapse:collapse;}");
    out.line(u"th { font-family:Tahoma; font-size:8pt; font-weight:bold; background-color:#B0B0B0; "
             u"border:1px solid black; text-align:center; border-collapse:collapse; }");
    out.line(u".br { text-align:right; font-family:Verdana; font-size:6pt; color:red; }");
    out.line(u".fr { background-color:#FF0000;}");
    out.line(u".fg { background-color:#00FF00;}");
    out.line(u".lr { background-color:#FDC689;}");
    out.line(u".lg { background-color:#C4DF9B;}");
    out.line(u".ly { background-color:#EEEEEE;}");
    out.line(u"-->");
    out.line(u"</style></head>");
    out.line(u"<body><center>");
    out.line(u"");
}

void writeRaceHeader(const SectionContext& ctx) {
    ReportWriter& out = ctx.out;
    const ReportInputs& in = ctx.in;
    out.line(u"<table cellpadding=1; cellspacing=1; width=100%>");
    out.line(u" <tr><td>");
    out.line(u" <table cellpadding=1; cellspacing=1; width=100%>");
    out.line(u"  <tr><td valign=top><div style=text-align:center></div>");
    // The markup goes through lit() unchanged while the values go through text(), so a name such
    // as "A & B" cannot disturb the HTML.
    out.lit(u"  <div style=\"font-size:12pt; font-weight:bold; text-align:center\">")
        .text(in.rennName)
        .end(u"</div>");
    out.lit(u"  <div style=\"font-size:11pt; font-weight:bold; text-align:center\">")
        .text(in.datumZeit)
        .end(u"</div>");
    out.lit(u"  <div style=\"font-size:9pt; font-weight:bold; text-align:center\">Strecke: ")
        .text(in.strecke)
        .end(u"</div>");
    out.lit(u"  <div style=\"font-size:9pt; font-weight:bold; text-align:center\">Typ: ")
        .text(in.typ)
        .end(u"</div>");
    out.lit(u"  <div style=\"font-size:9pt; font-weight:bold; text-align:center\">Modus  : ")
        .text(in.modus)
        .end(u"</div>");
    out.lit(u"  <div style=\"font-size:9pt; font-weight:bold; text-align:center\">Zeit: ")
        .text(in.zeit)
        .end(u"</div>");
    // This cell stays open on purpose: the output of the sections that follow lands behind it,
    // within both tables.
    out.line(u"  <td valign=top>");
}

void writeClosing(ReportWriter& out) {
    out.line(u"</table></table>");
    out.line(u"</center>");
    out.line(u"</body>");
    out.line(u"</html>");
}

} // namespace korax::report
