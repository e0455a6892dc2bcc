#include "report/report_writer.h"
#include "support/qstring_printer.h"
#include "text/html_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korax::report {
namespace {

using base::Value;

constexpr text::NumberPattern kThreeDecimals("0.000");

QByteArray readAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Lines collected in batches reach the file as if each had been encoded on its own: a line far
// longer than a batch, a pair of UTF-16 units at every place near a batch's end, numbers under
// separators other than ".".
TEST(ReportWriter, BatchedLinesAreTheLinesEncodedOneByOne) {
    const QString smiley = QStringLiteral("😀");
    for (const QChar separator : {QChar(u'.'), QChar(u','), QChar(u'\u066B')}) {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("r.htm"));
        ReportWriter out(path, separator);
        QByteArray want;
        const auto expect = [&](const QString& line) {
            want += text::encodeWindows1252(line, text::Unmappable::NumericReference) + "\r\n";
        };
        const QString sep(separator);
        for (int i = 0; i < 3000; ++i) {
            const QString name = QString(i % 17, u'x') + smiley + QStringLiteral("<Jörg>");
            out.lit(u"<td>")
                .plain(Value::text(name))
                .lit(u"</td><td>")
                .number(Value::real(i * 1.001), kThreeDecimals);
            out.lit(u"</td><td>").plain(Value::int32(-i)).end(u"</td>");
            expect(QStringLiteral("<td>") +
                   QString(name).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;")) +
                   QStringLiteral("</td><td>") + QString::number(i * 1.001, 'f', 3).replace(u'.', sep) +
                   QStringLiteral("</td><td>") + QString::number(-i) + QStringLiteral("</td>"));
        }
        const QString longLine = QString(40000, u'a') + smiley + QString(100, u'€');
        out.lit(u"<p>").text(longLine).end();
        expect(QStringLiteral("<p>") + longLine);
        out.line(u"</html>");
        expect(QStringLiteral("</html>"));
        out.commit();
        EXPECT_EQ(readAll(path), want) << "separator U+" << int(separator.unicode());
    }
}

} // namespace
} // namespace korax::report
