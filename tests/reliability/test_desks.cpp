// Two desks at once: two processes store 500 bookings each into one salon
// database at the same moment. Neither may see an error and all 1,000 rows
// must be there, each once. Runs against a fresh SQLite file (so the two also
// race to create it) and, when BELMARRO_TEST_PG_URL names a server, against
// PostgreSQL.

#include "data/settings.h"
#include "tests/reliability/rows.h"
#include "tests/support/raw_db.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>

using namespace salon;
using namespace salon::reliability;
using salon::test::RawDb;

namespace {

constexpr int kPerDesk = 500;

} // namespace

class DesksTest : public QObject {
    Q_OBJECT

private slots:
    void twoDesksStoreEveryBooking_data();
    void twoDesksStoreEveryBooking();

private:
    void storeAndCheck(const QString& where);
    QTemporaryDir m_dir;
};

void DesksTest::twoDesksStoreEveryBooking_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("sqlite") << m_dir.filePath(QStringLiteral("Vudado.db"));
    QTest::newRow("postgres") << qEnvironmentVariable("BELMARRO_TEST_PG_URL");
}

void DesksTest::twoDesksStoreEveryBooking()
{
    QFETCH(QString, where);
    if (where.isEmpty())
        QSKIP("BELMARRO_TEST_PG_URL names no PostgreSQL server (tools/start-postgres.sh starts one)");
    // The raw connection throws when the database refuses a query.
    try {
        storeAndCheck(where);
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
}

void DesksTest::storeAndCheck(const QString& where)
{
    const data::Location location = data::parseLocation(where);
    // Names of this run only: a shared server may hold other tests' rows.
    const QString run = QStringLiteral("desks%1").arg(QRandomGenerator::global()->generate());
    const std::array<QString, 2> tags{run + QStringLiteral("a"), run + QStringLiteral("b")};

    std::array<std::unique_ptr<QProcess>, 2> desks;
    for (size_t d = 0; d < desks.size(); ++d) {
        desks[d] = std::make_unique<QProcess>();
        desks[d]->start(QStringLiteral(RELIABILITY_DESK),
                        {QStringLiteral("desk"), where, tags[d], QString::number(kPerDesk)});
        QVERIFY2(desks[d]->waitForReadyRead(30000), "a desk did not start");
        QCOMPARE(desks[d]->readLine().trimmed(), QByteArray("ready 0"));
    }
    // Both go at the same moment.
    for (auto& desk : desks)
        desk->write("go\n");
    for (auto& desk : desks) {
        QVERIFY(desk->waitForFinished(240000));
        const QByteArray errors = desk->readAllStandardError();
        QVERIFY2(desk->exitStatus() == QProcess::NormalExit && desk->exitCode() == 0, errors.constData());
        QVERIFY2(!errors.contains("error"), errors.constData());
        QCOMPARE(desk->readAllStandardOutput().trimmed(), QByteArray("done 500"));
    }

    RawDb db(location);
    for (const QString& tag : tags) {
        QSqlQuery rows = db.run(QStringLiteral("SELECT \"Name\", \"Style\", \"Age\", \"Contact\" FROM \"Booking\" "
                                               "WHERE \"Name\" LIKE ? ORDER BY \"id\""),
                                {tag + QStringLiteral("-%")});
        QList<bool> seen(kPerDesk, false);
        int count = 0;
        while (rows.next()) {
            ++count;
            const int i = rows.value(0).toString().mid(tag.size() + 1).toInt();
            QVERIFY(i >= 0 && i < kPerDesk);
            QVERIFY2(!seen[i], "a booking stored twice");
            seen[i] = true;
            const data::Booking want = expectedBooking(tag, i);
            QCOMPARE(rows.value(0).toString(), want.name);
            QCOMPARE(rows.value(1).toString(), want.style);
            QCOMPARE(rows.value(2).toInt(), int(*want.age));
            QCOMPARE(rows.value(3).toString(), want.contact);
        }
        QCOMPARE(count, kPerDesk);
    }
    QCOMPARE(
        db.value(QStringLiteral("SELECT COUNT(*) FROM \"Booking\" WHERE \"Name\" LIKE ?"), {run + QStringLiteral("%")})
            .toInt(),
        2 * kPerDesk);
    if (location.kind == data::Location::Kind::Sqlite)
        QCOMPARE(db.value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    else
        db.run(QStringLiteral("DELETE FROM \"Booking\" WHERE \"Name\" LIKE ?"), {run + QStringLiteral("%")});
}

QTEST_GUILESS_MAIN(DesksTest)
#include "test_desks.moc"
