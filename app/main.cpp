// Belmarro Salon: the front desk application. Start-up reads the command line,
// settles where the salon's data lives and hands over to the splash screen.

#include "data/access_import.h"
#include "data/backup.h"
#include "data/backup_commands.h"
#include "data/desk_lock.h"
#include "data/error.h"
#include "data/password.h"
#include "data/salon_db.h"
#include "data/settings.h"
#include "runtime/runtime.h"
#include "runtime/salon.h"
#include "runtime/screen.h"
#include "runtime/termination.h"
#include "screens/shell/splash_screen.h"
#include "screens/takings/takings_command.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTextStream>

#include <cstdio>

#include <unistd.h>

namespace {

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Without a display the window system cannot start; say how to run instead of
// letting Qt abort.
bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// --issue-recovery-code USER: the administrator's way back for a person who
// lost the recovery code. Prints a fresh code once and stores only its hash.
int issueRecoveryCode(const QString& username)
{
    const QString code = salon::data::secret::newRecoveryCode();
    if (!salon::data::issueRecoveryCode(username, code)) {
        err() << "No account is named \"" << username << "\"." << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "Recovery code for \"" << username << "\": " << code << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("belmarro"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(salon::appTitle() + QStringLiteral(": the salon's front desk."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption databaseOption(
        QStringLiteral("database"),
        QStringLiteral("The salon database: a SQLite file path or a postgresql:// URL (no password in it; use "
                       "~/.pgpass or PGPASSWORD). Default: $%1, else %2 in the user's data folder.")
            .arg(QString::fromLatin1(salon::data::kDatabaseEnv), QString::fromLatin1(salon::data::kDefaultFileName)),
        QStringLiteral("path-or-url"));
    const QCommandLineOption recoveryOption(QStringLiteral("issue-recovery-code"),
                                            QStringLiteral("Issue a fresh recovery code for an account, print it "
                                                           "once and exit. No password is changed."),
                                            QStringLiteral("user"));
    const QCommandLineOption backupOption(
        QStringLiteral("backup"),
        QStringLiteral("Write a backup of the salon's data now, to DIR when given, else to the backups folder "
                       "beside the database (and to $%1 when set), print its path and exit.")
            .arg(QString::fromLatin1(salon::data::backup::kBackupDirEnv)));
    const QCommandLineOption listBackupsOption(QStringLiteral("list-backups"),
                                               QStringLiteral("List the backups, newest first, with their size and "
                                                              "time, and exit."));
    const QCommandLineOption restoreOption(
        QStringLiteral("restore"),
        QStringLiteral("Replace the salon's data with a backup file, after checking it and writing a backup of the "
                       "current data, and exit. Every desk must be closed."),
        QStringLiteral("file"));
    const QCommandLineOption takingsOption(
        QStringLiteral("takings"),
        QStringLiteral("Print the takings of a day (today, or the day given as YYYY-MM-DD) and exit."));
    const QCommandLineOption csvOption(QStringLiteral("csv"),
                                       QStringLiteral("With --takings: write the day's payments as CSV to this file "
                                                      "instead of printing."),
                                       QStringLiteral("file"));
    const QCommandLineOption pdfOption(
        QStringLiteral("pdf"),
        QStringLiteral("With --takings: write the report as PDF to this file instead of printing."),
        QStringLiteral("file"));
    const QCommandLineOption importOption(
        QStringLiteral("import-access"),
        QStringLiteral("Import the accounts, bookings and payments of the old program's Access database (Vudado.mdb) "
                       "into the salon database, once, and exit. Passwords are stored hashed and card numbers "
                       "masked; each imported account gets a fresh recovery code, written to a file in the current "
                       "folder that only you can read."),
        QStringLiteral("file"));
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"),
                                          QStringLiteral("With --import-access: check the file and show what would be "
                                                         "imported and skipped, writing nothing."));
    for (const QCommandLineOption* option :
         {&databaseOption, &recoveryOption, &backupOption, &listBackupsOption, &restoreOption, &takingsOption,
          &csvOption, &pdfOption, &importOption, &dryRunOption})
        parser.addOption(*option);
    parser.addPositionalArgument(QStringLiteral("DIR|DAY"),
                                 QStringLiteral("With --backup: the folder to write it to. With --takings: the day, "
                                                "YYYY-MM-DD."),
                                 QStringLiteral("[DIR|DAY]"));
    if (!parser.parse(arguments)) {
        err() << parser.errorText() << Qt::endl;
        return 2;
    }
    const QStringList positional = parser.positionalArguments();
    // --backup takes one folder; --takings reads its own day (and says what is wrong with it).
    if (!parser.isSet(takingsOption) && positional.size() > (parser.isSet(backupOption) ? 1 : 0)) {
        err() << "Unexpected argument: " << positional.last() << Qt::endl;
        return 2;
    }
    if (int(parser.isSet(backupOption)) + int(parser.isSet(listBackupsOption)) + int(parser.isSet(restoreOption)) +
            int(parser.isSet(recoveryOption)) + int(parser.isSet(takingsOption)) + int(parser.isSet(importOption)) >
        1) {
        err() << "Give only one of --backup, --list-backups, --restore, --issue-recovery-code, --takings and "
                 "--import-access."
              << Qt::endl;
        return 2;
    }
    if (!parser.isSet(takingsOption) && (parser.isSet(csvOption) || parser.isSet(pdfOption))) {
        err() << "--csv and --pdf go with --takings." << Qt::endl;
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // The usage line names the program from the application's arguments.
        QCoreApplication app(argc, argv);
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        QTextStream(stdout) << salon::appTitle() << ' ' << QCoreApplication::applicationVersion() << Qt::endl;
        return 0;
    }

    if (parser.isSet(dryRunOption) && !parser.isSet(importOption)) {
        err() << "--dry-run goes with --import-access FILE." << Qt::endl;
        return 2;
    }

    try {
        salon::data::setLocation(salon::data::resolveLocation(
            parser.isSet(databaseOption) ? std::optional(parser.value(databaseOption)) : std::nullopt));
        namespace backup = salon::data::backup;
        if (parser.isSet(backupOption)) {
            QCoreApplication app(argc, argv);
            return backup::backupCommand(positional.isEmpty() ? std::nullopt : std::optional(positional.first()));
        }
        if (parser.isSet(listBackupsOption)) {
            QCoreApplication app(argc, argv);
            return backup::listCommand();
        }
        if (parser.isSet(restoreOption)) {
            QCoreApplication app(argc, argv);
            return backup::restoreCommand(parser.value(restoreOption));
        }
        if (parser.isSet(recoveryOption)) {
            QCoreApplication app(argc, argv);
            const salon::data::DeskLock desk(salon::data::location(), salon::data::DeskLock::Mode::Shared);
            if (desk.busy()) {
                err() << desk.why() << Qt::endl;
                return 1;
            }
            return issueRecoveryCode(parser.value(recoveryOption));
        }
        if (parser.isSet(takingsOption)) {
            const auto run = [&] {
                return salon::runTakingsCommand(parser.positionalArguments(), parser.value(csvOption),
                                                parser.value(pdfOption));
            };
            if (!parser.isSet(pdfOption)) {
                QCoreApplication app(argc, argv);
                return run();
            }
            // The PDF needs fonts, and no window: no display either.
            qputenv("QT_QPA_PLATFORM", "offscreen");
            QGuiApplication app(argc, argv);
            return run();
        }
        if (parser.isSet(importOption)) {
            QCoreApplication app(argc, argv);
            salon::data::access::ImportOptions options;
            options.file = parser.value(importOption);
            options.dryRun = parser.isSet(dryRunOption);
            return salon::data::access::runImportCommand(options, isatty(STDERR_FILENO) != 0);
        }
    } catch (const salon::data::DatabaseError& error) {
        err() << error.description() << Qt::endl;
        return 2;
    }

    if (!hasDisplay()) {
        err() << "belmarro needs a graphical display, and none was found (DISPLAY is not set).\n"
                 "Run it from a desktop session, over ssh with X forwarding (ssh -X), or in a virtual display:\n"
                 "    xvfb-run -a belmarro\n"
              << Qt::flush;
        return 2;
    }

    QApplication app(argc, argv);
    salon::runtime::quitOnTerminationSignals();
    // Held while the desk runs, so that no restore replaces the database
    // under it.
    const salon::data::DeskLock desk(salon::data::location(), salon::data::DeskLock::Mode::Shared);
    if (desk.busy()) {
        err() << "belmarro cannot start: " << desk.why() << Qt::endl;
        return 2;
    }
    salon::data::backup::DeskBackups backups(salon::data::location());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/emblem.png")));
    // Lets a Wayland desktop match the windows to uk.co.belmarro.salon.desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("uk.co.belmarro.salon"));
    salon::runtime::applyLook();
    salon::Screens::instance().setOnAllClosed([] { QCoreApplication::quit(); });

    salon::form<salon::Form1>().Show();
    const int code = QApplication::exec();
    salon::Screens::instance().reset();
    backups.atExit();
    return code;
}
