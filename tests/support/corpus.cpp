/*
 * Locates the database files that tests read, runs outside programs and reads, writes and hashes
 * files. The main folder is fixed at build time, while a second, optional one comes from the
 * environment, and its lookups answer empty when it is not set. A program that cannot start or a
 * file that cannot be opened is recorded as a test failure, and the caller carries on.
 */
#include "support/corpus.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace korax::test {

QString corpusDir() {
    return QDir::cleanPath(QStringLiteral(KORAX_CORPUS_DIR));
}

namespace {

QStringList mdbFilesIn(const QString& folder) {
    const QDir dir(folder);
    QStringList out;
    for (const QString& name : dir.entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Name))
        out << dir.absoluteFilePath(name);
    return out;
}

QString extraCorpusDir() {
    const QString env = qEnvironmentVariable("KORAX_EXTRA_CORPUS");
    return env.isEmpty() ? QString() : QDir::cleanPath(env);
}

} // namespace

QStringList corpusFiles() {
    return mdbFilesIn(corpusDir());
}

QString corpusFile(const QString& name) {
    return QDir(corpusDir()).absoluteFilePath(name);
}

QStringList extraCorpusFiles() {
    const QString dir = extraCorpusDir();
    // QDir takes an empty path as the current folder, so it must not get that far.
    if (dir.isEmpty())
        return {};
    QStringList out;
    // A file whose name is also in the main corpus is left out, so a test over both lists meets
    // each name once.
    for (const QString& path : mdbFilesIn(dir))
        if (!QFileInfo::exists(corpusFile(QFileInfo(path).fileName())))
            out << path;
    return out;
}

QString extraCorpusFile(const QString& name) {
    const QString dir = extraCorpusDir();
    if (dir.isEmpty())
        return {};
    const QString path = QDir(dir).absoluteFilePath(name);
    return QFileInfo::exists(path) ? path : QString();
}

std::string extraCorpusMissing(const QString& name) {
    return (QStringLiteral("needs %1 from the folder named by KORAX_EXTRA_CORPUS").arg(name)).toStdString();
}

QProcessEnvironment oracleEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

QByteArray runProgram(const QString& program, const QStringList& args, int* exitCode, QByteArray* err) {
    QProcess p;
    p.setProcessEnvironment(oracleEnvironment());
    p.start(program, args);
    if (!p.waitForStarted(30000)) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return {};
    }
    // A program that reads its input then sees the end of it instead of waiting.
    p.closeWriteChannel();
    QByteArray out;
    QByteArray errors;
    // Both pipes are drained while waiting. There is no overall time limit.
    while (!p.waitForFinished(100)) {
        out += p.readAllStandardOutput();
        errors += p.readAllStandardError();
        // waitForFinished also answers false for a process that has already ended, which would
        // loop forever.
        if (p.state() == QProcess::NotRunning)
            break;
    }
    out += p.readAllStandardOutput();
    errors += p.readAllStandardError();
    if (err)
        *err = errors;
    // A caller that passes exitCode judges the result itself, with -1 for a crash. Without it, any
    // exit but 0 fails the test.
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << errors.toStdString();
    return out;
}

QByteArray readFileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return f.readAll();
}

void writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

QByteArray sha256Of(const QString& path) {
    return QCryptographicHash::hash(readFileBytes(path), QCryptographicHash::Sha256);
}

} // namespace korax::test
