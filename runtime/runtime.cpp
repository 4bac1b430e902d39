/*
 * Runs every event handler inside a try block and turns an exception that escapes it into a
 * numbered message box, then ends the application. g_terminated makes the first uncaught error
 * final, so later handlers do nothing until resetTermination. Ending goes through a replaceable
 * function so that tests record the exit code instead of leaving the event loop.
 */
#include "runtime/runtime.h"

#include "runtime/error.h"
#include "runtime/message_box.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <exception>
#include <new>

namespace salon::runtime {
namespace {

// Empty by default, when terminate quits the event loop.
std::function<void(int)> g_terminate;
bool g_terminated = false;

// Numbers for errors that carry none of their own.
constexpr int kOutOfMemory = 7;
constexpr int kInternalError = 51;

} // namespace

QString uncaughtErrorText(int number, const QString& description)
{
    return QStringLiteral("Run-time error '%1':\n\n%2").arg(number).arg(description);
}

void runHandler(const std::function<void()>& handler)
{
    // After an uncaught error, any handler still arriving (a timer, a queued click) does nothing.
    if (g_terminated)
        return;
    int number = 0;
    QString description;
    try {
        handler();
        return;
    } catch (const RuntimeError& error) {
        number = error.number();
        description = error.description();
    } catch (const std::bad_alloc&) {
        number = kOutOfMemory;
        description = QStringLiteral("Out of memory");
    } catch (const std::exception& error) {
        number = kInternalError;
        description = QString::fromLocal8Bit(error.what());
    } catch (...) {
        number = kInternalError;
        description = QStringLiteral("Internal error");
    }
    // Set before the message box, whose modal loop can still deliver timers and other events.
    g_terminated = true;
    msgBox(uncaughtErrorText(number, description), MsgError);
    terminate(kUncaughtErrorExitCode);
}

void setTerminate(std::function<void(int)> terminate)
{
    g_terminate = std::move(terminate);
}

void terminate(int code)
{
    if (g_terminate)
        g_terminate(code);
    else
        QCoreApplication::exit(code);
}

void resetTermination()
{
    g_terminated = false;
}

void applyLook()
{
    // One look on every desktop: Fusion with its standard palette, so that the
    // system colours of the layouts come out the same everywhere.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    // Closing the last window does not quit; quitting is left to explicit calls such as terminate.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

} // namespace salon::runtime
