// The account commands of the command line, run as the salon's administrator
// would: --make-owner names the owner of a database from before owners
// existed, --accounts lists the accounts, --audit prints a day of the trail;
// what fails changes nothing and says why in one line.

#include "data/accounts.h"
#include "data/audit.h"
#include "data/salon_db.h"
#include "data/settings.h"
#include "tests/support/raw_db.h"
#include "tests/support/run_program.h"

#include <QTemporaryDir>
#include <QTest>

using namespace salon;

namespace {

using Run = test::ProgramRun;

// Runs the program once with `arguments`, giving `home` to test::Program; the tests read only
// exitCode, out and err from the result.
Run runApp(const QStringList& arguments, const QString& home)
{
    return test::Program(home).run(arguments);
}

// Empty parts are dropped, so the trailing newline of the program's output adds no line: "a\nb\n"
// gives two lines, not three.
QStringList lines(const QString& text)
{
    return text.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// Each test function gets a fresh database file in one temporary folder. This process reaches the
// file through data:: calls, and the program under test reaches it through --database, so each
// side can check what the other wrote.
class AccountCliTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the current test's database file. init sets it before every test function and before
    // every data row.
    QString m_database;

    QStringList withDatabase(QStringList arguments) const
    {
        return QStringList{QStringLiteral("--database"), m_database} + arguments;
    }

private slots:
    // Qt Test calls init before each test function and each data row. The static counter gives
    // every call a new file, so rows never see each other's accounts: the second call gets
    // Vudado-2.db.
    void init()
    {
        static int count = 0;
        m_database = m_dir.filePath(QStringLiteral("Vudado-%1.db").arg(++count));
        // Points this process's data layer at the same file, so signUp, hasOwner and audit::ofDay
        // see what the child program wrote.
        data::setLocation(data::parseLocation(m_database));
    }

    // A database from before owners: desk accounts only. --make-owner names
    // the owner (the name in any letter case), --accounts shows the roles, and
    // --audit shows the change.
    void namesTheOwnerOfAnOldDatabase()
    {
        data::signUp(QStringLiteral("Anna"), QStringLiteral("pw"), QString());
        data::signUp(QStringLiteral("Ben"), QStringLiteral("pw"), QString());
        // Signing up made Anna the owner, as the audit check below shows. Setting every role to
        // desk with raw SQL goes past the data layer and leaves no audit entry, which reproduces a
        // database from before owners.
        test::RawDb(data::location()).run(QStringLiteral("UPDATE \"users\" SET \"role\" = 'desk'"));

        Run listed = runApp(withDatabase({QStringLiteral("--accounts")}), m_dir.path());
        QCOMPARE(listed.exitCode, 0);
        QStringList shown = lines(listed.out);
        // The four lines are the header, one line per account, and a closing hint, because no
        // account is an owner. After --make-owner the hint is gone and three lines remain.
        QCOMPARE(shown.size(), 4);
        QVERIFY2(shown.at(0).startsWith(QStringLiteral("NAME  ROLE   STATE")), qPrintable(listed.out));
        QVERIFY2(shown.at(1).startsWith(QStringLiteral("Anna  desk   active")), qPrintable(listed.out));
        QVERIFY2(shown.at(2).endsWith(QStringLiteral("never")), qPrintable(listed.out));
        QCOMPARE(shown.at(3), QStringLiteral("The salon has no owner yet: name one with belmarro --make-owner NAME"));

        // The name is matched in any letter case: "ANNA" finds Anna, and the reply spells the name
        // as it is stored.
        const Run made = runApp(withDatabase({QStringLiteral("--make-owner"), QStringLiteral("ANNA")}), m_dir.path());
        QCOMPARE(made.exitCode, 0);
        QCOMPARE(made.out, QStringLiteral("\"Anna\" is now an owner of the salon.\n"));
        QVERIFY(data::hasOwner());
        // Naming an account that is already an owner is a success that changes nothing (exit 0),
        // not a refusal. The lower-case "anna" matches again here.
        const Run again = runApp(withDatabase({QStringLiteral("--make-owner"), QStringLiteral("anna")}), m_dir.path());
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.out, QStringLiteral("\"Anna\" is an owner already.\n"));

        listed = runApp(withDatabase({QStringLiteral("--accounts")}), m_dir.path());
        shown = lines(listed.out);
        QCOMPARE(shown.size(), 3);
        QVERIFY2(shown.at(1).startsWith(QStringLiteral("Anna  owner  active")), qPrintable(listed.out));

        const Run trail = runApp(withDatabase({QStringLiteral("--audit")}), m_dir.path());
        QCOMPARE(trail.exitCode, 0);
        shown = lines(trail.out);
        QCOMPARE(shown.size(), 3); // newest first: the owner named, then the two accounts made
        QVERIFY2(shown.at(0).contains(QStringLiteral("  -  owner named  \"Anna\" (command line")),
                 qPrintable(trail.out));
        QVERIFY2(shown.at(0).contains(data::audit::deskName()), qPrintable(trail.out));
        QVERIFY2(shown.at(2).contains(QStringLiteral("  Anna  account created  \"Anna\" as owner")),
                 qPrintable(trail.out));
        // Asks for yesterday's trail. The database was made today, so that day is empty, and the
        // command still exits 0 with a sentence saying so.
        const Run yesterday =
            runApp(withDatabase({QStringLiteral("--audit"), QDate::currentDate().addDays(-1).toString(Qt::ISODate)}),
                   m_dir.path());
        QCOMPARE(yesterday.exitCode, 0);
        QVERIFY2(yesterday.out.startsWith(QStringLiteral("Nothing in the audit trail on ")), qPrintable(yesterday.out));
    }

