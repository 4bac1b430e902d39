/*
 * Turns the program's arguments into an Invocation by building one QCommandLineParser from the
 * registry's commands and then applying the one-command rule and each command's checks; parsing
 * prints nothing and creates no application object. helpText() rebuilds the same parser, so --help
 * lists exactly what parse() accepts. runCommand() creates a QCoreApplication, or an offscreen
 * QGuiApplication for a command that draws, for the length of the run. guarded() turns a
 * DatabaseError escaping run() into one line on err and the status Failed.
 */
#include "cli/command_line.h"

#include "base/salon.h"
#include "data/error.h"
#include "data/settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSet>

namespace salon::cli {

namespace {

QCommandLineOption databaseOption()
{
    return QCommandLineOption(
        QStringLiteral("database"),
        QStringLiteral("The salon database: a SQLite file path or a postgresql:// URL (no password in it; use "
                       "~/.pgpass or PGPASSWORD). Default: $%1, else %2 in the user's data folder.")
            .arg(QString::fromLatin1(data::kDatabaseEnv), QString::fromLatin1(data::kDefaultFileName)),
        QStringLiteral("path-or-url"));
}

// Every option of the command line: --help, --version, --database, then each
// command's option followed by its own; the positional argument of every
// command that takes one.
void addOptions(QCommandLineParser& parser, const Registry& registry)
{
    parser.setApplicationDescription(appTitle() + QStringLiteral(": the salon's front desk."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(databaseOption());
    QStringList names;
    QStringList descriptions;
    QSet<QString> added; // an option two commands take (--csv) is added once
    for (const std::unique_ptr<Command>& command : registry.commands()) {
        parser.addOption(command->option());
        for (const QCommandLineOption& own : command->ownOptions()) {
            // An option two commands share, such as --csv from --customers and --day, is added
            // only once, since QCommandLineParser refuses a name it already has.
            if (!added.contains(own.names().constFirst()))
                parser.addOption(own);
            added.insert(own.names().constFirst());
        }
        // Commands that take the same kind of argument (a DAY) share its name.
        if (const std::optional<Positional> positional = command->positional()) {
            if (!names.contains(positional->name))
                names << positional->name;
            // Names are deduplicated but every description is kept. Two commands taking DAY and
            // one taking DIR give the name "DAY|DIR" or "DIR|DAY", depending on registry order,
            // with all three descriptions joined.
            descriptions << positional->description;
        }
    }
    if (!names.isEmpty()) {
        const QString name = names.join(u'|');
        // The parser declares a single optional positional, shown in the usage line as
        // "[DAY|DIR]"; which command it belongs to is settled by each command's check().
        parser.addPositionalArgument(name, descriptions.join(u' '), u'[' + name + u']');
    }
}

// "--backup, --list-backups and --import-access"
QString listOfOptions(const Registry& registry)
{
    QStringList options;
    for (const std::unique_ptr<Command>& command : registry.commands())
        options << QStringLiteral("--") + command->name();
    // The last name is taken off so that it joins with "and" rather than a comma.
    const QString last = options.takeLast();
    return options.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

int guarded(const Command& command, const Arguments& arguments, Console& console)
{
    try {
        return command.run(arguments, console);
    } catch (const data::DatabaseError& error) {
        // One line, also where the driver's text runs over several.
        console.err() << error.description().simplified() << Qt::endl;
        return Failed;
    }
}

} // namespace

std::variant<Invocation, UsageError> parse(const QStringList& arguments, const Registry& registry)
{
    QCommandLineParser parser;
    addOptions(parser, registry);
    // Unknown options and missing option values fail here, with the parser's own text as the usage
    // error.
    if (!parser.parse(arguments))
        return UsageError{parser.errorText()};

    Invocation invocation;
    for (const QString& name : parser.optionNames()) {
        invocation.arguments.given.insert(name);
        const QString value = parser.value(name);
        // An option given an empty value is recorded like a flag, with no value, so
        // Arguments::value() returns empty for both.
        if (!value.isEmpty())
            invocation.arguments.values.insert(name, value);
    }
    invocation.arguments.positional = parser.positionalArguments();

    QList<const Command*> requested;
    for (const std::unique_ptr<Command>& command : registry.commands()) {
        if (parser.isSet(command->name()))
            requested << command.get();
    }
    // Two command options together are refused, and the message names every command.
    if (requested.size() > 1)
        return UsageError{QStringLiteral("Give only one of %1.").arg(listOfOptions(registry))};
    // value(0) yields nullptr when no command option was given, which means the desk, help or
    // version.
    invocation.command = requested.value(0);
    // Without a command, any positional argument is unexpected; the last one is named.
    QString wrong = invocation.command ? invocation.command->check(invocation.arguments)
                    : invocation.arguments.positional.isEmpty()
                        ? QString()
                        : QStringLiteral("Unexpected argument: %1").arg(invocation.arguments.positional.last());
    // The options of the command asked for are its own, whichever other
    // command takes them too.
    Arguments others = invocation.arguments;
    // Removing the chosen command's own options from the copy stops another command that shares
    // them from refusing. For example, with --day --csv f, --customers' checkAbsent() no longer
    // sees --csv.
    if (invocation.command) {
        for (const QCommandLineOption& own : invocation.command->ownOptions())
            others.given.remove(own.names().constFirst());
    }
    for (const std::unique_ptr<Command>& command : registry.commands()) {
        // The first error found wins. Once `wrong` is set, including by the chosen command's own
        // check(), no later command is asked.
        if (wrong.isEmpty() && command.get() != invocation.command)
            wrong = command->checkAbsent(others);
    }
    if (!wrong.isEmpty())
        return UsageError{wrong};

    // Help takes precedence over version, and version over a command, so "--backup --help" runs
    // nothing; the checks above still applied. Without any of these, kind stays Desk.
    if (parser.isSet(QStringLiteral("help")))
        invocation.kind = Invocation::Kind::Help;
    else if (parser.isSet(QStringLiteral("version")))
        invocation.kind = Invocation::Kind::Version;
    else if (invocation.command)
        invocation.kind = Invocation::Kind::Command;
    // The optional stays empty unless --database was given, leaving the default location to be
    // chosen elsewhere.
    if (parser.isSet(QStringLiteral("database")))
        invocation.database = parser.value(QStringLiteral("database"));
    return invocation;
}

QString helpText(const Registry& registry)
{
    QCommandLineParser parser;
    addOptions(parser, registry);
    return parser.helpText();
}

QString versionText()
{
    return appTitle() + u' ' + QCoreApplication::applicationVersion();
}

int runCommand(const Command& command, const Arguments& arguments, int& argc, char** argv, Console& console)
{
    if (!command.draws(arguments)) {
        QCoreApplication app(argc, argv);
        return guarded(command, arguments, console);
    }
    // Drawing needs fonts, and no window: no display either.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return guarded(command, arguments, console);
}

int runInProcess(const Command& command, const Arguments& arguments, Console& console)
{
    // Creates no application object and uses the one already running.
    return guarded(command, arguments, console);
}

} // namespace salon::cli
