#pragma once

#include <QString>
#include <QStringView>
#include <initializer_list>
#include <utility>

namespace korax::charts {

// Text and attribute values escaped for XML: & < > and " as entities, characters that XML
// cannot hold dropped. Every text that goes into a chart passes through here.
QString escapeXml(QStringView text);

// A coordinate or length: at most two decimals, "." as the point, no trailing zeros.
QString coordinate(double v);

// An SVG document written element by element. Only presentation attributes, no style
// attribute or element, so that a page's strict content security policy lets it render.
class SvgText {
public:
    using Attributes = std::initializer_list<std::pair<const char*, QString>>;

    // The root element with its view box and a <title> for screen readers.
    SvgText(double width, double height, QStringView title);

    void open(const char* element, Attributes attributes = {});
    void close(const char* element);
    void empty(const char* element, Attributes attributes);
    void text(double x, double y, QStringView content, Attributes attributes = {});

    // The document, with the root element closed.
    QString finish();

private:
    void attributes(Attributes attributes);
    // An element's start tag ending in `end`: ">" or "/>".
    void tag(const char* element, Attributes attributes, QLatin1StringView end);
    QString out_;
};

} // namespace korax::charts
