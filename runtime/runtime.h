#pragma once

#include <QString>

#include <functional>

namespace salon::runtime {

// Runs one event handler. An error the handler does not handle takes the
// uncaught-error path: a message box with the error's number and description,
// then the application ends with a non-zero exit code.
void runHandler(const std::function<void()>& handler);

// The exit code of an application ended by an uncaught error.
inline constexpr int kUncaughtErrorExitCode = 1;

// How the application ends. The default quits the event loop with `code`;
// tests install their own to record it.
void setTerminate(std::function<void(int code)> terminate);
void terminate(int code);
// Forgets an earlier termination (tests start afresh).
void resetTermination();

// The text of the uncaught-error message box.
QString uncaughtErrorText(int number, const QString& description);

// Applies the application-wide look (style, palette, fonts) once the
// QApplication exists. Used by main and by the tests alike.
void applyLook();

} // namespace salon::runtime
