#include "web/table.h"

#include "text/csv_format.h"
#include "web/html_page.h"

#include <algorithm>
#include <cmath>

namespace korax::web {

QString germanNumber(double v, int decimals) {
    return QString::number(v, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

Cell Cell::text(const QString& text, const QString& href) {
    Cell c;
    c.html = href.isEmpty() ? esc(text)
                            : QStringLiteral("<a href=\"") + esc(href) + QStringLiteral("\">") + esc(text) +
                                  QStringLiteral("</a>");
    c.csv = c.sheet = text::csvText(text);
    return c;
}

Cell Cell::date(const QString& shown, const QString& iso) {
    Cell c = text(shown);
    c.csv = text::csvText(iso);
    return c;
}

Cell Cell::dateValue(const base::Value& v) {
    if (!v.isText())
        return value(v);
    const QString t = v.textValue().trimmed();
    const bool german = t.size() == 10 && t[2] == u'.' && t[5] == u'.' &&
                        std::all_of(t.begin(), t.end(), [](QChar c) { return c == u'.' || c.isDigit(); });
    if (!german)
        return value(v);
    return date(t, t.mid(6, 4) + u'-' + t.mid(3, 2) + u'-' + t.mid(0, 2));
}

Cell Cell::integer(qint64 n) {
    Cell c;
    c.html = c.csv = c.sheet = QString::number(n);
    c.number = true;
    return c;
}

Cell Cell::integer(const std::optional<int>& n) {
    if (!n) {
        Cell c;
        c.number = true;
        return c;
    }
    return integer(qint64(*n));
}

Cell Cell::real(const std::optional<double>& v, int decimals) {
    Cell c;
    c.number = true;
    if (v && std::isfinite(*v)) {
        c.html = germanNumber(*v, decimals);
        c.csv = text::csvReal(*v, decimals, text::CsvForm::Plain);
        c.sheet = text::csvReal(*v, decimals, text::CsvForm::Spreadsheet);
    }
    return c;
}

namespace {

// A value as read, shown on the page as `shown` gives it.
Cell asRead(const base::Value& v, QString shown) {
    Cell c;
    c.number = v.isNumber();
    c.html = std::move(shown);
    c.csv = v.isText() ? text::csvText(v.textValue()) : text::csvValue(v, text::CsvForm::Plain);
    c.sheet = v.isText() ? text::csvText(v.textValue()) : text::csvValue(v, text::CsvForm::Spreadsheet);
    return c;
}

} // namespace

Cell Cell::value(const base::Value& v) {
    return asRead(v, plainText(v));
}

Cell Cell::laps(const base::Value& v) {
    return asRead(v, web::laps(v));
}

Cell Cell::seconds(const base::Value& v) {
    return asRead(v, web::seconds(v));
}

Cell Cell::dropped(Cell cell) {
    cell.html = QStringLiteral("<span class=\"dropped\" title=\"gestrichen\">(") + cell.html +
                QStringLiteral(")</span>");
    cell.csv = text::csvQuote(QLatin1Char('(') + cell.csv + QLatin1Char(')'));
    cell.sheet = text::csvQuote(QLatin1Char('(') + cell.sheet + QLatin1Char(')'));
    return cell;
}

QString tableHtml(const Table& table, const QString& csvHref, const QString& sheetHref) {
    QString h;
    if (table.rows.isEmpty()) {
        h = QStringLiteral("<p>") + esc(table.empty) + QStringLiteral("</p>\n");
    } else {
        h = QStringLiteral("<div class=\"scroll\"><table><thead><tr>");
        const QVector<Cell>& first = table.rows.front();
        for (qsizetype i = 0; i < table.columns.size(); ++i)
            h += (i < first.size() && first[i].number ? QStringLiteral("<th class=\"num\"")
                                                      : QStringLiteral("<th")) +
                 (table.columns[i].hint.isEmpty()
                      ? QString()
                      : QStringLiteral(" title=\"") + esc(table.columns[i].hint) + QStringLiteral("\"")) +
                 u'>' + esc(table.columns[i].title) + QStringLiteral("</th>");
        h += QStringLiteral("</tr></thead><tbody>\n");
        for (const QVector<Cell>& row : table.rows) {
            h += QStringLiteral("<tr>");
            for (const Cell& c : row)
                h += (c.number ? QStringLiteral("<td class=\"num\">") : QStringLiteral("<td>")) + c.html +
                     QStringLiteral("</td>");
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
    QString out = sheet ? QString(QChar(0xFEFF)) : QString();
    for (qsizetype i = 0; i < table.columns.size(); ++i) {
        if (i)
            out += sep;
        out += sheet ? text::csvQuote(table.columns[i].title) : text::csvName(table.columns[i].csvName);
    }
    out += QStringLiteral("\r\n");
    for (const QVector<Cell>& row : table.rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i)
                out += sep;
            out += sheet ? row[i].sheet : row[i].csv;
        }
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

} // namespace korax::web
