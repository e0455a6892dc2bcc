#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace korax::text {

// Database values go into the report escaped, so that a driver named <script> stays text.
QString htmlEscape(QStringView text);
void appendHtmlEscaped(QString& out, QStringView text);
// The text with every control character but tab and the line breaks (C0, DEL, C1) written as
// its escape, "\x01" or "\u0085": raw, it is invisible on a page or breaks what a browser or a
// copy shows. The classic report keeps its texts as they are; the pages and charts show these.
QString visibleControls(QStringView text);

// What becomes of a character that Windows-1252 cannot hold.
enum class Unmappable {
    NumericReference, // "&#N;" with N the Unicode code point: the browser still shows it (report)
    QuestionMark,     // "?" (lap file)
};

// Text in the single-byte code page of the German systems the race program runs on, through the
// platform's Windows-1252 converter. A lone surrogate counts as U+FFFD.
QByteArray encodeWindows1252(QStringView text, Unmappable mode);
void appendWindows1252(QByteArray& out, QStringView text, Unmappable mode);

} // namespace korax::text