    // What cannot be done exits 1 with one line and changes nothing; a wrong
    // command line exits 2.
    void refusals_data()
    {
        // Exit code 1 means the command was understood but refused. Exit code 2 means the command
        // line itself is malformed.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such account") << QStringList{QStringLiteral("--make-owner"), QStringLiteral("Nobody")} << 1
                                         << "No account is named \"Nobody\"; nothing was changed.";
        QTest::newRow("no name") << QStringList{QStringLiteral("--make-owner")} << 2
                                 << "Missing value after '--make-owner'.";
        QTest::newRow("blank name") << QStringList{QStringLiteral("--make-owner"), QStringLiteral("  ")} << 2
                                    << "--make-owner needs the account's name.";
        // Two commands at once is a usage error. The message lists every command that may be given
        // alone.
        QTest::newRow("two commands")
            << QStringList{QStringLiteral("--accounts"), QStringLiteral("--audit")} << 2
            << "Give only one of --backup, --list-backups, --restore, --issue-recovery-code, "
               "--takings, --z-report, --day, --import-access, --make-owner, --accounts, --audit, --customers "
               "and --grant-desk-role.";
        // These arguments are well formed, so the refusal exits 1, not 2: a SQLite file has no
        // roles to grant.
        QTest::newRow("desk role on SQLite")
            << QStringList{QStringLiteral("--grant-desk-role"), QStringLiteral("desk")} << 1
            << "A SQLite database has no roles: whoever can open its file holds everything in it. Nothing was "
               "changed.";
        QTest::newRow("no role") << QStringList{QStringLiteral("--grant-desk-role"), QString()} << 2
                                 << "--grant-desk-role needs the role's name.";
        // February 30 does not exist. The message's example is today's date, so the expected text
        // is built when the test runs.
        QTest::newRow("not a day") << QStringList{QStringLiteral("--audit"), QStringLiteral("2026-02-30")} << 2
                                   << "Not a day: \"2026-02-30\". Give it as YYYY-MM-DD, e.g. " +
                                          QDate::currentDate().toString(Qt::ISODate) + u'.';
        QTest::newRow("two days") << QStringList{QStringLiteral("--audit"), QStringLiteral("2026-01-01"),
                                                 QStringLiteral("2026-01-02")}
                                  << 2 << "--audit takes at most one day (YYYY-MM-DD).";
        QTest::newRow("argument of nobody")
            << QStringList{QStringLiteral("--accounts"), QStringLiteral("extra")} << 2 << "Unexpected argument: extra";
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // Same setup as the old-database test: one account, demoted to desk. A correct
        // --make-owner would succeed here, so any change afterwards would show that a refused
        // command still wrote something.
        data::signUp(QStringLiteral("Anna"), QStringLiteral("pw"), QString());
        test::RawDb(data::location()).run(QStringLiteral("UPDATE \"users\" SET \"role\" = 'desk'"));
        const Run run = runApp(withDatabase(arguments), m_dir.path());
        QCOMPARE(run.exitCode, exitCode);
        // The reason must be exactly one line on stderr, with nothing on stdout.
        QCOMPARE(run.err, message + u'\n');
        QCOMPARE(run.out, QString());
        QVERIFY(!data::hasOwner());
        QCOMPARE(data::audit::ofDay(QDate::currentDate()).size(), 1); // the account made, nothing since
    }

