// The PostgreSQL server restarted while the booking screen is in use. Between
// two clicks: the connection kept from the first is dead, and the second
// goes through on a fresh one without the desk noticing. While it is down: the
// click is reported and keeps what was typed, the application keeps running,
// and the same click succeeds once the server is back.
// Runs its own throw-away server, so stopping it disturbs no other test.

#include "data/salon_db.h"
#include "tests/reliability/screen_steps.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

using namespace salon;
using namespace salon::test;
using namespace salon::reliability;

namespace {

// A PostgreSQL cluster in a temporary folder, reached by its unix socket only.
// initdb refuses root, so as root the server runs as the user "postgres".
class Cluster {
public:
    Cluster()
    {
        const QStringList found =
            QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& version : found) {
            const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
            if (QFile::exists(bin + QStringLiteral("/pg_ctl")))
                m_bin = bin;
        }
        if (m_bin.isEmpty() || !m_dir.isValid())
            return;
        if (geteuid() == 0 && !run(QStringLiteral("chown"), {QStringLiteral("postgres:"), m_dir.path()}, false))
            return;
        m_ready = run(m_bin + QStringLiteral("/initdb"),
                      {QStringLiteral("-D"), data(), QStringLiteral("-U"), QStringLiteral("postgres"),
                       QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                       QStringLiteral("--locale=C"), QStringLiteral("--no-sync")});
        QFile conf(data() + QStringLiteral("/postgresql.conf"));
        m_ready = m_ready && conf.open(QIODevice::Append);
        conf.write(QStringLiteral("listen_addresses = ''\nunix_socket_directories = '%1'\nfsync = off\n")
                       .arg(m_dir.path())
                       .toUtf8());
    }
    ~Cluster()
    {
        if (m_ready)
            stop();
    }
    Cluster(const Cluster&) = delete;
    Cluster& operator=(const Cluster&) = delete;

    bool ready() const { return m_ready; }
    QString url() const
    {
        return QStringLiteral("postgresql:///postgres?host=%1&user=postgres&connect_timeout=5").arg(m_dir.path());
    }
    bool start()
    {
        return run(m_bin + QStringLiteral("/pg_ctl"),
                   {QStringLiteral("-D"), data(), QStringLiteral("-l"), m_dir.filePath(QStringLiteral("server.log")),
                    QStringLiteral("-w"), QStringLiteral("start")});
    }
    bool stop()
    {
        return run(m_bin + QStringLiteral("/pg_ctl"),
                   {QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                    QStringLiteral("stop")});
    }

private:
    QString data() const { return m_dir.filePath(QStringLiteral("data")); }

    bool run(const QString& program, const QStringList& args, bool asOwner = true)
    {
        QProcess process;
        if (asOwner && geteuid() == 0)
            process.start(QStringLiteral("runuser"),
                          QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} +
                              args);
        else
            process.start(program, args);
        const bool ok =
            process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (!ok)
            qWarning("%s failed: %s%s", qPrintable(program), process.readAllStandardError().constData(),
                     qPrintable(process.errorString()));
        return ok;
    }

    QString m_bin;
    QTemporaryDir m_dir;
    bool m_ready = false;
};

} // namespace

class PgRestartTest : public QObject {
    Q_OBJECT

private slots:
    void serverStoppedThenStarted();
};

void PgRestartTest::serverStoppedThenStarted()
{
    Cluster cluster;
    if (!cluster.ready())
        QSKIP("no PostgreSQL server programs (Debian package postgresql) to run a throw-away server");
    QVERIFY(cluster.start());
    AppFixture app;
    data::setLocation(data::parseLocation(cluster.url()));

    // One booking while the server runs: the connection is kept for the next.
    fillBooking(QStringLiteral("First Customer"), 0, QStringLiteral("30"), QStringLiteral("555-0100"));
    click(form<Form11>(), "Command1");
    EXPECT_BOXES(app.recorder, kBookingStored);
    closeOnly(form<Form12>());

    // Restarted between two clicks: the kept connection is replaced unnoticed.
    QVERIFY(cluster.stop());
    QVERIFY(cluster.start());
    fillBooking(QStringLiteral("Returning Customer"), 1, QStringLiteral("52"), QStringLiteral("555-0150"));
    click(form<Form11>(), "Command1");
    EXPECT_BOXES(app.recorder, kBookingStored);
    closeOnly(form<Form12>());

    // The server goes away: booking and search say so, and keep the screen.
    QVERIFY(cluster.stop());
    fillBooking(QStringLiteral("Second Customer"), 2, QStringLiteral("41"), QStringLiteral("555-0200"));
    click(form<Form11>(), "Command1");
    QList<ShownMessage> shown = app.recorder.take();
    QVERIFY2(shown.size() == 1 && isDatabaseErrorBox(shown[0]), qPrintable(describe(shown)));
    QCOMPARE(textOf(form<Form11>(), "Text1"), QStringLiteral("Second Customer"));
    QCOMPARE(textOf(form<Form11>(), "Text2"), QStringLiteral("41"));
    QCOMPARE(textOf(form<Form11>(), "Text3"), QStringLiteral("555-0200"));
    QVERIFY(!form<Form12>().isLoaded());

    Form9& search = form<Form9>();
    search.Show();
    type(search, "Text1", QStringLiteral("First Customer"));
    click(search, "Command1");
    shown = app.recorder.take();
    QVERIFY2(shown.size() == 1 && shown[0].text.startsWith(QStringLiteral("An error occurred: ")) &&
                 shown[0].style == MsgPlain && shown[0].title == appTitle(),
             qPrintable(describe(shown)));
    QCOMPARE(app.exitCode, std::nullopt);

    // Back again: the same clicks succeed, and each booking is stored once.
    QVERIFY(cluster.start());
    click(form<Form11>(), "Command1");
    EXPECT_BOXES(app.recorder, kBookingStored);
    click(search, "Command1");
    EXPECT_BOXES(app.recorder);
    QCOMPARE(find<Label>(search, "Label13").text(), QStringLiteral("First Customer"));
    const QVariantList names = withRawDb(data::location(), [](RawDb& db) {
        return db.column(QStringLiteral("SELECT \"Name\" FROM \"Booking\" ORDER BY \"id\""));
    });
    QCOMPARE(names, (QVariantList{QStringLiteral("First Customer"), QStringLiteral("Returning Customer"),
                                  QStringLiteral("Second Customer")}));
    QCOMPARE(app.exitCode, std::nullopt);
}

SALON_TEST_MAIN(PgRestartTest)
#include "test_pg_restart.moc"
