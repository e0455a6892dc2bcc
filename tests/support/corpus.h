#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korax::test {

// The Access-written files the reader is checked against, read in place.
QString corpusDir();
QStringList corpusFiles(); // absolute paths, sorted
QString corpusFile(const QString& name);

// Runs a program to its end and returns its standard output; fails the test on a non-zero
// exit. Standard error goes to *err when given.
QByteArray runProgram(const QString& program, const QStringList& args, int* exitCode = nullptr,
                      QByteArray* err = nullptr);

QByteArray readFileBytes(const QString& path);
void writeFileBytes(const QString& path, const QByteArray& bytes);
QByteArray sha256Of(const QString& path);

} // namespace korax::test
