// Money as the desk takes it, from the data layer: a day of cash, card, tips
// and refunds added up to the smallest unit, refunds that never exceed their
// payment (also from two desks at once), stored rows that nothing changes or
// deletes, the day close with its Z number and a payment after it landing on
// the next day, the reopening, and the schema step from every earlier version.
// Runs on SQLite and, when BELMARRO_TEST_PG_URL names a server, on PostgreSQL
// in databases of its own.

#include "data/clock.h"
#include "data/connection.h"
#include "data/salon_db.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/takings.h"
#include "data/till.h"
#include "tests/support/each_engine.h"
#include "tests/support/fresh_db.h"
#include "tests/support/raw_db.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>

using namespace salon::data;
using salon::test::buildVersion;
using salon::test::RawDb;

namespace {

// The schema version that brought exact money.
constexpr int kExactMoneySince = 7;

const QDate kDay(2030, 6, 15);
constexpr qint64 kDesk = 7;
constexpr qint64 kOwner = 9;

QDateTime at(const QDate& day, int hour, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute));
}

// The data layer's clock, standing where a test puts it.
class Clock {
public:
    explicit Clock(const QDateTime& start) { set(start); }
    ~Clock() { clock::setForTests({}); }
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    void set(const QDateTime& now)
    {
        m_msecs = now.toMSecsSinceEpoch();
        clock::setForTests([this] { return QDateTime::fromMSecsSinceEpoch(m_msecs.load()); });
    }

private:
    std::atomic<qint64> m_msecs{0};
};

// One payment of a test day, and what of it is refunded (0: nothing).
struct Line {
    PaymentMethod method = PaymentMethod::Card;
    qint64 amount = 0;
    qint64 tip = 0;
    std::optional<qint64> received; // cash only
    qint64 refund = 0;
    std::optional<PaymentMethod> refundBy;
};
using Day = QList<Line>;

NewPayment paymentOf(const Line& line)
{
    NewPayment payment;
    payment.method = line.method;
    payment.amountMinor = line.amount;
    payment.tipMinor = line.tip;
    payment.receivedMinor = line.received;
    payment.name = QStringLiteral("Sam Vale");
    if (line.method == PaymentMethod::Card)
        payment.cardNumber = QStringLiteral("4111 1111 1111 1111");
    payment.paymentFor.service = QStringLiteral("Haircut");
    payment.paymentFor.deskAccount = kDesk;
    return payment;
}

StoredPayment take(const NewPayment& payment)
{
    const Checked<StoredPayment> stored = takePayment(payment);
    if (!stored.ok())
        throw std::runtime_error("a payment was refused: " + stored.refusal.toStdString());
    return *stored.value;
}

NewRefund refundOf(qint64 paymentId, std::optional<qint64> amount, const QString& reason = QStringLiteral("x"))
{
    NewRefund refund;
    refund.paymentId = paymentId;
    refund.amountMinor = amount;
    refund.reason = reason;
    refund.deskAccount = kOwner;
    return refund;
}

CloseRequest closing(const QDate& day, qint64 floatMinor, qint64 countedMinor)
{
    CloseRequest request;
    request.day = day;
    request.floatMinor = floatMinor;
    request.countedMinor = countedMinor;
    request.deskAccount = kOwner;
    return request;
}

} // namespace

Q_DECLARE_METATYPE(Day)

class MoneyTest : public QObject {
    Q_OBJECT
public:
    explicit MoneyTest(Location::Kind kind)
        : m_kind(kind)
        , m_fresh(kind, QStringLiteral("belmarro_money"))
    {
    }

private:
    Location::Kind m_kind;
    salon::test::FreshDatabases m_fresh;
    Location m_shared;

    bool postgres() const { return m_kind == Location::Kind::Postgres; }

    QVariant value(const QString& sql, const QVariantList& values = {})
    {
        return salon::test::withRawDb(location(), [&](RawDb& db) { return db.value(sql, values); });
    }

    // Whether the database refuses the statement.
    bool refused(const QString& sql) { return salon::test::refuses(location(), sql); }

