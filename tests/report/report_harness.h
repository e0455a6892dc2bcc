#pragma once

#include "db/database.h"
#include "race/race_file.h"
#include "report/report.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korax::report::test {

// Lines of the frame around the sections: the document head (19 lines), the race header block
// (11) and the closing lines (4).
inline constexpr int kFrameHead = 30;
inline constexpr int kFrameTail = 4;

// A report file read back as its reader sees it: Windows-1252 decoded, split at CR LF. Every
// line must end with CR LF, and no other line break may occur.
inline QStringList readReportLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "report not written: " << path.toStdString();
        return {};
    }
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QStringDecoder decode("windows-1252");
    const QString text = decode(bytes);
    EXPECT_FALSE(decode.hasError());
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast(); // after the final CR LF
    for (const QString& l : lines)
        EXPECT_FALSE(l.contains(u'\n') || l.contains(u'\r')) << l.toStdString();
    return lines;
}

// Every switch off; lanes "2", minimum time "0.2", threshold "8", the default lane colours.
inline ReportInputs baseInputs(qint32 raceId, const QString& folder) {
    ReportInputs in;
    in.ausgabePfad = folder;
    in.rennName = QStringLiteral("Club Cup");
    in.datumZeit = QStringLiteral("24.12.2018 14:30");
    in.rennID = base::Value::int32(raceId);
    in.raceId = raceId;
    in.strecke = QStringLiteral("Holzbahn");
    in.typ = QStringLiteral("Rundenrennen");
    in.modus = QStringLiteral("Training");
    in.zeit = QStringLiteral("3 Minuten");
    in.txtMinZeit = QStringLiteral("0.2");
    in.txtSpuren = QStringLiteral("2");
    in.txtAnomalie = QStringLiteral("8");
    in.farben = {QStringLiteral("#FFFF00"), QStringLiteral("#00AFFF"), QStringLiteral("#FFFFFF"),
                 QStringLiteral("#FF0000"), QStringLiteral("#00FF00"), QStringLiteral("#F0FF0F"),
                 QStringLiteral("#FFFF0F"), QStringLiteral("#F0FF00")};
    return in;
}

// Writes the report of the database at dbPath and reads it back; the tables read as the
// command line reads them (only the race's rows) or as the window does (whole).
inline QStringList render(const QString& dbPath, const ReportInputs& in, ReportResult* result = nullptr,
                          db::ReadScope::Reading reading = db::ReadScope::Reading::Whole) {
    race::RaceFile file;
    file.setDatabaseName(dbPath);
    file.beginReading(reading);
    file.detectKoraxVers();
    const ReportResult r = writeReport(in, file);
    if (result)
        *result = r;
    return readReportLines(r.filePath);
}

// The lines that the sections wrote, without the frame.
inline QStringList sectionLines(const QStringList& all) {
    if (all.size() < kFrameHead + kFrameTail) {
        ADD_FAILURE() << "report shorter than its frame";
        return {};
    }
    return all.mid(kFrameHead, all.size() - kFrameHead - kFrameTail);
}

} // namespace korax::report::test
