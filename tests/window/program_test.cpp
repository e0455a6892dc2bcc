// The program as a whole, started as a process: the picture of the window, the second
// instance and a start without a database. Each run gets its own settings and runtime folder.

#include "support/race_fixture.h"
#include "window/startup.h"
#include "window_test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

using namespace korax;

namespace {

// Starts the built program as a child process in a prepared environment and judges it by its exit
// code, its error output and the files it leaves behind. init() has to create the home and runtime
// folders before run() hands their paths to the child. The second-instance test also points its
// own process at that runtime folder, so that both sides meet there.
struct Run {
    int exitCode = -1;
    QString errors;
};

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;

    QString program() const { return QStringLiteral(KORAX_WINDOW_PATH); }
    // init() does not create this folder, so finding it after a run means the program did.
    QString settingsFolder() const { return QDir(home->path()).filePath("settings"); }
    QString runtimeFolder() const { return QDir(home->path()).filePath("runtime"); }

    Run run(const QString& folder, const QString& screenshot, const QStringList& args = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home->path());
        env.insert("KORAX2WEB_SETTINGS_DIR", settingsFolder());
        env.insert("XDG_RUNTIME_DIR", runtimeFolder());
        env.insert("KORAX2WEB_SCREENSHOT", screenshot);
        env.insert("LC_ALL", "C");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder);
        p.start(program(), args);
        // After 60 seconds the child is killed, and the second wait lets it end before its status
        // and output are read.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
        }
        // The exit code has a meaning only after a normal end; a crashed or killed child reports
        // -1, which matches neither 0 nor 1 expected below.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardError())};
    }

private slots:
    // A failure here makes Qt Test skip the test functions, instead of each one failing for want
    // of the program.
    void initTestCase() { QVERIFY2(QFile::exists(program()), qPrintable(program() + " is not built")); }
    void init() {
        // Assigning a new folder deletes the one of the previous test with its contents.
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(home->path()).mkpath("runtime"));
        // A runtime folder has to belong to its user alone, hence no rights for group or others.
        QFile::setPermissions(runtimeFolder(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void screenshotOfTheFilledWindow() {
        test::RaceFixture f(2);
        f.race(17, "Winterpokal");
        f.result(17, "Anna", 1, 25.0, 251.3);
        f.write();
        const QString png = QDir(home->path()).filePath("window.png");
        const Run r = run(f.folder(), png);
        QCOMPARE(r.exitCode, 0);
        const QImage image(png);
        // A missing or unreadable picture loads as a null image of size 0 x 0, so this also proves
        // that the file was written.
        QCOMPARE(image.size(), QSize(1050, 560));
        QVERIFY(!QDir(settingsFolder()).exists("KORAX2WEB.ini")); // ends without saving
    }

    void secondInstanceEndsAtOnce() {
        test::RaceFixture f(2);
        f.race(17, "Winterpokal");
        f.write();
        qputenv("XDG_RUNTIME_DIR", runtimeFolder().toUtf8());
        // Has to stay alive until the child has ended; as a local variable it lasts to the end of
        // the test.
        const window::SingleInstance first;
        QVERIFY(first.isFirst());
        const QString png = QDir(home->path()).filePath("window.png");
        const Run r = run(f.folder(), png);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.errors.contains("Programm ist schon gestartet!"), qPrintable(r.errors));
        QVERIFY(!QFile::exists(png));
        // Stricter than the other tests: not even the folder may exist, not just the ini file.
        QVERIFY(!QDir(settingsFolder()).exists());
    }

    void noDatabaseEndsWithItsMessage() {
        QTemporaryDir empty;
        const QString png = QDir(home->path()).filePath("window.png");
        const Run r = run(empty.path(), png);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.errors.contains("trakondatv1.mdb"), qPrintable(r.errors));
        QVERIFY(!QFile::exists(png));
        QVERIFY(!QDir(settingsFolder()).exists("KORAX2WEB.ini"));
    }
};

KORAX_WINDOW_TEST_MAIN(ProgramTest)
#include "program_test.moc"
