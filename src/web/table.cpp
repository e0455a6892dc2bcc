/*
 * Turns values into cells that each carry three renderings, for the page, the plain CSV and the
 * spreadsheet CSV, and writes a table of such cells as HTML or as CSV. Escaping and quoting happen
 * while a cell is made, so the two writers at the end insert the cell strings untouched. Typed
 * figures mostly go through realCell, values read from the race data through asRead. A lap time
 * also keeps its seconds, because its page form can only be settled once the whole column is
 * known.
 */
#include "web/table.h"

#include "base/number_text.h"
#include "text/csv_format.h"
#include "text/page_format.h"
#include "web/html_page.h"

#include <algorithm>
#include <cmath>

namespace korax::web {

namespace {

// A value as read, shown on the page as `shown` gives it.
Cell asRead(const base::Value& v, QString shown) {
    // `shown` must already be escaped, as it becomes the cell's HTML unchanged. A text counts as
    // no number here, even if its characters read as one.
    Cell c;
    c.number = v.isNumber();
    c.html = std::move(shown);
    c.csv = v.isText() ? text::csvText(v.textValue()) : text::csvValue(v, text::CsvForm::Plain);
    c.sheet = v.isText() ? text::csvText(v.textValue()) : text::csvValue(v, text::CsvForm::Spreadsheet);
    return c;
}

// A number, also where it is a text that reads as one ("5.2" under the old schema), as the
// number patterns read it.
std::optional<double> numberOf(const base::Value& v) {
    if (v.isText()) {
        base::NumberReading how;
        how.blanks = base::NumberReading::Blanks::AnyWhitespace;
        return base::readNumber(v.textValue(), how);
    }
    // NaN and infinity count as no number, so asReadNumber shows them through plainText instead of
    // a lap or time form.
    if (!v.isNumber() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    return v.toDouble();
}

// A number as read in the form `form` gives it; any other value as it is.
template <class Form> Cell asReadNumber(const base::Value& v, Form form) {
    // The form changes only the page: a text "5.2" is shown as form(5.2), while both CSV fields
    // still carry the text as read.
    const std::optional<double> n = numberOf(v);
    return asRead(v, n ? esc(form(*n)) : plainText(v));
}

// A real in the page's form `shown`, in the CSV rounded to `csvDecimals` places.
Cell realCell(const std::optional<double>& v, int csvDecimals, const QString& shown) {
    // The number flag is set before the value is looked at, so a missing or non-finite value gives
    // an empty cell that still has the numeric alignment.
    Cell c;
    c.number = true;
    if (v && std::isfinite(*v)) {
        c.html = shown;
        c.csv = text::csvReal(*v, csvDecimals, text::CsvForm::Plain);
        c.sheet = text::csvReal(*v, csvDecimals, text::CsvForm::Spreadsheet);
    }
    return c;
}

// The callers of realCell ask this first because their `shown` argument dereferences the value
// before realCell can make its own test.
bool finite(const std::optional<double>& v) {
    return v && std::isfinite(*v);
}

} // namespace

// The link exists only on the page; both CSV forms take the bare text.
Cell Cell::text(const QString& text, const QString& href) {
    Cell c;
    c.html = href.isEmpty() ? esc(text)
                            : QStringLiteral("<a href=\"") + esc(href) + QStringLiteral("\">") + esc(text) +
                                  QStringLiteral("</a>");
    c.csv = c.sheet = text::csvText(text);
    return c;
}

// text() has already put the shown date into all three renderings, so only the plain CSV is
// replaced.
Cell Cell::date(const QString& shown, const QString& iso) {
    Cell c = text(shown);
    c.csv = text::csvText(iso);
    return c;
}

Cell Cell::dateValue(const base::Value& v) {
    Cell c = value(v);
    c.html = esc(text::pageDateValue(v));
    if (!v.isText())
        return c;
    // A date text as the race program writes it goes into the plain CSV as ISO.
    const QString t = v.textValue().trimmed();
    // The length is tested first, which keeps the two index accesses inside the text.
    const bool german = t.size() == 10 && t[2] == u'.' && t[5] == u'.' &&
                        std::all_of(t.begin(), t.end(), [](QChar c) { return c == u'.' || c.isDigit(); });
    if (german) {
        // The parts are cut by position: "05.03.2024" gives "2024", "03" and "05", joined as
        // 2024-03-05. The spreadsheet field keeps the German order, but without surrounding
        // blanks.
        c.csv = text::csvText(t.mid(6, 4) + u'-' + t.mid(3, 2) + u'-' + t.mid(0, 2));
        c.sheet = text::csvText(t);
    }
    return c;
}

Cell Cell::timeOfDay(const base::Value& v) {
    return asRead(v, esc(text::pageTimeOfDayValue(v)));
}

Cell Cell::integer(qint64 n) {
    Cell c;
    // Grouping is for the page alone; the CSV gets bare digits, such as 158924 for "158.924".
    c.html = text::pageCount(n);
    c.csv = c.sheet = QString::number(n);
    c.number = true;
    return c;
}

Cell Cell::integer(const std::optional<int>& n) {
    // An empty count stays marked as a number, since tableHtml aligns the column heading by the
    // first row's cell.
    if (!n) {
        Cell c;
        c.number = true;
        return c;
    }
    return integer(qint64(*n));
}

Cell Cell::real(const std::optional<double>& v, int decimals) {
    return realCell(v, decimals, finite(v) ? text::pageDecimal(*v, decimals) : QString());
}

Cell Cell::percent(const std::optional<double>& v, int csvDecimals) {
    return realCell(v, csvDecimals, finite(v) ? text::pagePercent(*v) : QString());
}

Cell Cell::lapTime(const std::optional<double>& v) {
    // This page text is provisional: where lapSeconds is set, tableHtml formats the time again in
    // the form of its column.
    Cell c = realCell(v, text::kCsvDecimals, finite(v) ? text::pageLapTime(*v) : QString());
    if (finite(v))
        c.lapSeconds = *v;
    return c;
}

Cell Cell::total(const std::optional<double>& v) {
    return realCell(v, text::kCsvDecimals, finite(v) ? text::pageTotal(*v) : QString());
}

Cell Cell::value(const base::Value& v) {
    return asRead(v, plainText(v));
}

Cell Cell::laps(const base::Value& v) {
    return asReadNumber(v, text::pageLaps);
}

Cell Cell::lapTime(const base::Value& v) {
    Cell c = asReadNumber(v, [](double t) { return text::pageLapTime(t); });
    // Taken from numberOf, so a text that reads as a number also counts when the column's form is
    // chosen and is shown in that form.
    c.lapSeconds = numberOf(v);
    return c;
}

Cell Cell::total(const base::Value& v) {
    return asReadNumber(v, text::pageTotal);
}

// Works on its own copy, so the caller's cell stays as it was. The number flag is kept, and the
// bracketed result keeps its alignment.
Cell Cell::dropped(Cell cell) {
    cell.html = QStringLiteral("<span class=\"dropped\" title=\"gestrichen\">(") + cell.html +
                QStringLiteral(")</span>");
    cell.csv = text::csvQuote(QLatin1Char('(') + cell.csv + QLatin1Char(')'));
    cell.sheet = text::csvQuote(QLatin1Char('(') + cell.sheet + QLatin1Char(')'));
    return cell;
}

namespace {

// The form of each column's lap times: a column never mixes "59,306" and "1:00,583".
QVector<text::LapForm> lapForms(const Table& table) {
    // Every column starts in the seconds form, and a single lap that needs minutes switches it for
    // good, whatever the row order. With 59.306 and 60.583 in one column, the second lap puts both
    // into the minutes form. Cells beyond the last column are ignored.
    QVector<text::LapForm> forms(table.columns.size(), text::LapForm::Seconds);
    for (const QVector<Cell>& row : table.rows)
        for (qsizetype i = 0; i < row.size() && i < forms.size(); ++i)
            if (row[i].lapSeconds && text::lapFormFor(*row[i].lapSeconds) == text::LapForm::Minutes)
                forms[i] = text::LapForm::Minutes;
    return forms;
}

} // namespace

QString tableHtml(const Table& table, const QString& csvHref, const QString& sheetHref) {
    QString h;
    // An empty table shows neither header nor legend, but the download links below are still
    // written.
    if (table.rows.isEmpty()) {
        h = QStringLiteral("<p>") + esc(table.empty) + QStringLiteral("</p>\n");
    } else {
        h = QStringLiteral("<div class=\"scroll\"><table><thead><tr>");
        const QVector<Cell>& first = table.rows.front();
        // The first row alone decides whether a heading is aligned as a number, which is why cells
        // without a value must still set the flag.
        for (qsizetype i = 0; i < table.columns.size(); ++i)
            h += (i < first.size() && first[i].number ? QStringLiteral("<th class=\"num\"")
                                                      : QStringLiteral("<th")) +
                 (table.columns[i].hint.isEmpty()
                      ? QString()
                      : QStringLiteral(" title=\"") + esc(table.columns[i].hint) + QStringLiteral("\"")) +
                 u'>' + esc(table.columns[i].title) + QStringLiteral("</th>");
        h += QStringLiteral("</tr></thead><tbody>\n");
        const QVector<text::LapForm> forms = lapForms(table);
        for (const QVector<Cell>& row : table.rows) {
            h += QStringLiteral("<tr>");
            // The row's own length counts, so a short row simply ends early. A cell beyond the
            // last column has no lap form and falls back to its own HTML.
            for (qsizetype i = 0; i < row.size(); ++i) {
                const Cell& c = row[i];
                h +=
                    (c.number ? QStringLiteral("<td class=\"num\">") : QStringLiteral("<td>")) +
                    (c.lapSeconds && i < forms.size() ? text::pageLapTime(*c.lapSeconds, forms[i]) : c.html) +
                    QStringLiteral("</td>");
            }
            h += QStringLiteral("</tr>\n");
        }
        h += QStringLiteral("</tbody></table></div>\n");
        // The hints again under the table: a phone shows no title.
        QString legend;
        for (const Column& c : table.columns)
            if (!c.hint.isEmpty() && c.inLegend)
                legend += QStringLiteral("<li><b>") + esc(c.title) + QStringLiteral("</b>: ") + esc(c.hint) +
                          QStringLiteral("</li>");
        if (!legend.isEmpty())
            h += QStringLiteral("<ul class=\"legend\">") + legend + QStringLiteral("</ul>\n");
    }
    // The spreadsheet link depends on the CSV link: with an empty csvHref neither is written,
    // whatever sheetHref holds.
    if (!csvHref.isEmpty())
        h += QStringLiteral("<p class=\"links\"><a href=\"") + esc(csvHref) +
             QStringLiteral("\">als CSV</a>") +
             (sheetHref.isEmpty()
                  ? QString()
                  : QStringLiteral(" <a href=\"") + esc(sheetHref) + QStringLiteral("\">für Excel</a>")) +
             QStringLiteral("</p>\n");
    return h;
}

QByteArray tableCsv(const Table& table, text::CsvForm form) {
    const bool sheet = form == text::CsvForm::Spreadsheet;
    const QChar sep = text::csvSeparator(form);
    // The byte-order mark becomes the bytes EF BB BF in toUtf8 below and tells a spreadsheet
    // program that the text is UTF-8.
    QString out = sheet ? QString(QChar(0xFEFF)) : QString();
    for (qsizetype i = 0; i < table.columns.size(); ++i) {
        if (i)
            out += sep;
        out += sheet ? text::csvQuote(table.columns[i].title) : text::csvName(table.columns[i].csvName);
    }
    // The header line is written even where there are no rows, so an empty table still gives a CSV
    // with its column names.
    out += QStringLiteral("\r\n");
    for (const QVector<Cell>& row : table.rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i)
                out += sep;
            // The field goes out as the cell made it. A new kind of cell must therefore quote its
            // own text, or a separator inside it would split the field.
            out += sheet ? row[i].sheet : row[i].csv;
        }
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

} // namespace korax::web