    int rows(const char* table)
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table))).toInt();
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<Day>();
        if (const QString why = m_fresh.unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    // SQLite: a new file for each test. PostgreSQL: one database for the
    // tests, its tables emptied before each (as the server's superuser, with
    // the guards' triggers off for that statement); the migration test makes
    // databases of its own.
    void init()
    {
        if (!postgres()) {
            setLocation(m_fresh.fresh(QStringLiteral("t")));
        } else {
            if (m_shared.url.isEmpty())
                m_shared = m_fresh.fresh(QStringLiteral("tests"));
            setLocation(m_shared);
            ensureSchema();
            RawDb(m_shared).run(QStringLiteral("SET LOCAL session_replication_role = replica; TRUNCATE \"users\", "
                                               "\"Booking\", \"Payment\", \"Refund\", "
                                               "\"DayClose\", \"DayReopen\" RESTART IDENTITY"));
        }
        ensureSchema();
    }

    void cleanup() { clock::setForTests({}); }

    void cleanupTestCase() { m_fresh.dropAll(); }

    // --- a day added up -----------------------------------------------------------

    void dayAddsUp_data()
    {
        QTest::addColumn<Day>("day");
        QTest::addColumn<qint64>("cashTaken");
        QTest::addColumn<qint64>("cashTips");
        QTest::addColumn<qint64>("cashRefunded");
        QTest::addColumn<qint64>("cardTaken");
        QTest::addColumn<qint64>("cardTips");
        QTest::addColumn<qint64>("cardRefunded");
        QTest::addColumn<qint64>("change"); // all the change given

        constexpr auto Cash = PaymentMethod::Cash;
        constexpr auto Card = PaymentMethod::Card;
        QTest::newRow("card and cash, tips apart, change")
            << Day{{Card, 3800, 500, {}, 0, {}}, {Cash, 2550, 45, 3000, 0, {}}} << qint64(2550) << qint64(45)
            << qint64(0) << qint64(3800) << qint64(500) << qint64(0) << qint64(405);
        QTest::newRow("refunds in part and in full, tip included")
            << Day{{Card, 3800, 0, {}, 1000, {}}, {Cash, 1999, 1, {}, 2000, {}}} << qint64(1999) << qint64(1)
            << qint64(2000) << qint64(3800) << qint64(0) << qint64(1000) << qint64(0);
        QTest::newRow("a card payment paid back in cash")
            << Day{{Card, 1234, 66, {}, 1300, Cash}} << qint64(0) << qint64(0) << qint64(1300) << qint64(1234)
            << qint64(66) << qint64(0) << qint64(0);
        QTest::newRow("single pennies beside a large card payment")
            << Day{{Cash, 1, 0, 1, 0, {}},
                   {Cash, 1, 1, 5, 0, {}},
                   {Cash, 1, 0, {}, 1, {}},
                   {Card, 999'999'999'999, 1, {}, 0, {}}}
            << qint64(3) << qint64(1) << qint64(1) << qint64(999'999'999'999) << qint64(1) << qint64(0) << qint64(3);
    }

    // The figures of a day are exact to the smallest unit, by method, tips
    // apart, refunds as negative lines by their own method; the till expects
    // the float + cash taken + cash tips − cash paid back.
    void dayAddsUp()
    {
        QFETCH(Day, day);
        QFETCH(qint64, cashTaken);
        QFETCH(qint64, cashTips);
        QFETCH(qint64, cashRefunded);
        QFETCH(qint64, cardTaken);
        QFETCH(qint64, cardTips);
        QFETCH(qint64, cardRefunded);
        QFETCH(qint64, change);
        Clock clock(at(kDay, 10));

        qint64 changeGiven = 0;
        for (const Line& line : std::as_const(day)) {
            const StoredPayment stored = take(paymentOf(line));
            QCOMPARE(stored.placement.day, kDay);
            changeGiven += stored.changeMinor;
            if (line.refund > 0) {
                NewRefund refund = refundOf(stored.id, line.refund);
                refund.method = line.refundBy;
                const Checked<StoredRefund> made = refundPayment(refund);
                QVERIFY2(made.ok(), qPrintable(made.refusal));
                QCOMPARE(made.value->amountMinor, -line.refund);
                QCOMPARE(made.value->method, line.refundBy.value_or(line.method));
            }
        }
        QCOMPARE(changeGiven, change);

        const CloseFigures figures = closeFigures(kDay);
        QCOMPARE(figures.figures.cash.takenMinor, cashTaken);
        QCOMPARE(figures.figures.cash.tipsMinor, cashTips);
        QCOMPARE(figures.figures.cash.refundedMinor, cashRefunded);
        QCOMPARE(figures.figures.card.takenMinor, cardTaken);
        QCOMPARE(figures.figures.card.tipsMinor, cardTips);
        QCOMPARE(figures.figures.card.refundedMinor, cardRefunded);
        QCOMPARE(figures.figures.netMinor(), cashTaken + cashTips + cardTaken + cardTips - cashRefunded - cardRefunded);
        QCOMPARE(expectedCash(figures.figures, 10000), 10000 + cashTaken + cashTips - cashRefunded);
        QCOMPARE(figures.figures.payments(), day.size());
        // Who: the desk account on each payment, the owner's on each refund.
        QCOMPARE(
            value(QStringLiteral("SELECT COUNT(*) FROM \"Payment\" WHERE \"desk_account_id\" = ?"), {kDesk}).toInt(),
            day.size());
        QCOMPARE(
            value(QStringLiteral("SELECT COUNT(*) FROM \"Refund\" WHERE \"desk_account_id\" <> ?"), {kOwner}).toInt(),
            0);
        // The stored cash rows add up: received = amount + tip + change.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM \"Payment\" WHERE \"method\" = 'cash' AND "
                                      "\"received_minor\" <> \"amount_minor\" + \"tip_minor\" + \"change_minor\""))
                     .toInt(),
                 0);
        // The seed's card road still stores a card payment as before.
        addPayment(QStringLiteral("J WHITFIELD"), QStringLiteral("200"), QStringLiteral("4111111111111111"));
        QCOMPARE(closeFigures(kDay).figures.card.takenMinor, cardTaken + 20000);
        QCOMPARE(value(QStringLiteral("SELECT \"method\" FROM \"Payment\" WHERE \"Name\" = 'J WHITFIELD'")).toString(),
                 QStringLiteral("card"));
    }

    void paymentRefusals_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<qint64>("tip");
        QTest::addColumn<qint64>("received"); // -1: none typed
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("cash below the amount due")
            << 1 << qint64(2000) << qint64(100) << qint64(2099) << QString()
            << QStringLiteral("The cash received, 20.99, is less than the amount due, 21.00.");
        QTest::newRow("negative tip") << 0 << qint64(2000) << qint64(-1) << qint64(-1) << QStringLiteral("4111")
                                      << QStringLiteral("The tip cannot be negative.");
        QTest::newRow("cash received on a card")
            << 0 << qint64(2000) << qint64(0) << qint64(2000) << QStringLiteral("4111")
            << QStringLiteral("Cash received belongs to a cash payment, not a "
                              "card payment.");
        QTest::newRow("a card number on cash") << 1 << qint64(2000) << qint64(0) << qint64(-1) << QStringLiteral("4111")
                                               << QStringLiteral("A cash payment has no card number.");
        QTest::newRow("too large") << 1 << kMaxAmountMinor + 1 << qint64(0) << qint64(-1) << QString()
                                   << QStringLiteral("The amount due is too large: at most 100000000000.00.");
    }

    void paymentRefusals()
    {
        QFETCH(int, method);
        QFETCH(qint64, amount);
        QFETCH(qint64, tip);
        QFETCH(qint64, received);
        QFETCH(QString, card);
        QFETCH(QString, refusal);
        NewPayment payment = paymentOf({method == 1 ? PaymentMethod::Cash : PaymentMethod::Card,
                                        amount,
                                        tip,
                                        received < 0 ? std::nullopt : std::optional<qint64>(received),
                                        0,
                                        {}});
        payment.cardNumber = card;
        const Checked<StoredPayment> stored = takePayment(payment);
        QVERIFY(!stored.ok());
        QCOMPARE(stored.refusal, refusal);
        QCOMPARE(rows("Payment"), 0);
    }

    // --- refunds ------------------------------------------------------------------

    void refundRefusals_data()
    {
        QTest::addColumn<qint64>("first");  // refunded before; 0: nothing
        QTest::addColumn<qint64>("amount"); // -1: all that is left
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("account");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("over the amount") << qint64(0) << qint64(5001) << QStringLiteral("short cut") << true
                                         << QStringLiteral("The refund of 50.01 is more than is left of payment 1: "
                                                           "50.00.");
        QTest::newRow("over what is left") << qint64(3000) << qint64(2001) << QStringLiteral("x") << true
                                           << QStringLiteral("The refund of 20.01 is more than is left of payment "
                                                             "1: 20.00.");
        QTest::newRow("all refunded already") << qint64(5000) << qint64(-1) << QStringLiteral("x") << true
                                              << QStringLiteral("Payment 1 has been refunded in full already.");
        QTest::newRow("nothing") << qint64(0) << qint64(0) << QStringLiteral("x") << true
                                 << QStringLiteral("The refund must be more than 0.00.");
        QTest::newRow("no reason") << qint64(0) << qint64(100) << QStringLiteral("  ") << true
                                   << QStringLiteral("Give the reason for the refund.");
        QTest::newRow("no account") << qint64(0) << qint64(100) << QStringLiteral("x") << false
                                    << QStringLiteral("Cannot refund a payment: no account is signed in at this "
                                                      "desk.");
    }

    // A refund beyond what is left of its payment, or without a reason or an
    // account, is refused and stores nothing.
    void refundRefusals()
    {
        QFETCH(qint64, first);
        QFETCH(qint64, amount);
        QFETCH(QString, reason);
        QFETCH(bool, account);
        QFETCH(QString, refusal);
        Clock clock(at(kDay, 10));
        const StoredPayment paid = take(paymentOf({PaymentMethod::Card, 4500, 500, {}, 0, {}}));
        QCOMPARE(paid.id, 1);
        if (first > 0)
            QVERIFY(refundPayment(refundOf(paid.id, first)).ok());
        const int before = rows("Refund");
        NewRefund refund = refundOf(paid.id, amount < 0 ? std::nullopt : std::optional<qint64>(amount), reason);
        if (!account)
            refund.deskAccount.reset();
        const Checked<StoredRefund> made = refundPayment(refund);
        QVERIFY(!made.ok());
        QCOMPARE(made.refusal, refusal);
        QCOMPARE(rows("Refund"), before);
        QCOMPARE(refundableOf(paid.id)->leftMinor, 5000 - first);
    }

    // Two desks refunding one payment at the same moment: the database lets
    // one through and refuses the other, so the refunds never exceed it. The
    // test holds the refunds back until both have started (SQLite: the one
    // write lock; PostgreSQL: no refund may be added, but the payment and its
    // refunds may be read), then lets them go together.
    void twoRefundsAtOnce()
    {
        Clock clock(at(kDay, 10));
        const StoredPayment paid = take(paymentOf({PaymentMethod::Cash, 5000, 0, {}, 0, {}}));
        std::atomic<int> made{0};
        std::atomic<int> failed{0};
        {
            const RawDb holder(location());
            holder.run(postgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
            if (postgres())
                holder.run(QStringLiteral("LOCK TABLE \"Refund\" IN EXCLUSIVE MODE"));
            std::latch start(2);
            const auto desk = [&] {
                start.arrive_and_wait();
                try {
                    if (refundPayment(refundOf(paid.id, 3000)).ok())
                        ++made;
                } catch (const DatabaseError&) {
                    ++failed;
                }
            };
            std::jthread a(desk);
            std::jthread b(desk);
            QThread::msleep(700);
            holder.run(QStringLiteral("COMMIT"));
        }
        QCOMPARE(failed.load(), 0);
        QCOMPARE(made.load(), 1);
        QCOMPARE(value(QStringLiteral("SELECT CAST(SUM(\"amount_minor\") AS BIGINT) FROM \"Refund\"")).toLongLong(),
                 -3000);
        QCOMPARE(refundableOf(paid.id)->leftMinor, 2000);
    }

    // --- rows that stay as they were ---------------------------------------------

    void storedRowsAreKept_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("payment's amount") << QStringLiteral("UPDATE \"Payment\" SET \"amount_minor\" = 1");
        QTest::newRow("payment's time") << QStringLiteral("UPDATE \"Payment\" SET \"created_at\" = \"created_at\"");
        QTest::newRow("payment's method") << QStringLiteral("UPDATE \"Payment\" SET \"method\" = 'cash'");
        QTest::newRow("payment deleted") << QStringLiteral("DELETE FROM \"Payment\"");
        QTest::newRow("refund's amount") << QStringLiteral("UPDATE \"Refund\" SET \"amount_minor\" = -1");
        QTest::newRow("refund deleted") << QStringLiteral("DELETE FROM \"Refund\"");
        QTest::newRow("close's count") << QStringLiteral("UPDATE \"DayClose\" SET \"note\" = 'x'");
        QTest::newRow("close deleted") << QStringLiteral("DELETE FROM \"DayClose\"");
        QTest::newRow("reopening's reason") << QStringLiteral("UPDATE \"DayReopen\" SET \"reason\" = 'y'");
        QTest::newRow("reopening deleted") << QStringLiteral("DELETE FROM \"DayReopen\"");
        if (!postgres())
            return;
        QTest::newRow("payments emptied") << QStringLiteral("TRUNCATE \"Payment\" CASCADE");
        QTest::newRow("refunds emptied") << QStringLiteral("TRUNCATE \"Refund\"");
        QTest::newRow("closes emptied") << QStringLiteral("TRUNCATE \"DayClose\" CASCADE");
        QTest::newRow("reopenings emptied") << QStringLiteral("TRUNCATE \"DayReopen\"");
    }

    // Nothing changes, deletes or (on PostgreSQL) empties the stored payments,
    // refunds, closes or reopenings: the database itself refuses it, whoever
    // asks.
    void storedRowsAreKept()
    {
        QFETCH(QString, statement);
        Clock clock(at(kDay, 10));
        const StoredPayment paid = take(paymentOf({PaymentMethod::Card, 3800, 0, {}, 0, {}}));
        QVERIFY(refundPayment(refundOf(paid.id, 800)).ok());
        clock.set(at(kDay, 19));
        QVERIFY(closeDay(closing(kDay, 0, 0)).ok());
        QVERIFY(reopenDay(kDay, QStringLiteral("counted again"), kOwner).ok());
        const QVariantList before = salon::test::withRawDb(location(), [](RawDb& db) {
            return db.row(QStringLiteral("SELECT (SELECT COUNT(*) FROM \"Payment\"), (SELECT SUM(\"amount_minor\") "
                                         "FROM \"Payment\"), (SELECT SUM(\"amount_minor\") FROM \"Refund\"), "
                                         "(SELECT COUNT(*) FROM \"DayClose\"), (SELECT COUNT(*) FROM "
                                         "\"DayReopen\")"));
        });
        QVERIFY(refused(statement));
        const QVariantList after = salon::test::withRawDb(location(), [](RawDb& db) {
            return db.row(QStringLiteral("SELECT (SELECT COUNT(*) FROM \"Payment\"), (SELECT SUM(\"amount_minor\") "
                                         "FROM \"Payment\"), (SELECT SUM(\"amount_minor\") FROM \"Refund\"), "
                                         "(SELECT COUNT(*) FROM \"DayClose\"), (SELECT COUNT(*) FROM "
                                         "\"DayReopen\")"));
        });
        QCOMPARE(after, before);
    }

    // --- the day close ------------------------------------------------------------

    // The close stores the count, what was expected and the difference under
    // the next Z number; a payment after it counts on the next day, and says
    // so; the report keeps the figures the close counted.
    void closeGivesTheNextZNumber()
    {
        Clock clock(at(kDay, 10));
        take(paymentOf({PaymentMethod::Cash, 2500, 200, 3000, 0, {}}));
        take(paymentOf({PaymentMethod::Card, 3800, 0, {}, 0, {}}));
        clock.set(at(kDay, 19));
        CloseRequest request = closing(kDay, 10000, 12650);
        request.note = QStringLiteral("50p short");
        const Checked<DayClose> closed = closeDay(request);
        QVERIFY2(closed.ok(), qPrintable(closed.refusal));
        QCOMPARE(closed.value->zNumber, 1);
        QCOMPARE(closed.value->expectedCashMinor, 12700);
        QCOMPARE(closed.value->differenceMinor, -50);
        QCOMPARE(closed.value->keptInTillMinor, 10000);
        QCOMPARE(closed.value->closedBy, kOwner);

        // Closed once only.
        const Checked<DayClose> again = closeDay(closing(kDay, 10000, 12650));
        QVERIFY(!again.ok());
        QVERIFY2(again.refusal.contains(QStringLiteral("Z 1")), qPrintable(again.refusal));

        // A payment and a refund after the close land on the next day.
        clock.set(at(kDay, 19, 30));
        const StoredPayment late = take(paymentOf({PaymentMethod::Cash, 1000, 0, {}, 0, {}}));
        QCOMPARE(late.placement.day, kDay.addDays(1));
        QCOMPARE(late.placement.closedDay, std::optional<QDate>(kDay));
        const Checked<StoredRefund> lateRefund = refundPayment(refundOf(1, 500));
        QVERIFY(lateRefund.ok());
        QCOMPARE(lateRefund.value->placement.day, kDay.addDays(1));
        QCOMPARE(closeFigures(kDay).figures.cash.takenMinor, 2500);
        const CloseFigures next = closeFigures(kDay.addDays(1));
        QCOMPARE(next.figures.cash.takenMinor, 1000);
        QCOMPARE(next.figures.cash.refundedMinor, 500);
        QCOMPARE(next.floatMinor, 10000); // the cash the close left in the till
        QCOMPARE(next.floatFrom, FloatSource::LastClose);

        // A day not begun cannot be closed; the next one gets Z 2.
        QVERIFY(!closeDay(closing(kDay.addDays(1), 10000, 10500)).ok());
        clock.set(at(kDay.addDays(1), 18));
        const Checked<DayClose> second = closeDay(closing(kDay.addDays(1), 10000, 10500));
        QVERIFY(second.ok());
        QCOMPARE(second.value->zNumber, 2);
        QCOMPARE(second.value->differenceMinor, 0);

        const std::optional<ZReport> report = zReport(1);
        QVERIFY(report);
        QVERIFY(report->close.final());
        QCOMPARE(report->close.note, QStringLiteral("50p short"));
        QCOMPARE(report->figures.cash.takenMinor, 2500);
        QCOMPARE(report->figures.cash.tipsMinor, 200);
        QCOMPARE(report->figures.card.takenMinor, 3800);
        QVERIFY(!zReport(3));
    }

    // Reopening needs a reason, voids the report as final, lets the day take
    // payments again, and closing it again gives the next number.
    void reopenVoidsTheReport()
    {
        Clock clock(at(kDay, 10));
        take(paymentOf({PaymentMethod::Cash, 2500, 0, {}, 0, {}}));
        clock.set(at(kDay, 17));
        QVERIFY(closeDay(closing(kDay, 0, 2500)).ok());
        QCOMPARE(reopenDay(kDay, QStringLiteral(" "), kOwner).refusal,
                 QStringLiteral("Give the reason for reopening the day."));
        QVERIFY(!reopenDay(kDay.addDays(-1), QStringLiteral("why"), kOwner).ok());
        QVERIFY(reopenDay(kDay, QStringLiteral("a late customer"), kOwner).ok());
        QVERIFY(!reopenDay(kDay, QStringLiteral("again"), kOwner).ok());
        const std::optional<ZReport> voided = zReport(1);
        QVERIFY(voided && !voided->close.final());
        QCOMPARE(voided->close.reopened->reason, QStringLiteral("a late customer"));
        QCOMPARE(voided->close.reopened->deskAccount, kOwner);

        clock.set(at(kDay, 18));
        QCOMPARE(take(paymentOf({PaymentMethod::Cash, 1500, 0, {}, 0, {}})).placement.day, kDay);
        const Checked<DayClose> closed = closeDay(closing(kDay, 0, 4000));
        QVERIFY(closed.ok());
        QCOMPARE(closed.value->zNumber, 2);
        QCOMPARE(closed.value->differenceMinor, 0);
        QCOMPARE(zReport(1)->figures.cash.takenMinor, 2500); // what the first close counted
        QCOMPARE(zReport(2)->figures.cash.takenMinor, 4000);
    }

    // The takings list the day's refunds as lines of their own, add the day up
    // by method beside the whole-unit totals they always had, say whether the
    // day is closed and by whom, and list a payment after the close on the
    // next day.
    void takingsShowTheMoney()
    {
        RawDb(location())
            .run(QStringLiteral("INSERT INTO \"users\" (\"id\", \"username\", \"role\") VALUES (?, "
                                "'olga', 'owner')"),
                 {kOwner});
        Clock clock(at(kDay, 10));
        const StoredPayment card = take(paymentOf({PaymentMethod::Card, 3800, 500, {}, 0, {}}));
        take(paymentOf({PaymentMethod::Cash, 2500, 0, 3000, 0, {}}));
        QVERIFY(refundPayment(refundOf(card.id, 800, QStringLiteral("uneven fade"))).ok());
        clock.set(at(kDay, 19));
        QVERIFY(closeDay(closing(kDay, 0, 1750)).ok());
        clock.set(at(kDay, 19, 5));
        take(paymentOf({PaymentMethod::Cash, 1000, 0, {}, 0, {}}));

        const Takings day = takingsOf(kDay);
        QCOMPARE(day.payments, 2);
        QCOMPARE(day.takings, 38 + 25); // whole units, tips and refunds apart: as ever
        QCOMPARE(day.paymentList.at(1).method, PaymentMethod::Cash);
        QCOMPARE(day.paymentList.at(1).changeMinor, std::optional<qint64>(500));
        QCOMPARE(day.money.card.tipsMinor, 500);
        QCOMPARE(day.money.netMinor(), 3800 + 500 + 2500 - 800);
        QCOMPARE(day.refundList.size(), 1);
        QCOMPARE(day.refundList.at(0).amountMinor, -800);
        QCOMPARE(day.refundList.at(0).paymentId, card.id);
        QCOMPARE(day.refundList.at(0).reason, QStringLiteral("uneven fade"));
        QCOMPARE(day.refundList.at(0).refundedBy, std::optional<QString>(QStringLiteral("olga")));
        QVERIFY(day.closed);
        QCOMPARE(day.closed->zNumber, 1);
        QCOMPARE(day.closed->closedByName, QStringLiteral("olga"));

        const Takings next = takingsOf(kDay.addDays(1));
        QCOMPARE(next.payments, 1);
        QVERIFY(next.paymentList.at(0).afterClose);
        QCOMPARE(next.money.cash.takenMinor, 1000);
        QVERIFY(!next.closed);
    }

    // What the refund screen shows of a payment, and the payment a booking
    // has: the booking's customer over the name on the card, the tip apart,
    // what is left after a refund; nothing for an unpaid booking or a missing
    // payment.
    void paymentOfABooking()
    {
        Clock clock(at(kDay, 10, 30));
        const qint64 paidBooking =
            addBooking(QStringLiteral("James Whitfield"), QStringLiteral("Haircut"), 34, QStringLiteral("0770"));
        const qint64 unpaid =
            addBooking(QStringLiteral("Oliver Brennan"), QStringLiteral("Haircut"), 19, QStringLiteral("0771"));
        take(paymentOf({PaymentMethod::Card, 1000, 0, {}, 0, {}})); // another customer's, no booking
        NewPayment cash = paymentOf({PaymentMethod::Cash, 10000, 500, 12000, 0, {}});
        cash.name.clear();
        cash.paymentFor.bookingId = paidBooking;
        const StoredPayment paid = take(cash);
        QVERIFY(refundPayment(refundOf(paid.id, 2500)).ok());

        QCOMPARE(paymentOfBooking(paidBooking), std::optional<qint64>(paid.id));
        QCOMPARE(paymentOfBooking(unpaid), std::nullopt);
        const std::optional<PaymentDetails> details = paymentDetails(paid.id);
        QVERIFY(details);
        QCOMPARE(details->id, paid.id);
        QCOMPARE(details->at, at(kDay, 10, 30));
        QCOMPARE(details->customer, QStringLiteral("James Whitfield"));
        QCOMPARE(details->service, QStringLiteral("Haircut"));
        QCOMPARE(details->method, PaymentMethod::Cash);
        QCOMPARE(details->amountMinor(), 10000);
        QCOMPARE(details->tipMinor, 500);
        QCOMPARE(details->refundable.refundedMinor, 2500);
        QCOMPARE(details->refundable.leftMinor, 8000);
        QCOMPARE(paymentDetails(1)->customer, QStringLiteral("Sam Vale"));
        QCOMPARE(paymentDetails(paid.id + 1), std::nullopt);
    }

    // --- the schema step ----------------------------------------------------------

    void migratesEveryEarlierVersion_data()
    {
        QTest::addColumn<int>("version");
        // The versions from before exact money, whose payments its step reads.
        for (int version = 0; version < kExactMoneySince; ++version)
            QTest::addRow("from version %d", version) << version;
    }

    // Every payment an earlier release stored is a card payment with no tip,
    // its whole-number amount in hundredths exactly; an amount that is not a
    // whole number stays out of the sums. The till works on it afterwards.
    void migratesEveryEarlierVersion()
    {
        QFETCH(int, version);
        setLocation(m_fresh.fresh(QStringLiteral("v%1").arg(version)));
        buildVersion(location(), version);
        {
            RawDb raw(location());
            for (const char* amount : {"380", "-80", "9999999999999999", "25.00", "1,000", "10000000000000000"})
                raw.run(QStringLiteral("INSERT INTO \"Payment\" (\"Name\", \"Amount\", \"Card_no\") VALUES "
                                       "('Sam Vale', ?, '****1111')"),
                        {QString::fromLatin1(amount)});
        }
        ensureSchema();
        QCOMPARE(value(QStringLiteral("SELECT MAX(\"version\") FROM \"schema_version\"")).toInt(), schemaVersion());
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM \"Payment\" WHERE \"method\" = 'card' AND "
                                      "\"tip_minor\" = 0 AND \"received_minor\" IS NULL AND \"change_minor\" IS NULL"))
                     .toInt(),
                 6);
        const QVariantList minors = salon::test::withRawDb(location(), [](RawDb& db) {
            return db.column(QStringLiteral("SELECT \"amount_minor\" FROM \"Payment\" ORDER BY \"id\""));
        });
        QCOMPARE(minors.size(), 6);
        QCOMPARE(minors.at(0).toLongLong(), 38000);
        QCOMPARE(minors.at(1).toLongLong(), -8000);
        QCOMPARE(minors.at(2).toLongLong(), 999'999'999'999'999'900);
        QVERIFY(minors.at(3).isNull());
        QVERIFY(minors.at(4).isNull());
        QVERIFY(minors.at(5).isNull());

        // The migrated payments refund like any other, and stay as they were.
        const Checked<StoredRefund> refund = refundPayment(refundOf(1, 8000));
        QVERIFY2(refund.ok(), qPrintable(refund.refusal));
        QCOMPARE(refund.value->leftMinor, 30000);
        QVERIFY(!refundPayment(refundOf(4, 100)).ok()); // "25.00": not a whole number
        QVERIFY(refused(QStringLiteral("UPDATE \"Payment\" SET \"Amount\" = '1'")));
        QVERIFY(refused(QStringLiteral("DELETE FROM \"Payment\"")));
    }
};

int main(int argc, char** argv)
{
    return salon::test::runOnEachEngine<MoneyTest>(argc, argv);
}

#include "test_money.moc"
