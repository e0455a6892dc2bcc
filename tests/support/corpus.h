#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

namespace korax::test {

// The Access-written files the reader is checked against, read in place: the ones in the
// repository's test data (tests/data/access).
QString corpusDir();
QStringList corpusFiles(); // absolute paths, sorted
QString corpusFile(const QString& name);

// Further Access files that may not be part of the repository, in the folder that the
// environment variable KORAX_EXTRA_CORPUS names; none without it. Files of the same name as
// one in the repository are left out.
QStringList extraCorpusFiles();
// The path of one of them, or empty when it is not there; a test that needs it skips itself
// with extraCorpusMissing(name) as the reason.
QString extraCorpusFile(const QString& name);
std::string extraCorpusMissing(const QString& name);

// The environment in which the oracle runs: its number and date forms must not follow the
// machine's locale.
QProcessEnvironment oracleEnvironment();

// Runs a program to its end and returns its standard output; fails the test on a non-zero
// exit. Standard error goes to *err when given.
QByteArray runProgram(const QString& program, const QStringList& args, int* exitCode = nullptr,
                      QByteArray* err = nullptr);

QByteArray readFileBytes(const QString& path);
void writeFileBytes(const QString& path, const QByteArray& bytes);
QByteArray sha256Of(const QString& path);

} // namespace korax::test
