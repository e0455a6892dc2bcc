#include "web/table.h"

#include "text/csv_format.h"
#include "web/html_page.h"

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
    c.csv = text::csvText(text);
    return c;
}

Cell Cell::integer(qint64 n) {
    Cell c;
    c.html = c.csv = QString::number(n);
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
        c.csv = text::shortestNumber(*v);
    }
    return c;
}

namespace {

// A value as read, shown on the page as `shown` gives it.
Cell asRead(const base::Value& v, QString shown) {
    Cell c;
    c.number = v.isNumber();
    c.html = std::move(shown);
    c.csv = v.isText() ? text::csvText(v.textValue()) : text::csvField(v);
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
    return cell;
}

QString tableHtml(const Table& table, const QString& csvHref) {
    QString h;
    if (table.rows.isEmpty()) {
        h = QStringLiteral("<p>") + esc(table.empty) + QStringLiteral("</p>\n");
    } else {
        h = QStringLiteral("<div class=\"scroll\"><table><thead><tr>");
        const QVector<Cell>& first = table.rows.front();
        for (qsizetype i = 0; i < table.columns.size(); ++i)
            h += (i < first.size() && first[i].number ? QStringLiteral("<th class=\"num\">")
                                                      : QStringLiteral("<th>")) +
                 esc(table.columns[i].title) + QStringLiteral("</th>");
        h += QStringLiteral("</tr></thead><tbody>\n");
        for (const QVector<Cell>& row : table.rows) {
            h += QStringLiteral("<tr>");
            for (const Cell& c : row)
                h += (c.number ? QStringLiteral("<td class=\"num\">") : QStringLiteral("<td>")) + c.html +
                     QStringLiteral("</td>");
            h += QStringLiteral("</tr>\n");
        }
        h += QStringLiteral("</tbody></table></div>\n");
    }
    if (!csvHref.isEmpty())
        h += QStringLiteral("<p class=\"links\"><a href=\"") + esc(csvHref) +
             QStringLiteral("\">als CSV</a></p>\n");
    return h;
}

QByteArray tableCsv(const Table& table) {
    QString out;
    for (qsizetype i = 0; i < table.columns.size(); ++i)
        out += (i ? QStringLiteral(",") : QString()) + text::csvName(table.columns[i].csvName);
    out += QStringLiteral("\r\n");
    for (const QVector<Cell>& row : table.rows) {
        for (qsizetype i = 0; i < row.size(); ++i)
            out += (i ? QStringLiteral(",") : QString()) + row[i].csv;
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

} // namespace korax::web
