/*
 * Runs a blocking job on a worker thread while a local event loop keeps the calling thread
 * painting. The worker stores an exception of the job and ends the loop; the caller then joins it
 * and rethrows.
 */
#include "window/progress_dialog.h"

#include "window/app_info.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QProgressDialog>
#include <QTimer>
#include <exception>
#include <thread>

namespace korax::window {

void runWithProgress(QWidget* parent, const QString& label, const std::function<void()>& work) {
    QProgressDialog dialog(label, QString(), 0, 0, parent);
    dialog.setWindowTitle(applicationTitle());
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(kProgressDelayMs);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.hide();

    QEventLoop loop;
    QTimer showLater;
    showLater.setSingleShot(true);
    QObject::connect(&showLater, &QTimer::timeout, &dialog, &QProgressDialog::show);
    showLater.start(kProgressDelayMs);

    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued, so that a job which ends before exec() starts still stops the loop: the event
        // waits until the loop runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // failure may be read only after this join.
    worker.join();
    showLater.stop();
    dialog.hide();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace korax::window