    // While the salon has an active owner, --make-owner names nobody: the
    // owner names further owners on the accounts screen.
    void refusesASecondOwner()
    {
        // Olga signs up first and becomes the owner. Ben, second, stays desk, which is what
        // accounts().at(1) checks below.
        data::signUp(QStringLiteral("Olga"), QStringLiteral("pw"), QString());
        data::signUp(QStringLiteral("Ben"), QStringLiteral("pw"), QString());
        const Run run = runApp(withDatabase({QStringLiteral("--make-owner"), QStringLiteral("ben")}), m_dir.path());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QStringLiteral("The salon has an owner already, who names further owners on the accounts "
                                         "screen; --make-owner is for a database without one. Nothing was changed.\n"));
        QCOMPARE(run.out, QString());
        QCOMPARE(data::accounts().at(1).role, data::Role::Desk);
        QCOMPARE(data::audit::ofDay(QDate::currentDate()).size(), 2); // the accounts made, nothing since
    }

    // A database that is not there, or cannot be reached: exit 1, one line
    // naming it, and no database is made.
    void unreachableDatabase()
    {
        // `missing` sits in a folder that does not exist. `absent` is a missing file in a folder
        // that does.
        const QString missing = m_dir.filePath(QStringLiteral("none/Vudado.db"));
        const QString absent = m_dir.filePath(QStringLiteral("absent.db"));
        for (const QStringList& command :
             {QStringList{QStringLiteral("--make-owner"), QStringLiteral("anna")},
              QStringList{QStringLiteral("--accounts")}, QStringList{QStringLiteral("--audit")}}) {
            const Run noFile = runApp(QStringList{QStringLiteral("--database"), absent} + command, m_dir.path());
            QCOMPARE(noFile.exitCode, 1);
            QCOMPARE(noFile.err, QStringLiteral("There is no salon database at %1.\n").arg(absent));
            // The refusal must not create the file as a side effect of trying to open it.
            QVERIFY(!QFile::exists(absent));
            const Run noFolder = runApp(QStringList{QStringLiteral("--database"), missing} + command, m_dir.path());
            QCOMPARE(noFolder.exitCode, 1);
            // The connection to port 1 on loopback fails. The driver's reason after the colon can
            // vary, so only the message's start and its single line are checked.
            const Run noServer = runApp(
                QStringList{QStringLiteral("--database"), QStringLiteral("postgresql://desk@127.0.0.1:1/salon")} +
                    command,
                m_dir.path());
            QCOMPARE(noServer.exitCode, 1);
            QCOMPARE(lines(noServer.err).size(), 1);
            QVERIFY2(noServer.err.startsWith(QStringLiteral("Cannot open the salon database at "
                                                            "postgresql://desk@127.0.0.1:1/salon: ")),
                     qPrintable(noServer.err));
        }
    }
};

// Runs without a GUI application object: nothing here shows a screen, it only starts the program
// and reads its output.
QTEST_GUILESS_MAIN(AccountCliTest)
#include "test_account_cli.moc"
