// Power cuts and killed processes: a desk process stores bookings and payments
// in a loop and is killed with SIGKILL at random moments. After every kill the
// database must be sound, hold every row the desk was told is stored, and hold
// no row in part.

#include "data/salon_db.h"
#include "data/settings.h"
#include "tests/reliability/rows.h"
#include "tests/support/raw_db.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace salon;
using namespace salon::reliability;
using salon::test::RawDb;

namespace {

const QString kTag = QStringLiteral("crash");

// The numbers in "booking N" / "payment N" lines the desk printed.
struct Reported {
    QSet<int> bookings;
    QSet<int> payments;
};

void parseReport(const QByteArray& output, Reported& reported)
{
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 2)
            continue; // the last line may be cut by the kill: it was not reported
        if (parts[0] == "booking")
            reported.bookings.insert(parts[1].toInt());
        else if (parts[0] == "payment")
            reported.payments.insert(parts[1].toInt());
    }
}

int numberIn(const QString& name, const QString& prefix)
{
    bool ok = false;
    const int i = name.startsWith(prefix) ? name.mid(prefix.size()).toInt(&ok) : -1;
    return ok ? i : -1;
}

} // namespace

class CrashTest : public QObject {
    Q_OBJECT

private slots:
    void killedWriterLosesNothing();

private:
    void killAndCheck();
};

void CrashTest::killedWriterLosesNothing()
{
    // The raw connection throws when the database refuses a query.
    try {
        killAndCheck();
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
}

void CrashTest::killAndCheck()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Vudado.db"));
    const data::Location location = data::parseLocation(path);

    const quint32 seed = qEnvironmentVariableIsSet("BELMARRO_TEST_SEED")
                             ? qEnvironmentVariable("BELMARRO_TEST_SEED").toUInt()
                             : QRandomGenerator::global()->generate();
    qInfo("kill moments from seed %u (set BELMARRO_TEST_SEED to repeat)", seed);
    QRandomGenerator random(seed);

    Reported reported;
    int next = 0;
    constexpr int kKills = 25;
    for (int kill = 0; kill < kKills; ++kill) {
        QProcess desk;
        desk.start(QStringLiteral(RELIABILITY_DESK), {QStringLiteral("writer"), path, kTag, QString::number(next)});
        QVERIFY2(desk.waitForStarted(), qPrintable(desk.errorString()));
        // Anywhere from start-up (opening, creating the tables) to deep in
        // the loop.
        QTest::qSleep(static_cast<int>(random.bounded(20u, 400u)));
        QCOMPARE(desk.state(), QProcess::Running); // it only stops when killed
        desk.kill();
        QVERIFY(desk.waitForFinished());
        QCOMPARE(desk.exitStatus(), QProcess::CrashExit);
        parseReport(desk.readAllStandardOutput(), reported);
        const QByteArray errors = desk.readAllStandardError();
        QVERIFY2(!errors.contains("error"), errors.constData());

        // What the next desk finds when it opens the file.
        RawDb db(location);
        QCOMPARE(db.value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // The tables come all at once or not at all (a kill before they exist).
        const int tables = db.value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                                                   "name IN ('users', 'Booking', 'Payment')"))
                               .toInt();
        if (tables == 0) {
            QVERIFY(reported.bookings.isEmpty());
            continue;
        }
        QCOMPARE(tables, 3);

        QSet<int> bookings;
        {
            QSqlQuery rows =
                db.run(QStringLiteral("SELECT \"Name\", \"Style\", \"Age\", \"Contact\" FROM \"Booking\""));
            while (rows.next()) {
                const int i = numberIn(rows.value(0).toString(), kTag + u'-');
                QVERIFY2(i >= 0, qPrintable(rows.value(0).toString()));
                QVERIFY2(!bookings.contains(i), "a booking stored twice");
                bookings.insert(i);
                const data::Booking want = expectedBooking(kTag, i);
                QCOMPARE(rows.value(1).toString(), want.style);
                QCOMPARE(rows.value(2).toInt(), int(*want.age));
                QCOMPARE(rows.value(3).toString(), want.contact);
            }
        }
        QSet<int> payments;
        {
            QSqlQuery rows = db.run(QStringLiteral("SELECT \"Name\", \"Amount\", \"Card_no\" FROM \"Payment\""));
            while (rows.next()) {
                const int i = numberIn(rows.value(0).toString(), QStringLiteral("card ") + kTag + u'-');
                QVERIFY2(i >= 0, qPrintable(rows.value(0).toString()));
                QVERIFY2(!payments.contains(i), "a payment stored twice");
                payments.insert(i);
                const PaymentRow want = expectedPayment(kTag, i);
                QCOMPARE(rows.value(1).toString(), want.amount);
                QCOMPARE(rows.value(2).toString(), data::maskCardNumber(want.cardNumber));
            }
        }

        // Everything reported is there; beyond that at most the one row the
        // desk was storing when it was killed.
        QVERIFY2(bookings.contains(reported.bookings), "a reported booking is missing");
        QVERIFY2(payments.contains(reported.payments), "a reported payment is missing");
        QVERIFY(bookings.size() - reported.bookings.size() <= kill + 1);
        QVERIFY(payments.size() - reported.payments.size() <= kill + 1);

        for (int i : bookings)
            next = std::max(next, i + 1);
    }
    // The kills must have hit a desk at work, not only ones starting up.
    QVERIFY2(!reported.bookings.isEmpty() && !reported.payments.isEmpty(), "no row was ever stored");
    qInfo("%lld bookings and %lld payments reported across %d kills", qlonglong(reported.bookings.size()),
          qlonglong(reported.payments.size()), kKills);
}

QTEST_GUILESS_MAIN(CrashTest)
#include "test_crash.moc"
