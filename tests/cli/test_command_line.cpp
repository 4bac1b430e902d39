// The command line without a process: what parsing makes of a command line
// (which command, or what is wrong with it), the help that lists every
// command, and commands run in process through a console of buffers.

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/registry.h"
#include "data/accounts.h"
#include "data/salon_db.h"
#include "data/settings.h"

#include <QBuffer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <variant>

using namespace salon;
using namespace salon::cli;

namespace {

// A console whose out and err are buffers a test reads back.
class BufferConsole {
public:
    explicit BufferConsole(bool terminal = false)
        : console(&m_out, &m_err, terminal)
    {
        m_out.open(QIODevice::WriteOnly);
        m_err.open(QIODevice::WriteOnly);
    }
    QString out()
    {
        console.out().flush();
        return QString::fromUtf8(m_out.data());
    }
    QString err()
    {
        console.err().flush();
        return QString::fromUtf8(m_err.data());
    }

private:
    QBuffer m_out;
    QBuffer m_err;

public:
    Console console;
};

std::variant<Invocation, UsageError> parsed(const QStringList& arguments, const Registry& registry)
{
    return parse(QStringList{QStringLiteral("belmarro")} + arguments, registry);
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

    const Registry registry;

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void readsWhatToDo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("command"); // the command's option, "desk", "help" or "version"
        QTest::newRow("nothing: the desk") << QStringList{} << "desk";
        QTest::newRow("a database for the desk")
            << QStringList{QStringLiteral("--database"), QStringLiteral("x.db")} << "desk";
        QTest::newRow("backup to a folder")
            << QStringList{QStringLiteral("--backup"), QStringLiteral("/media/usb")} << "backup";
        QTest::newRow("takings of a day with CSV")
            << QStringList{QStringLiteral("--takings"), QStringLiteral("2026-03-04"), QStringLiteral("--csv"),
                           QStringLiteral("day.csv")}
            << "takings";
        QTest::newRow("dry run of an import")
            << QStringList{QStringLiteral("--import-access"), QStringLiteral("Vudado.mdb"), QStringLiteral("--dry-run")}
            << "import-access";
        QTest::newRow("recovery code") << QStringList{QStringLiteral("--issue-recovery-code"), QStringLiteral("anna")}
                                       << "issue-recovery-code";
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << "help";
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << "version";
    }

