#pragma once

#include "cli/command.h"
#include "cli/console.h"
#include "cli/registry.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// Reading the command line into what start-up does (the desk, one command,
// the help or the version), and running a command. Parsing returns a plain
// value or a usage error and starts nothing, so it is tested without a
// process.
namespace salon::cli {

struct Invocation {
    enum class Kind { Desk, Command, Help, Version };
    Kind kind = Kind::Desk;
    std::optional<QString> database;  // --database, when given
    const Command* command = nullptr; // Kind::Command
    Arguments arguments;
};

// What is wrong with a command line, in one line (exit status 2).
struct UsageError {
    QString message;
};

// Reads `arguments` (the program's name first) with the options of every
// command of `registry`.
std::variant<Invocation, UsageError> parse(const QStringList& arguments, const Registry& registry);

// The text of --help (the usage line names the program from the running
// application's arguments) and of --version.
QString helpText(const Registry& registry);
QString versionText();

// Runs `command` under the application object it needs: a QCoreApplication,
// or a QGuiApplication on the offscreen platform when it draws. A database
// failure it lets through is reported on err and exits Failed.
int runCommand(const Command& command, const Arguments& arguments, int& argc, char** argv, Console& console);

// The same within a running application (a test's), on `console`.
int runInProcess(const Command& command, const Arguments& arguments, Console& console);

} // namespace salon::cli
