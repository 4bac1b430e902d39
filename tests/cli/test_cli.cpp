// The command line of the application, run as a script runs it: the
// administrator's recovery codes, the database setting, the exit status of
// every command when the database cannot be reached, and a clear word when
// there is no display.

#include "data/password.h"
#include "data/salon_db.h"
#include "data/settings.h"
#include "tests/support/run_program.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace salon;

using test::Program;
using test::ProgramRun;

class CliTest : public QObject {
    Q_OBJECT

private slots:
    void issuesARecoveryCodeThatResetsThePassword();
    void refusesUnknownAccountAndPasswordInUrl();
    void recoveryCodeCreatesNoDatabase();
    void unreachableDatabaseExitsOne_data();
    void unreachableDatabaseExitsOne();
    void explainsHowToRunWithoutADisplay();
    void helpNamesTheProgramAndOptionsNeedValues();
};

void CliTest::issuesARecoveryCodeThatResetsThePassword()
{
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("Vudado.db"));
    data::setLocation(data::parseLocation(database));
    QCOMPARE(data::addAccount(QStringLiteral("alice"), QStringLiteral("old"), data::secret::newRecoveryCode()),
             data::AddAccountResult::Added);

    // The account is found as at login: the name in any letter case.
    const ProgramRun run = Program(dir.path())
                               .run({QStringLiteral("--database"), database, QStringLiteral("--issue-recovery-code"),
                                     QStringLiteral("ALICE")});
    QCOMPARE(run.exitCode, 0);
    const QRegularExpressionMatch code =
        QRegularExpression(QStringLiteral("([A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{4})")).match(run.out);
    QVERIFY2(code.hasMatch(), qPrintable(run.out));

    // The password is unchanged until the code is used, and the code works once.
    QVERIFY(data::findAccount(QStringLiteral("alice"), QStringLiteral("old")));
    QCOMPARE(data::resetPassword(QStringLiteral("alice"), code.captured(1), QStringLiteral("new"),
                                 data::secret::newRecoveryCode()),
             data::ResetResult::Reset);
    QVERIFY(data::findAccount(QStringLiteral("alice"), QStringLiteral("new")));

    // Only a hash is stored: the printed code is nowhere in the file.
    QFile file(database);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains(code.captured(1).toLatin1()));
}

void CliTest::refusesUnknownAccountAndPasswordInUrl()
{
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("Vudado.db"));
    data::setLocation(data::parseLocation(database));
    QCOMPARE(data::addAccount(QStringLiteral("alice"), QStringLiteral("pw"), data::secret::newRecoveryCode()),
             data::AddAccountResult::Added);

    const ProgramRun unknown = Program(dir.path())
                                   .run({QStringLiteral("--database"), database,
                                         QStringLiteral("--issue-recovery-code"), QStringLiteral("nobody")});
    QCOMPARE(unknown.exitCode, 1);
    QVERIFY2(unknown.err.contains(QStringLiteral("nobody")), qPrintable(unknown.err));

    const ProgramRun withPassword =
        Program(dir.path())
            .run({QStringLiteral("--database"), QStringLiteral("postgresql://desk:hunter2@localhost/salon")});
    QCOMPARE(withPassword.exitCode, 2);
    QVERIFY(withPassword.err.contains(QStringLiteral("PGPASSWORD")));
    QVERIFY(!withPassword.err.contains(QStringLiteral("hunter2"))); // a secret is never echoed
}

// An account lives in a salon database: at a path where there is none, the
// command says so and creates nothing (no database, no lock file beside it).
void CliTest::recoveryCodeCreatesNoDatabase()
{
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("Vudado.db"));
    const ProgramRun run = Program(dir.path())
                               .run({QStringLiteral("--database"), database, QStringLiteral("--issue-recovery-code"),
                                     QStringLiteral("alice")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("There is no salon database at %1").arg(database)), qPrintable(run.err));
    QCOMPARE(run.out, QString());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void CliTest::unreachableDatabaseExitsOne_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("database");
    const QString noServer = QStringLiteral("postgresql://desk@127.0.0.1:1/salon?connect_timeout=2");
    const QString garbage = QStringLiteral("GARBAGE");
    const QStringList recovery{QStringLiteral("--issue-recovery-code"), QStringLiteral("alice")};
    const QStringList backup{QStringLiteral("--backup")};
    const QStringList takings{QStringLiteral("--takings")};
    const QStringList import{QStringLiteral("--import-access"), QStringLiteral(BELMARRO_FIXTURES "/Vudado.mdb")};
    QTest::newRow("recovery code, no server") << recovery << noServer;
    QTest::newRow("recovery code, not a database") << recovery << garbage;
    QTest::newRow("backup, no server") << backup << noServer;
    QTest::newRow("backup, not a database") << backup << garbage;
    QTest::newRow("takings, no server") << takings << noServer;
    QTest::newRow("takings, not a database") << takings << garbage;
    QTest::newRow("import, no server") << import << noServer;
    QTest::newRow("import, not a database") << import << garbage;
}

// One rule for every command: a database that cannot be reached or read exits
// 1 with a message; 2 is only for a wrong command line.
void CliTest::unreachableDatabaseExitsOne()
{
    QFETCH(QStringList, command);
    QFETCH(QString, database);
    QTemporaryDir dir;
    if (database == u"GARBAGE") {
        database = dir.filePath(QStringLiteral("garbage.db"));
        QFile file(database);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    const ProgramRun run =
        Program(dir.path()).inFolder(dir.path()).run(QStringList{QStringLiteral("--database"), database} + command);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(!run.err.isEmpty(), "no message");
}

void CliTest::explainsHowToRunWithoutADisplay()
{
    QTemporaryDir dir;
    const ProgramRun run = Program(dir.path()).run({});
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.err.contains(QStringLiteral("xvfb-run")));
}

void CliTest::helpNamesTheProgramAndOptionsNeedValues()
{
    QTemporaryDir dir;
    const ProgramRun help = Program(dir.path()).run({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.out.startsWith(QStringLiteral("Usage: ") + test::belmarroBinary() + u' '), qPrintable(help.out));

    // The one parser reads --database: without a value it is a usage error,
    // and nothing starts.
    const ProgramRun missing = Program(dir.path()).run({QStringLiteral("--database")});
    QCOMPARE(missing.exitCode, 2);
    QVERIFY2(missing.err.contains(QStringLiteral("database")), qPrintable(missing.err));
}

QTEST_GUILESS_MAIN(CliTest)
#include "test_cli.moc"
