// The race program for the page tests: makes a race database and grows it while the pages
// watch. "make DIR N" writes N generations of it (each with more laps in the run under way)
// and puts the first in place as DIR/trakondatv1.mdb; "write DIR FROM TO PAUSE_MS" copies the
// changed pages of generations FROM to TO into that file, page by page, as a program writes.

#include "server/server_fixture.h"
#include "support/page_order.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <cstdio>

using namespace korax;

namespace {

constexpr qsizetype kPage = 4096;
constexpr int kLapsPerGeneration = 4;

QString generation(const QString& dir, int g) {
    return QDir(dir).filePath(QStringLiteral("gen-%1.mdb").arg(g));
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int make(const QString& dir, int count) {
    QDir().mkpath(dir);
    for (int g = 0; g < count; ++g) {
        korax::test::RaceFixture f(2);
        server::test::addRaces(f, kLapsPerGeneration * g);
        const QString written = f.write();
        QFile::remove(generation(dir, g));
        if (!QFile::copy(written, generation(dir, g)))
            return 1;
    }
    const QString target = QDir(dir).filePath(QStringLiteral("trakondatv1.mdb"));
    QFile::remove(target);
    return QFile::copy(generation(dir, 0), target) ? 0 : 1;
}

int write(const QString& dir, int from, int to, int pauseMs) {
    QFile out(QDir(dir).filePath(QStringLiteral("trakondatv1.mdb")));
    if (!out.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return 1;
    for (int g = from; g <= to; ++g) {
        const QByteArray next = readAll(generation(dir, g));
        out.seek(0);
        const QByteArray now = out.readAll();
        for (qsizetype p : korax::test::pagesToWrite(now, next, kPage)) {
            out.seek(p * kPage);
            out.write(next.constData() + p * kPage, kPage);
            QThread::usleep(500);
        }
        std::printf("generation %d\n", g);
        std::fflush(stdout);
        QThread::msleep(pauseMs);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 4 && a[1] == QLatin1String("make"))
        return make(a[2], a[3].toInt());
    if (a.size() == 6 && a[1] == QLatin1String("write"))
        return write(a[2], a[3].toInt(), a[4].toInt(), a[5].toInt());
    std::fprintf(stderr, "live_db make DIR N | live_db write DIR FROM TO PAUSE_MS\n");
    return 2;
}
