#include "export/lap_fields.h"

namespace korax::exporter {

QString lapFileDriver(QStringView fahrer) {
    QString s = fahrer.toString();
    static const struct {
        char16_t from;
        const char* to;
    } spelt[] = {{u'ä', "ae"}, {u'ö', "oe"}, {u'ü', "ue"}, {u'ß', "ss"},
                 {u'Ä', "Ae"}, {u'Ö', "Oe"}, {u'Ü', "Ue"}};
    for (const auto& r : spelt)
        s.replace(QChar(r.from), QLatin1String(r.to));
    if (s.isEmpty())
        return s;
    // One code point, simple case mapping: a character whose upper case is longer stays one
    // character, as a single-character upper-casing does.
    const char32_t first = s.front().isHighSurrogate() && s.size() > 1
                               ? QChar::surrogateToUcs4(s.at(0), s.at(1))
                               : char32_t(s.front().unicode());
    const char32_t upper = QChar::toUpper(first);
    if (upper != first) {
        const qsizetype width = QChar::requiresSurrogates(first) ? 2 : 1;
        s.replace(0, width, QString::fromUcs4(&upper, 1));
    }
    return s;
}

QString lapFileCar(const base::Value& auto_) {
    if (auto_.isNull())
        return QStringLiteral("-");
    if (auto_.isText()) {
        const QString& t = auto_.textValue();
        if (t.isEmpty() || t == QLatin1String(" "))
            return QStringLiteral("-");
        return t;
    }
    // A car column of another type is a damaged schema; its number still names the car.
    return QString::number(auto_.toDouble(), 'g', 15);
}

QString lapFileDate(QStringView rStart) {
    QString s;
    s.append(rStart.mid(8, 2)).append(QLatin1Char('.')).append(rStart.mid(5, 2)).append(QLatin1Char('.'));
    return s.append(rStart.mid(0, 4)).append(QLatin1Char(' '));
}

QString lapFileRunStamp(QStringView rStart, QStringView run) {
    return lapFileDate(rStart).append(rStart.mid(11, 3)).append(run).append(QLatin1String(":01"));
}

} // namespace korax::exporter
