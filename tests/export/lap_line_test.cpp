#include "export/lap_line.h"
#include "support/qstring_printer.h"
#include "text/line_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace korax::exporter {
namespace {

using base::Value;

// The lines of the file, split at CR LF.
QList<QByteArray> linesOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    lines.removeLast();
    return lines;
}

// A lap number of another type than a whole number sends the line the text way; 3.0 has the
// same plain form as 3. So each pair of lines below is the same line made both ways.
TEST(LapLine, BytesAndTextGiveTheSameLine) {
    const double half = 0.0005;
    const std::vector<std::pair<Value, double>> times = {
        {Value::real(4.867), 4.867},
        {Value::real(0.05), 0.05},
        {Value::real(12.3455), 12.3455}, // near a half: always the text way
        {Value::real(1.0005), 1.0005 + 1.0},
        {Value::real(-2.5), -2.5},
        {Value::real(-0.0001), 0.0},
        {Value::null(), 86399.9994},
        {Value::real(std::nextafter(half, 1.0)), 123456.7 + 0.1},
        {Value::real(std::numeric_limits<double>::quiet_NaN()), 1e12},
        {Value::single(4.5f), 4.5},
        {Value::int32(7), 7.0},
    };
    const QString date = QStringLiteral("13.05.2006 ");
    for (const QChar separator : {QChar(u'.'), QChar(u','), QChar(u'\u066B')}) {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("laps.srt"));
        text::LineFile file(path, text::Unmappable::QuestionMark);
        LapLine line(separator, date);
        line.setStint(QStringLiteral("Jörg „Blitz“ Weiß\tAuto 😀\tBahn\t"),
                      QStringLiteral("\t13.05.2006 14:01:01\t"), QStringLiteral("\t-\t"),
                      QStringLiteral("\tBahn\tRennen"));
        LapClock clock;
        for (const auto& [lapTime, total] : times) {
            line.write(file, Value::int32(3), clock, lapTime, total, Value::int16(2));
            line.write(file, Value::real(3.0), clock, lapTime, total, Value::real(2.0));
            for (int i = 0; i < 3601; ++i)
                clock.advance();
        }
        file.commit();
        const QList<QByteArray> lines = linesOf(path);
        ASSERT_EQ(lines.size(), qsizetype(2 * times.size()));
        for (qsizetype i = 0; i < lines.size(); i += 2) {
            EXPECT_EQ(lines[i], lines[i + 1]) << "separator U+" << int(separator.unicode());
            EXPECT_TRUE(lines[i].startsWith("J\xF6rg \x84"
                                            "Blitz\x93 Wei\xDF\tAuto ?\tBahn\t3\t13.05.2006 "));
            EXPECT_TRUE(lines[i].endsWith("\t-\t2\tBahn\tRennen\r"));
        }
        if (separator == u',') {
            EXPECT_TRUE(lines[0].contains("\t4867\t13.05.2006 14:01:01\t4867\t"));
            EXPECT_TRUE(lines[2].contains("\t0050\t"));
        }
    }
}

} // namespace
} // namespace korax::exporter
