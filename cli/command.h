#pragma once

#include "backup/desk_lock.h"
#include "cli/console.h"

#include <QCommandLineOption>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// One command of the command line (`belmarro --backup`, `--takings`, ...): its
// option, the options that belong to it alone, the checks of what it was
// given, and its run. Each command is one file of this folder, listed once in
// registry.cpp.
namespace salon::cli {

// The exit statuses of the command line.
enum ExitStatus : int {
    Done = 0,   // the work was done
    Failed = 1, // the work failed or was refused, the database cannot be reached
    Usage = 2,  // the command line is wrong, or the database location cannot be used
};

// What a command reads of the command line: which options were given, their
// values, and the positional arguments. Made by the parser (command_line.h),
// or by a test.
struct Arguments {
    QSet<QString> given;            // option names given, without dashes
    QHash<QString, QString> values; // option name -> its value, for options that take one
    QStringList positional;

    bool isSet(const QString& name) const { return given.contains(name); }
    QString value(const QString& name) const { return values.value(name); }
};

// A positional argument one command takes, for --help ("DIR": "With --backup:
// the folder to write it to.").
struct Positional {
    QString name;
    QString description;
};

class Command {
public:
    virtual ~Command() = default;

    // The option that asks for this command (`--backup`).
    virtual QCommandLineOption option() const = 0;
    // Options that belong to this command alone (--csv, --pdf, --dry-run).
    virtual QList<QCommandLineOption> ownOptions() const { return {}; }
    // The positional argument it takes, if any (at most one of them; check()
    // says when more were given).
    virtual std::optional<Positional> positional() const { return std::nullopt; }

    // The name of its option, without dashes.
    QString name() const { return option().names().constFirst(); }

    // What is wrong with the command line when this command was asked for:
    // empty when nothing is, else one line (a usage error, exit status 2).
    // By default: more positional arguments than it takes.
    virtual QString check(const Arguments& arguments) const;
    // What is wrong when another command (or the desk) was asked for: by
    // default, any of this command's own options given without it.
    virtual QString checkAbsent(const Arguments& arguments) const;

    // Whether its run draws (a PDF): it then runs under a QGuiApplication on
    // the offscreen platform, else under a QCoreApplication.
    virtual bool draws(const Arguments& arguments) const
    {
        Q_UNUSED(arguments);
        return false;
    }

    // Does the work on the configured location (data::location()) and returns
    // the exit status. Prints what it did on the console's out and what went
    // wrong on its err. A DatabaseError it lets through is reported by its
    // caller (command_line.h) and exits Failed.
    virtual int run(const Arguments& arguments, Console& console) const = 0;

protected:
    // For a command that reads or changes the salon's data and must never
    // start an empty database: false, after saying so, when the SQLite file of
    // the configured location does not exist.
    static bool requireDatabase(Console& console);
    // For a command that changes the salon's data as a desk does: the
    // database exists, and a restore that is running has ended. `desk` holds
    // the desk's lock while the command runs; false, after saying why, when
    // either is not so.
    static bool openAsDesk(Console& console, std::optional<backup::DeskLock>& desk);
};

// A day as the commands take it: "YYYY-MM-DD" exactly, and a day that exists.
std::optional<QDate> parseDay(const QString& text);

// The one line for a day that parseDay() refuses.
QString notADay(const QString& text);

} // namespace salon::cli