    void readsWhatToDo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, command);
        const auto result = parsed(arguments, registry);
        QVERIFY2(std::holds_alternative<Invocation>(result),
                 qPrintable(std::get_if<UsageError>(&result) ? std::get<UsageError>(result).message : QString()));
        const Invocation& invocation = std::get<Invocation>(result);
        QString what = QStringLiteral("desk");
        if (invocation.kind == Invocation::Kind::Help)
            what = QStringLiteral("help");
        else if (invocation.kind == Invocation::Kind::Version)
            what = QStringLiteral("version");
        else if (invocation.kind == Invocation::Kind::Command)
            what = invocation.command->name();
        QCOMPARE(what, command);
        if (arguments.contains(QStringLiteral("--database")))
            QCOMPARE(invocation.database, std::optional(QStringLiteral("x.db")));
        if (command == u"takings") {
            QCOMPARE(invocation.arguments.value(QStringLiteral("csv")), QStringLiteral("day.csv"));
            QCOMPARE(invocation.arguments.positional, QStringList{QStringLiteral("2026-03-04")});
        }
    }

    void refusesWrongCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("two commands")
            << QStringList{QStringLiteral("--backup"), QStringLiteral("--takings")}
            << "Give only one of --backup, --list-backups, --restore, "
               "--issue-recovery-code, --takings, --z-report, --day, --import-access, --make-owner, "
               "--accounts, --audit, --customers and --grant-desk-role.";
        QTest::newRow("an argument without a command")
            << QStringList{QStringLiteral("extra")} << "Unexpected argument: extra";
        QTest::newRow("an argument the command does not take")
            << QStringList{QStringLiteral("--list-backups"), QStringLiteral("extra")} << "Unexpected argument: extra";
        QTest::newRow("two folders") << QStringList{QStringLiteral("--backup"), QStringLiteral("a"),
                                                    QStringLiteral("b")}
                                     << "Unexpected argument: b";
        QTest::newRow("--csv without --takings")
            << QStringList{QStringLiteral("--csv"), QStringLiteral("x.csv")} << "--csv goes with --takings.";
        QTest::newRow("--csv and --pdf with another command")
            << QStringList{QStringLiteral("--backup"), QStringLiteral("--csv"), QStringLiteral("x.csv"),
                           QStringLiteral("--pdf"), QStringLiteral("x.pdf")}
            << "--csv and --pdf go with --takings.";
        QTest::newRow("--dry-run without --import-access")
            << QStringList{QStringLiteral("--dry-run")} << "--dry-run goes with --import-access.";
        QTest::newRow("not a day") << QStringList{QStringLiteral("--takings"), QStringLiteral("2026-02-30")}
                                   << "Not a day: \"2026-02-30\".";
        QTest::newRow("two days") << QStringList{QStringLiteral("--takings"), QStringLiteral("2026-03-04"),
                                                 QStringLiteral("2026-03-05")}
                                  << "--takings takes at most one day (YYYY-MM-DD); got 2 arguments.";
        QTest::newRow("an unknown option") << QStringList{QStringLiteral("--bakup")} << "Unknown option 'bakup'.";
        QTest::newRow("a value missing") << QStringList{QStringLiteral("--restore")}
                                         << "Missing value after '--restore'.";
    }

    // Each is one line saying what is wrong; nothing runs (exit status 2).
    void refusesWrongCommandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const auto result = parsed(arguments, registry);
        QVERIFY(std::holds_alternative<UsageError>(result));
        QVERIFY2(std::get<UsageError>(result).message.startsWith(message),
                 qPrintable(std::get<UsageError>(result).message));
    }

    // The help lists every command's option and its own options, and the
    // positional arguments of those that take one.
    void helpListsEveryCommand()
    {
        const QString help = helpText(registry);
        for (const std::unique_ptr<Command>& command : registry.commands()) {
            QVERIFY2(help.contains(QStringLiteral("--") + command->name()), qPrintable(command->name()));
            for (const QCommandLineOption& own : command->ownOptions())
                QVERIFY2(help.contains(QStringLiteral("--") + own.names().constFirst()), qPrintable(help));
        }
        QVERIFY2(help.contains(QStringLiteral("[DIR|DAY|N]")), qPrintable(help));
        QVERIFY(help.contains(QStringLiteral("--database <path-or-url>")));
    }

    // A command runs in process on a console of buffers: the report on out,
    // nothing on err; a database that cannot be read exits 1 with its reason
    // on err.
    void runsACommandThroughTheConsole()
    {
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("Vudado.db"));
        data::setLocation(data::parseLocation(database));
        const qint64 anna = data::signUp(QStringLiteral("anna"), QStringLiteral("pw"), QString()).account->id;
        data::addPayment(QStringLiteral("Tom"), QStringLiteral("100"), QStringLiteral("4111111111111111"),
                         {std::nullopt, QStringLiteral("Haircut"), anna});
        const Command& takings = *registry.find(QStringLiteral("takings"));

        BufferConsole report;
        QCOMPARE(runInProcess(takings, {}, report.console), int(Done));
        QVERIFY2(report.out().contains(QStringLiteral("Takings: 100.00\n")), qPrintable(report.out()));
        QCOMPARE(report.err(), QString());

        const QString garbage = dir.filePath(QStringLiteral("garbage.db"));
        QFile file(garbage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        data::setLocation(data::parseLocation(garbage));
        BufferConsole failed;
        QCOMPARE(runInProcess(takings, {}, failed.console), int(Failed));
        QVERIFY2(failed.err().contains(garbage), qPrintable(failed.err()));
        QCOMPARE(failed.out(), QString());
    }

    // The progress bar is drawn on a terminal only, redrawn in place.
    void progressBarOnATerminalOnly()
    {
        BufferConsole terminal(true);
        {
            ProgressBar bar(terminal.console);
            bar.show(QStringLiteral("Accounts"), 1, 2);
            bar.show(QStringLiteral("Accounts"), 2, 2);
            bar.show(QStringLiteral("Bookings"), 8, 8);
        }
        QCOMPARE(terminal.err(), QStringLiteral("\rAccounts  [###############...............]  50%  1/2"
                                                "\rAccounts  [##############################] 100%  2/2\n"
                                                "\rBookings  [##############################] 100%  8/8\n"));

        BufferConsole pipe(false);
        ProgressBar(pipe.console).show(QStringLiteral("Accounts"), 1, 2);
        QCOMPARE(pipe.err(), QString());
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_command_line.moc"
