#include "support/mdb_tools.h"

#include "support/corpus.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace korax::test {

namespace {

// Neither a real text nor a number ever looks like this, so Null stays apart from "".
constexpr char kNullMarker[] = "<<NULL>>";

QByteArray run(const QString& program, const QStringList& args) {
    return runProgram(program, args);
}

QStringList exportArgs(const QString& file, const QString& table) {
    // Tab-separated, unquoted, control characters escaped: one line per row.
    return {QStringLiteral("-Q"),
            QStringLiteral("-d"),
            QStringLiteral("\t"),
            QStringLiteral("-e"),
            QStringLiteral("-0"),
            QString::fromLatin1(kNullMarker),
            QStringLiteral("-T"),
            QStringLiteral("%Y-%m-%d %H:%M:%S"),
            file,
            table};
}

} // namespace

bool mdbToolsAvailable() {
#if defined(Q_OS_WIN)
    // A Linux program, out of reach of a Windows program under wine: the Windows build's
    // outputs are compared with the Linux build's instead (scripts/windows-compare).
    return false;
#else
    return !QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty();
#endif
}

QStringList mdbTables(const QString& file, bool withSystemTables) {
    QStringList args{QStringLiteral("-1")};
    if (withSystemTables)
        args << QStringLiteral("-S");
    args << file;
    return QString::fromUtf8(run(QStringLiteral("mdb-tables"), args)).split(u'\n', Qt::SkipEmptyParts);
}

QString mdbSchema(const QString& file, const QString& table) {
    const QString out =
        QString::fromUtf8(run(QStringLiteral("mdb-schema"), {QStringLiteral("-T"), table, file}));
    const qsizetype start = out.indexOf(QStringLiteral("CREATE TABLE"));
    const qsizetype end = out.indexOf(u';', start);
    if (start < 0 || end < 0) {
        ADD_FAILURE() << "mdb-schema printed no CREATE TABLE for " << table.toStdString();
        return {};
    }
    return out.mid(start, end - start + 1);
}

MdbExport mdbExport(const QString& file, const QString& table) {
    MdbExport result;
    const QStringList lines = QString::fromUtf8(run(QStringLiteral("mdb-export"), exportArgs(file, table)))
                                  .split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty()) {
        ADD_FAILURE() << "mdb-export printed nothing for " << table.toStdString();
        return result;
    }
    result.header = lines.front().split(u'\t');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        std::vector<std::optional<QString>> row;
        for (const QString& cell : lines[i].split(u'\t')) {
            if (cell == QLatin1String(kNullMarker))
                row.emplace_back(std::nullopt);
            else
                row.emplace_back(cell);
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}

qint64 mdbExportEach(const QString& file, const QString& table,
                     const std::function<void(qint64 row, const QStringList& cells)>& visit) {
    QProcess p;
    // The oracle's number and date forms must not follow the machine's locale.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("mdb-export"), exportArgs(file, table));
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "mdb-export does not start";
        return -1;
    }
    qint64 row = -1; // the header line comes first
    QByteArray partial;
    auto consume = [&](bool atEnd) {
        partial += p.readAllStandardOutput();
        qsizetype start = 0;
        for (qsizetype nl; (nl = partial.indexOf('\n', start)) >= 0; start = nl + 1) {
            if (row >= 0)
                visit(row, QString::fromUtf8(partial.constData() + start, nl - start).split(u'\t'));
            ++row;
        }
        partial.remove(0, start);
        if (atEnd && !partial.isEmpty())
            ADD_FAILURE() << "mdb-export output ends inside a line";
    };
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(1000);
        consume(false);
    }
    consume(true);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        ADD_FAILURE() << "mdb-export " << table.toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
    return row;
}

} // namespace korax::test
