/*
 * Runs `work` on a QThread of its own while `trigger` is disabled and the wait cursor shows; once
 * the thread finishes, the application's thread deletes it, restores the cursor and re-enables the
 * control before running `done`.
 */
#include "runtime/background.h"

#include "runtime/runtime.h"

#include <QGuiApplication>
#include <QPointer>
#include <QThread>

namespace salon::runtime {

void runInBackground(QWidget& trigger, std::function<void()> work, std::function<void()> done)
{
    trigger.setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QThread* thread = QThread::create(std::move(work));
    // Becomes null if the control is destroyed while the work runs, so the finish step then skips
    // `done`.
    const QPointer<QWidget> control(&trigger);
    // Queued to qApp, so the cleanup runs on the window's thread, not on the worker that emits
    // finished.
    QObject::connect(
        thread, &QThread::finished, qApp,
        [thread, control, done = std::move(done)] {
            thread->deleteLater();
            QGuiApplication::restoreOverrideCursor();
            if (!control)
                return;
            control->setEnabled(true);
            runHandler(done);
        },
        Qt::QueuedConnection);
    thread->start();
}

} // namespace salon::runtime
