// Backups from the command line and from a running desk: `--backup [DIR]`,
// `--list-backups`, `--restore FILE` into a fresh install, the automatic
// backup a desk makes when it ends (once in 12 hours), and a restore refused
// while a desk is open.

#include "backup/desk_lock.h"
#include "data/salon_db.h"
#include "data/settings.h"
#include "tests/support/run_program.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

using namespace salon;

namespace {

using test::Program;
using test::ProgramRun;

ProgramRun runApp(const QStringList& arguments, const QString& home)
{
    return Program(home).run(arguments);
}

QString defaultDatabase(const QString& home)
{
    return home + QStringLiteral("/.local/share/belmarro/Vudado.db");
}

// Every row of the three tables, in id order.
QStringList rows(const QString& file)
{
    QStringList all;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
        db.setDatabaseName(file);
        if (!db.open())
            return {QStringLiteral("cannot open")};
        for (const char* table : {"users", "Booking", "Payment"}) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY \"id\"").arg(QLatin1String(table)));
            while (query.next()) {
                QStringList row{QString::fromLatin1(table)};
                for (int i = 0; i < query.record().count(); ++i)
                    row << query.value(i).toString();
                all << row.join(u'|');
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rows"));
    return all;
}

// A day at the desk, stored through the data layer.
void aDaysWork(const QString& database, int bookings)
{
    data::setLocation(data::parseLocation(database));
    for (int i = 0; i < bookings; ++i) {
        data::addBooking(QStringLiteral("Customer %1").arg(i), QStringLiteral("Haircut"), qint16(20 + i),
                         QStringLiteral("555-%1").arg(i));
        data::addPayment(QStringLiteral("Customer %1").arg(i), QStringLiteral("200"),
                         QStringLiteral("4000123412341234"));
    }
}

QStringList backupsIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("Vudado-*.db")}, QDir::Files, QDir::Name);
}

