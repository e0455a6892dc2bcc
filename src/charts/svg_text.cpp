#include "charts/svg_text.h"

#include "text/html_text.h"

#include <cmath>

namespace korax::charts {

QString escapeXml(QStringView original) {
    // XML 1.0 holds tab, line feed, carriage return and the characters from the blank on, except
    // U+FFFE and U+FFFF; a surrogate only as half of a pair. Control characters are shown as
    // the pages show them, the rest is left out, then the text is escaped as the pages escape
    // theirs (attribute values are in double quotes).
    const QString visible = text::visibleControls(original);
    const QStringView text = visible;
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            kept += c;
            kept += text[++i];
        } else if ((c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') && !c.isSurrogate() &&
                   c.unicode() < 0xFFFE) {
            kept += c;
        }
    }
    return text::htmlEscape(kept);
}

QString coordinate(double v) {
    // NaN and infinity have no spelling as an SVG number.
    if (!std::isfinite(v))
        return QStringLiteral("0");
    QString s = QString::number(std::round(v * 100) / 100, 'f', 2);
    // The text has a point and two decimals here, so the zeros before the point stay: "100.00"
    // ends as "100", "12.50" as "12.5".
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    // A tiny negative such as -0.004 rounds to negative zero, whose sign could outlast the
    // trimming.
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

SvgText::SvgText(double width, double height, QStringView title) {
    out_ += QLatin1String("<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\"");
    attributes({{"viewBox", QStringLiteral("0 0 %1 %2").arg(coordinate(width), coordinate(height))},
                {"width", coordinate(width)},
                {"height", coordinate(height)},
                {"font-family", QStringLiteral("sans-serif")},
                {"font-size", QStringLiteral("12")}});
    out_ += QLatin1String("><title>");
    out_ += escapeXml(title);
    out_ += QLatin1String("</title>");
}

void SvgText::attributes(Attributes attributes) {
    for (const auto& [name, value] : attributes) {
        out_ += QLatin1Char(' ');
        out_ += QLatin1String(name);
        out_ += QLatin1String("=\"");
        out_ += escapeXml(value);
        out_ += QLatin1Char('"');
    }
}

void SvgText::tag(const char* element, Attributes a, QLatin1StringView end) {
    out_ += QLatin1Char('<');
    out_ += QLatin1String(element);
    attributes(a);
    out_ += end;
}

void SvgText::open(const char* element, Attributes a) {
    tag(element, a, QLatin1StringView(">"));
}

void SvgText::close(const char* element) {
    out_ += QLatin1String("</");
    out_ += QLatin1String(element);
    out_ += QLatin1Char('>');
}

void SvgText::empty(const char* element, Attributes a) {
    tag(element, a, QLatin1StringView("/>"));
}

void SvgText::text(double x, double y, QStringView content, Attributes a) {
    out_ += QLatin1String("<text x=\"") + coordinate(x) + QLatin1String("\" y=\"") + coordinate(y) +
            QLatin1Char('"');
    attributes(a);
    out_ += QLatin1Char('>');
    out_ += escapeXml(content);
    out_ += QLatin1String("</text>");
}

QString SvgText::finish() {
    // Moves the buffer out, so this has to be the last call on the object.
    return std::move(out_) + QLatin1String("</svg>");
}

} // namespace korax::charts
