// Belmarro Salon: the front desk application. Start-up reads the command line,
// settles where the salon's data lives, and runs the one command asked for or
// hands over to the splash screen.

#include "backup/backup.h"
#include "backup/desk_lock.h"
#include "cli/command_line.h"
#include "cli/registry.h"
#include "data/error.h"
#include "data/settings.h"
#include "reports/backup_report.h"
#include "runtime/runtime.h"
#include "runtime/screen.h"
#include "runtime/termination.h"
#include "screens/shell/splash_screen.h"

#include <QApplication>
#include <QIcon>

namespace {

// Without a display the window system cannot start; say how to run instead of
// letting Qt abort.
bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// The desk: the windows, from the splash screen on, and the automatic backup
// when they close.
int runDesk(int& argc, char** argv, salon::cli::Console& console)
{
    namespace backup = salon::backup;
    if (!hasDisplay()) {
        console.err() << "belmarro needs a graphical display, and none was found (DISPLAY is not set).\n"
                         "Run it from a desktop session, over ssh with X forwarding (ssh -X), or in a virtual "
                         "display:\n    xvfb-run -a belmarro\n"
                      << Qt::flush;
        return salon::cli::Usage;
    }
    QApplication app(argc, argv);
    salon::runtime::quitOnTerminationSignals();
    // Held while the desk runs, so that no restore replaces the database under it.
    const backup::DeskLock desk(salon::data::location(), backup::DeskLock::Mode::Shared);
    if (desk.busy()) {
        console.err() << "belmarro cannot start: " << desk.why() << Qt::endl;
        return salon::cli::Failed;
    }
    backup::DeskBackups backups(salon::data::location(), [&console](const backup::DeskNotice& notice) {
        if (const QString line = salon::reports::deskBackupNotice(notice); !line.isEmpty())
            console.err() << "belmarro: " << line << Qt::endl;
    });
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

} // namespace

int main(int argc, char* argv[])
{
    namespace cli = salon::cli;
    QCoreApplication::setApplicationName(QStringLiteral("belmarro"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    cli::Console& console = cli::Console::standard();
    const cli::Registry registry;

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const auto parsed = cli::parse(arguments, registry);
    if (const auto* wrong = std::get_if<cli::UsageError>(&parsed)) {
        console.err() << wrong->message << Qt::endl;
        return cli::Usage;
    }
    const cli::Invocation& invocation = std::get<cli::Invocation>(parsed);
    if (invocation.kind == cli::Invocation::Kind::Help || invocation.kind == cli::Invocation::Kind::Version) {
        // The usage line names the program from the application's arguments.
        const QCoreApplication app(argc, argv);
        console.out() << (invocation.kind == cli::Invocation::Kind::Help ? cli::helpText(registry)
                                                                         : cli::versionText() + u'\n')
                      << Qt::flush;
        return cli::Done;
    }

    // A location that cannot be used (a URL with a password in it, no data
    // folder) is a wrong command line; a database that cannot be reached is
    // found later, by the work that needs it.
    try {
        salon::data::setLocation(salon::data::resolveLocation(invocation.database));
    } catch (const salon::data::DatabaseError& error) {
        console.err() << error.description() << Qt::endl;
        return cli::Usage;
    }
    if (invocation.command)
        return cli::runCommand(*invocation.command, invocation.arguments, argc, argv, console);
    return runDesk(argc, argv, console);
}