// Whether some process holds the desks' lock on `database`.
bool deskHoldsLock(const QString& database)
{
    const int fd = ::open(QFile::encodeName(backup::DeskLock::lockPath(database)).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// A desk: the whole application on the offscreen platform, ended the way a
// logout ends it.
class Desk {
public:
    Desk(const QString& home)
        : m_database(defaultDatabase(home))
    {
        QProcessEnvironment environment = test::cleanEnvironment(home);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.start(test::belmarroBinary(), {});
        m_process.waitForStarted();
    }
    bool waitUntilOpen()
    {
        for (int i = 0; i < 600 && m_process.state() == QProcess::Running; ++i) {
            if (deskHoldsLock(m_database))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    // Ends the desk as a logout does; its exit code, or -1.
    int end()
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(120000) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        m_err = QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_process.exitCode();
    }
    const QString& err() const { return m_err; }

private:
    QString m_database;
    QProcess m_process;
    QString m_err;
};

} // namespace

class BackupCliTest : public QObject {
    Q_OBJECT

private slots:
    void backupListAndRestoreIntoAFreshInstall();
    void deskBacksUpWhenItEndsOnceIn12Hours();
    void refusesWhatItCannotDo();
};

void BackupCliTest::backupListAndRestoreIntoAFreshInstall()
{
    QTemporaryDir home;
    const QString database = defaultDatabase(home.path());
    QVERIFY(QDir().mkpath(QFileInfo(database).absolutePath()));
    aDaysWork(database, 30);
    const QStringList before = rows(database);
    QCOMPARE(before.size(), 60);

    const ProgramRun made = runApp({QStringLiteral("--backup")}, home.path());
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    const QString backup = made.out.trimmed();
    QCOMPARE(QFileInfo(backup).absolutePath(), QFileInfo(database).absolutePath() + QStringLiteral("/backups"));
    QVERIFY(QFileInfo(backup).fileName().contains(QRegularExpression(QStringLiteral("^Vudado-\\d{8}-\\d{6}\\.db$"))));
    QCOMPARE(rows(backup), before);

    QTemporaryDir stick;
    const ProgramRun toStick = runApp({QStringLiteral("--backup"), stick.path()}, home.path());
    QVERIFY2(toStick.exitCode == 0, qPrintable(toStick.err));
    QCOMPARE(QFileInfo(toStick.out.trimmed()).absolutePath(), stick.path());
    QCOMPARE(rows(toStick.out.trimmed()), before);

    QThread::msleep(1100); // the next second: a name of its own
    aDaysWork(database, 1);
    const ProgramRun second = runApp({QStringLiteral("--backup")}, home.path());
    QVERIFY2(second.exitCode == 0, qPrintable(second.err));
    const ProgramRun listed = runApp({QStringLiteral("--list-backups")}, home.path());
    QCOMPARE(listed.exitCode, 0);
    const QStringList lines = listed.out.trimmed().split(u'\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].endsWith(second.out.trimmed()), qPrintable(listed.out)); // newest first
    QVERIFY2(lines[1].endsWith(backup), qPrintable(listed.out));
    QVERIFY(lines[1].startsWith(QFileInfo(backup).fileName().mid(7, 4))); // its year first

    // A new computer: nothing installed but the program, the backup restored.
    QTemporaryDir freshHome;
    const ProgramRun restored = runApp({QStringLiteral("--restore"), backup}, freshHome.path());
    QVERIFY2(restored.exitCode == 0, qPrintable(restored.err));
    QCOMPARE(rows(defaultDatabase(freshHome.path())), before);
    QCOMPARE(QFileInfo(defaultDatabase(freshHome.path())).permissions() & 0x0077, QFileDevice::Permissions());
}

void BackupCliTest::deskBacksUpWhenItEndsOnceIn12Hours()
{
    QTemporaryDir home;
    const QString database = defaultDatabase(home.path());
    const QString backups = QFileInfo(database).absolutePath() + QStringLiteral("/backups");
    QVERIFY(QDir().mkpath(QFileInfo(database).absolutePath()));
    aDaysWork(database, 20);
    const QStringList day = rows(database);

    {
        Desk desk(home.path());
        QVERIFY(desk.waitUntilOpen());
        // While the desk is open, no restore.
        const ProgramRun refused = runApp({QStringLiteral("--restore"), database}, home.path());
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("open at a desk")), qPrintable(refused.err));
        QCOMPARE(desk.end(), 0);
    }
    QStringList made = backupsIn(backups);
    QCOMPARE(made.size(), 1);
    QCOMPARE(rows(backups + u'/' + made.first()), day);

    // More work the same day: the next desk to end makes no second backup.
    aDaysWork(database, 3);
    {
        Desk desk(home.path());
        QVERIFY(desk.waitUntilOpen());
        QCOMPARE(desk.end(), 0);
    }
    QCOMPARE(backupsIn(backups), made);

    // The backup restores what it holds, with a backup of today's data first.
    const ProgramRun restored = runApp({QStringLiteral("--restore"), backups + u'/' + made.first()}, home.path());
    QVERIFY2(restored.exitCode == 0, qPrintable(restored.err));
    QCOMPARE(rows(database), day);
    QCOMPARE(backupsIn(backups).size(), 2);
}

void BackupCliTest::refusesWhatItCannotDo()
{
    QTemporaryDir home;
    const QString database = defaultDatabase(home.path());
    QVERIFY(QDir().mkpath(QFileInfo(database).absolutePath()));
    aDaysWork(database, 2);
    const QStringList before = rows(database);

    const ProgramRun missing =
        runApp({QStringLiteral("--backup"), home.filePath(QStringLiteral("usb/STICK"))}, home.path());
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.contains(home.filePath(QStringLiteral("usb/STICK"))), qPrintable(missing.err));
    QVERIFY(missing.err.contains(QStringLiteral("does not exist")));

    const QString notes = home.filePath(QStringLiteral("notes.txt"));
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a backup");
    file.close();
    const ProgramRun refused = runApp({QStringLiteral("--restore"), notes}, home.path());
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(notes), qPrintable(refused.err));
    QCOMPARE(rows(database), before);

    const ProgramRun stray = runApp({QStringLiteral("--list-backups"), QStringLiteral("extra")}, home.path());
    QCOMPARE(stray.exitCode, 2);
}

QTEST_GUILESS_MAIN(BackupCliTest)
#include "test_backup_cli.moc"
