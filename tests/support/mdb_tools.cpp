#include "support/mdb_tools.h"

#include "support/corpus.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <map>

namespace korax::test {

namespace {

// Neither a real text nor a number ever looks like this, so Null stays apart from "".
constexpr char kNullMarker[] = "<<NULL>>";

// Named by the variable, else (in the Linux build) the build's own folder for them.
QString answersFolder() {
    const QString named = qEnvironmentVariable("KORAX_MDBTOOLS_ANSWERS");
#ifdef KORAX_MDBTOOLS_ANSWERS
    if (named.isEmpty())
        return QStringLiteral(KORAX_MDBTOOLS_ANSWERS);
#endif
    return named;
}

// Where the answer is kept: named by the test, the program, its arguments (of a path its
// file's name alone: the folders differ between the two runs) and how often the test asked the
// same before. So the Windows build's test meets the answer that mdbtools gave the Linux
// build's test at the same step, on the file that the same steps made there.
QString answerPath(const QString& program, const QStringList& args) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QByteArray question =
        test ? QByteArray(test->test_suite_name()) + '.' + test->name() : QByteArray("(outside a test)");
    question += '\0' + program.toUtf8();
    for (const QString& arg : args) {
        const QFileInfo file(arg);
        question += '\0' + (file.isAbsolute() ? file.fileName() : arg).toUtf8();
    }
    static std::map<QByteArray, int> asked;
    question += '\0' + QByteArray::number(++asked[question]);
    return QDir(answersFolder())
        .filePath(
            program + u'-' +
            QString::fromLatin1(QCryptographicHash::hash(question, QCryptographicHash::Sha256).toHex()));
}

// Keeps what the program printed, where the run keeps answers; an answer is put in place
// whole.
void keepAnswer(const QString& program, const QString& path, const QByteArray& out) {
    if (answersFolder().isEmpty())
        return;
    QDir().mkpath(answersFolder());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(qCompress(out)) < 0 || !file.commit())
        ADD_FAILURE() << "cannot keep the answer of " << program.toStdString() << " in "
                      << answersFolder().toStdString();
}

[[maybe_unused]] QByteArray keptAnswer(const QString& program, const QStringList& args, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no answer of " << program.toStdString() << " " << args.join(u' ').toStdString()
                      << " kept in " << answersFolder().toStdString()
                      << ": the Linux build's test did not ask it";
        return {};
    }
    return qUncompress(file.readAll());
}

// Splitting the output at line breaks and tabs relies on these options: an unescaped tab or line
// break inside a value would shift the cells or rows after it.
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
    // A Linux program, out of reach of a Windows program under wine: its answers to the Linux
    // run, where that run kept them.
    return !answersFolder().isEmpty() && QFileInfo(answersFolder()).isDir();
#else
    return !QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty();
#endif
}

bool mdbToolsReadThisRun() {
#if defined(Q_OS_WIN)
    return false;
#else
    return mdbToolsAvailable();
#endif
}

QByteArray mdbTool(const QString& program, const QStringList& args) {
#if defined(Q_OS_WIN)
    return keptAnswer(program, args, answerPath(program, args));
#else
    const QString answer = answerPath(program, args);
    int exitCode = 0;
    QByteArray err;
    const QByteArray out = runProgram(program, args, &exitCode, &err);
    if (exitCode != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << err.toStdString();
    else
        keepAnswer(program, answer, out);
    return out;
#endif
}

QStringList mdbTables(const QString& file, bool withSystemTables) {
    QStringList args{QStringLiteral("-1")};
    if (withSystemTables)
        args << QStringLiteral("-S");
    args << file;
    return QString::fromUtf8(mdbTool(QStringLiteral("mdb-tables"), args)).split(u'\n', Qt::SkipEmptyParts);
}

QString mdbSchema(const QString& file, const QString& table) {
    const QString out =
        QString::fromUtf8(mdbTool(QStringLiteral("mdb-schema"), {QStringLiteral("-T"), table, file}));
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
    const QStringList lines =
        QString::fromUtf8(mdbTool(QStringLiteral("mdb-export"), exportArgs(file, table)))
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
    qint64 row = -1; // the header line comes first
    QByteArray partial;
    auto consume = [&](const QByteArray& more, bool atEnd) {
        partial += more;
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
    const QString program = QStringLiteral("mdb-export");
    const QStringList args = exportArgs(file, table);
    const QString answer = answerPath(program, args);
#if defined(Q_OS_WIN)
    consume(keptAnswer(program, args, answer), true);
    return row;
#else
    QProcess p;
    p.setProcessEnvironment(oracleEnvironment());
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "mdb-export does not start";
        return -1;
    }
    const bool keep = !answersFolder().isEmpty();
    QByteArray all;
    auto read = [&](bool atEnd) {
        const QByteArray more = p.readAllStandardOutput();
        if (keep)
            all += more;
        consume(more, atEnd);
    };
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(1000);
        read(false);
    }
    read(true);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        ADD_FAILURE() << "mdb-export " << table.toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
    else if (keep)
        keepAnswer(program, answer, all);
    return row;
#endif
}

} // namespace korax::test
