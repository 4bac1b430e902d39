// The command line of the application: the administrator's recovery codes,
// the database setting, and a clear word when there is no display.

#include "data/password.h"
#include "data/salon_db.h"
#include "data/settings.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace salon;

namespace {

struct Run {
    int exitCode;
    QString out;
    QString err;
};

Run runApp(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(BELMARRO_BINARY), arguments);
    if (!process.waitForFinished(30000))
        qFatal("belmarro did not finish");
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// No display and no inherited database setting: only what a test gives.
QProcessEnvironment bareEnvironment(const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", data::kDatabaseEnv})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    return environment;
}

} // namespace

class CliTest : public QObject {
    Q_OBJECT

private slots:
    void issuesARecoveryCodeThatResetsThePassword();
    void refusesUnknownAccountAndPasswordInUrl();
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
    const Run run = runApp(
        {QStringLiteral("--database"), database, QStringLiteral("--issue-recovery-code"), QStringLiteral("ALICE")},
        bareEnvironment(dir.path()));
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
    const QProcessEnvironment environment = bareEnvironment(dir.path());

    const Run unknown = runApp({QStringLiteral("--database"), dir.filePath(QStringLiteral("Vudado.db")),
                                QStringLiteral("--issue-recovery-code"), QStringLiteral("nobody")},
                               environment);
    QCOMPARE(unknown.exitCode, 1);
    QVERIFY(unknown.err.contains(QStringLiteral("nobody")));

    const Run withPassword = runApp(
        {QStringLiteral("--database"), QStringLiteral("postgresql://desk:hunter2@localhost/salon")}, environment);
    QCOMPARE(withPassword.exitCode, 2);
    QVERIFY(withPassword.err.contains(QStringLiteral("PGPASSWORD")));
    QVERIFY(!withPassword.err.contains(QStringLiteral("hunter2"))); // a secret is never echoed
}

void CliTest::explainsHowToRunWithoutADisplay()
{
    QTemporaryDir dir;
    const Run run = runApp({}, bareEnvironment(dir.path()));
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.err.contains(QStringLiteral("xvfb-run")));
}

void CliTest::helpNamesTheProgramAndOptionsNeedValues()
{
    QTemporaryDir dir;
    const Run help = runApp({QStringLiteral("--help")}, bareEnvironment(dir.path()));
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.out.startsWith(QStringLiteral("Usage: ") + QStringLiteral(BELMARRO_BINARY) + u' '),
             qPrintable(help.out));

    // The one parser reads --database: without a value it is a usage error,
    // and nothing starts.
    const Run missing = runApp({QStringLiteral("--database")}, bareEnvironment(dir.path()));
    QCOMPARE(missing.exitCode, 2);
    QVERIFY2(missing.err.contains(QStringLiteral("database")), qPrintable(missing.err));
}

QTEST_GUILESS_MAIN(CliTest)
#include "test_cli.moc"
