// Customers the desk knows (data/customers.h): who is who, at the desk and when
// an upgrade builds the customers from stored bookings; what the desk is
// offered as it types; the customer screen's and "Find Booking"'s data;
// forgetting a customer, down to the bytes of the database file; the upgrade
// from every earlier schema; the customer list; backups. Runs on SQLite
// and, when BELMARRO_TEST_PG_URL names a server, on PostgreSQL in databases of
// its own.

#include "backup/backup.h"
#include "data/audit.h"
#include "data/book.h"
#include "data/connection.h"
#include "data/customers.h"
#include "data/dialect.h"
#include "data/error.h"
#include "data/salon_db.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/takings.h"
#include "tests/support/each_engine.h"
#include "tests/support/raw_db.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <array>
#include <barrier>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace salon::data;
using salon::test::RawDb;

namespace {

const QVariant kNoText = QVariant(QMetaType::fromType<QString>());

// A booking as an earlier release stored it.
struct OldBooking {
    QVariant name;
    QVariant contact;
    int age = 30;
    QDateTime at;
};

// The customer each booking belongs to, numbered in the order the bookings
// first name them (0, 1, ...); -1 for none.
QList<int> groupsOf(const QVariantList& customerIds)
{
    QList<QVariant> seen;
    QList<int> groups;
    for (const QVariant& id : customerIds) {
        if (id.isNull()) {
            groups << -1;
            continue;
        }
        qsizetype at = seen.indexOf(id.toLongLong());
        if (at < 0) {
            at = seen.size();
            seen << id.toLongLong();
        }
        groups << static_cast<int>(at);
    }
    return groups;
}

// Whether `bytes` hold the UTF-8 of `text`.
bool holds(const QByteArray& bytes, const QString& text)
{
    return bytes.contains(text.toUtf8());
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

class CustomersTest : public QObject {
    Q_OBJECT
public:
    explicit CustomersTest(Location::Kind kind)
        : m_kind(kind)
    {
    }

private:
    Location::Kind m_kind;
    QTemporaryDir m_dir;
    int m_files = 0;
    QString m_serverUrl;
    QStringList m_databases;

    bool postgres() const { return m_kind == Location::Kind::Postgres; }
    const Dialect& dialect() const { return Dialect::of(m_kind); }

    // The URL of database `name` on the test's server; `fresh` makes the data
    // layer look at it as at a database it has not seen in this process.
    QString databaseUrl(const QString& name, int fresh = 0) const
    {
        QUrl url(m_serverUrl);
        url.setPath(u'/' + name);
        if (fresh > 0)
            url.setQuery(QStringLiteral("application_name=customers%1").arg(fresh));
        return url.toString();
    }

    // SQLite: a new file. PostgreSQL: one of the test's two databases (making
    // a database for every test takes most of a test's time), emptied: the
    // current tables without rows for `Current`, no tables at all for
    // `Empty` (the earlier releases' tables come next).
    enum class Start { Current, Empty };
    Location freshLocation(const QString& purpose, Start start)
    {
        if (!postgres())
            return parseLocation(m_dir.filePath(QStringLiteral("%1-%2.db").arg(purpose).arg(++m_files)));
        const QString name = QStringLiteral("belmarro_customers_%1").arg(start == Start::Current ? "now" : "old");
        if (!m_databases.contains(name)) {
            RawDb server(parseLocation(m_serverUrl));
            server.run(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
            server.run(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
            m_databases << name;
            if (start == Start::Current)
                return parseLocation(databaseUrl(name));
        }
        if (start == Start::Current) {
            RawDb(parseLocation(databaseUrl(name)))
                .run(QStringLiteral("SET LOCAL session_replication_role = replica; TRUNCATE \"users\", \"Booking\", "
                                    "\"Payment\", \"customers\", \"imports\", "
                                    "\"DayClose\", \"DayReopen\" "
                                    "RESTART IDENTITY CASCADE"));
            return parseLocation(databaseUrl(name));
        }
        const Location location = parseLocation(databaseUrl(name, ++m_files));
        const RawDb raw(location);
        raw.run(QStringLiteral("DROP SCHEMA public CASCADE"));
        raw.run(QStringLiteral("CREATE SCHEMA public"));
        return location;
    }

    // A database as the release of schema `version` left it (0: the first
    // release's tables with no version recorded), made by that release's
    // steps, holding `bookings`; the next use of it upgrades it.
    Location earlierDatabase(int version, const QList<OldBooking>& bookings)
    {
        const Location old = freshLocation(QStringLiteral("v%1").arg(version), Start::Empty);
        salon::test::buildVersion(old, version);
        const RawDb raw(old);
        for (const OldBooking& booking : bookings) {
            QVariantList values{booking.name, QStringLiteral("Haircut"), booking.age, booking.contact,
                                booking.at.isValid() ? dialect().timestamp(booking.at.toUTC()) : kNoText};
            QString columns = QStringLiteral("\"Name\", \"Style\", \"Age\", \"Contact\", \"created_at\"");
            if (version >= 4) {
                columns += QStringLiteral(", \"name_key\"");
                values << (booking.name.isNull() ? kNoText : QVariant(customerNameKey(booking.name.toString())));
            }
            QStringList marks;
            for (qsizetype i = 0; i < values.size(); ++i)
                marks << QStringLiteral("?");
            raw.run(QStringLiteral("INSERT INTO \"Booking\" (%1) VALUES (%2)").arg(columns, marks.join(u',')), values);
        }
        return old;
    }

    // A booking through the book, tomorrow at `hour`, for the customer the
    // desk chose (none: by its name and contact).
    qint64 bookFor(const QString& name, const QString& contact, std::optional<qint64> chosen, int hour = 11)
    {
        Appointment appointment{name,    QStringLiteral("Haircut"),       30,
                                contact, QDate::currentDate().addDays(1), hour * 60};
        appointment.customerId = chosen;
        const BookOutcome outcome = book(appointment, std::nullopt);
        if (!outcome.ok())
            qFatal("booking refused: %s", qPrintable(outcome.message));
        return outcome.id;
    }

    // Gives a stored booking a day, a start and a status, as the book does.
    void placed(qint64 bookingId, const QDate& day, int startMinutes, const char* status)
    {
        column(QStringLiteral("UPDATE \"Booking\" SET \"day\" = ?, \"start_min\" = ?, \"end_min\" = ?, \"status\" = ? "
                              "WHERE \"id\" = ?"),
               {day.toString(Qt::ISODate), startMinutes, startMinutes + 30, QString::fromLatin1(status), bookingId});
    }

    QVariantList column(const QString& sql, const QVariantList& values = {})
    {
        return salon::test::withRawDb(location(), [&](RawDb& db) { return db.column(sql, values); });
    }

    // Whether the database refuses the statement.
    bool refused(const QString& sql) { return salon::test::refuses(location(), sql); }

    QVariantList customerIds()
    {
        return column(QStringLiteral("SELECT \"customer_id\" FROM \"Booking\" ORDER BY \"id\""));
    }

    qint64 count(const char* table)
    {
        return column(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table))).value(0).toLongLong();
    }

    // Moves a stored booking to `at`.
    void storedAt(qint64 bookingId, const QDateTime& at)
    {
        column(QStringLiteral("UPDATE \"Booking\" SET \"created_at\" = ? WHERE \"id\" = ?"),
               {dialect().timestamp(at.toUTC()), bookingId});
    }

private slots:
    void initTestCase()
    {
        if (postgres()) {
            m_serverUrl = qEnvironmentVariable("BELMARRO_TEST_PG_URL");
            if (m_serverUrl.isEmpty())
                QSKIP("BELMARRO_TEST_PG_URL is not set; run under tools/with-postgres.sh for PostgreSQL");
        }
        QVERIFY(m_dir.isValid());
    }

    void init()
    {
        setLocation(freshLocation(QStringLiteral("t"), Start::Current));
        ensureSchema();
    }

    void cleanupTestCase()
    {
        if (!postgres() || m_serverUrl.isEmpty())
            return;
        RawDb server(parseLocation(m_serverUrl));
        for (const QString& name : std::as_const(m_databases))
            server.run(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    }

    // Who is who: bookings stored in order, the customer each one belongs to
    // (numbered as first met, -1 none), and the customers a typed beginning of
    // a name offers, in order.
    void matching_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("contacts");
        QTest::addColumn<QList<int>>("customers");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("offered");

        QTest::newRow("same name in any case, same number written otherwise")
            << QStringList{"Sam Lee", "sam lee"} << QStringList{"07700 900123", "07700-900-123"} << QList<int>{0, 0}
            << "SAM" << QList<int>{0};
        QTest::newRow("same name, another number: another customer, both offered")
            << QStringList{"Sam Lee", "sam lee", "Sam Lee"}
            << QStringList{"07700 900123", "07700-900-123", "07700 111222"} << QList<int>{0, 0, 1} << "Sam"
            << QList<int>{0, 1};
        QTest::newRow("the home country's international form")
            << QStringList{"Sam Lee", "Sam Lee", "Sam Lee", "Sam Lee"}
            << QStringList{"+44 7700 900123", "+44 (0)7700 900123", "0044 7700 900123", "(07700) 900.123"}
            << QList<int>{0, 0, 0, 0} << "sam lee" << QList<int>{0};
        QTest::newRow("a number without its 0 is not guessed at")
            << QStringList{"Sam Lee", "Sam Lee"} << QStringList{"07700 900123", "7700 900123"} << QList<int>{0, 1}
            << "s" << QList<int>{0, 1};
        QTest::newRow("another country's code") << QStringList{"Anne", "Anne", "Anne"}
                                                << QStringList{"+33 6 12 34 56 78", "0033 612345678", "06 12 34 56 78"}
                                                << QList<int>{0, 0, 1} << "anne" << QList<int>{0, 1};
        QTest::newRow("no contact joins the namesake who has none")
            << QStringList{"Sam Lee", "SAM LEE", "Sam Lee", "sam lee"} << QStringList{"", "   ", "07700 900123", ""}
            << QList<int>{0, 0, 1, 0} << "Sam" << QList<int>{0, 1};
        QTest::newRow("same number, another name")
            << QStringList{"Sam Lee", "Tom Lee"} << QStringList{"07700 900123", "07700 900123"} << QList<int>{0, 1}
            << "Tom" << QList<int>{1};
        QTest::newRow("accents count, letter case does not")
            << QStringList{"Émile", "ÉMILE", "Emile"} << QStringList{"1", "1", "1"} << QList<int>{0, 0, 1} << "émi"
            << QList<int>{0};
        QTest::newRow("full case folding")
            << QStringList{"Straße", "STRASSE"} << QStringList{"", ""} << QList<int>{0, 0} << "stras" << QList<int>{0};
        QTest::newRow("spaces in a name count") << QStringList{"Sam Lee", "Sam  Lee"} << QStringList{"", ""}
                                                << QList<int>{0, 1} << "Sam " << QList<int>{1, 0}; // "  " < " l"
        QTest::newRow("an e-mail address, letter case aside")
            << QStringList{"Ann", "Ann", "Ann"}
            << QStringList{"ann@example.com", " ANN@Example.com ", "ann@example.org"} << QList<int>{0, 0, 1} << "ann"
            << QList<int>{0, 1};
        QTest::newRow("a number with words is text")
            << QStringList{"Ann", "Ann"} << QStringList{"07700 900123 (work)", "07700 900123"} << QList<int>{0, 1}
            << "Ann" << QList<int>{0, 1}; // namesakes: oldest record first
        QTest::newRow("no name, no customer") << QStringList{"", "Sam"} << QStringList{"07700 900123", "07700 900123"}
                                              << QList<int>{-1, 0} << "" << QList<int>{};
        QTest::newRow("% and _ are plain characters")
            << QStringList{"50%_off", "50x_off", "50%aoff"} << QStringList{"", "", ""} << QList<int>{0, 1, 2} << "50%_"
            << QList<int>{0};
    }

    // The desk's bookings and the upgrade of an earlier database follow the
    // same rules.
    void matching()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, contacts);
        QFETCH(QList<int>, customers);
        QFETCH(QString, typed);
        QFETCH(QList<int>, offered);

        // Order the offered customers by their number, as met.
        const auto offeredGroups = [&](const QVariantList& ids) {
            QList<qint64> byGroup;
            for (qsizetype i = 0; i < ids.size(); ++i) {
                if (customers.at(i) >= 0 && customers.at(i) >= byGroup.size())
                    byGroup << ids.at(i).toLongLong();
            }
            QList<int> groups;
            for (const CustomerMatch& match : suggestCustomers(SuggestBy::Name, typed))
                groups << static_cast<int>(byGroup.indexOf(match.id));
            return groups;
        };

        // At the desk.
        for (qsizetype i = 0; i < names.size(); ++i)
            addBooking(names.at(i), QStringLiteral("Haircut"), 30, contacts.at(i));
        QCOMPARE(groupsOf(customerIds()), customers);
        QCOMPARE(offeredGroups(customerIds()), offered);

        // Upgrading the previous release's database with the same bookings.
        QList<OldBooking> old;
        for (qsizetype i = 0; i < names.size(); ++i)
            old << OldBooking{names.at(i), contacts.at(i), 30, QDateTime::currentDateTime()};
        setLocation(earlierDatabase(7, old));
        ensureSchema();
        QCOMPARE(groupsOf(customerIds()), customers);
        QCOMPARE(offeredGroups(customerIds()), offered);
    }

    // A customer chosen from the suggestions takes the booking; a forgotten
    // or missing one does not, and the name and contact decide.
    void chosenCustomer()
    {
        const qint64 first =
            addBooking(QStringLiteral("Sam Lee"), QStringLiteral("Haircut"), 30, QStringLiteral("07700 900123"));
        const qint64 sam = *customerOfBooking(first);
        const qint64 other = *customerOfBooking(
            addBooking(QStringLiteral("Sam Lee"), QStringLiteral("Haircut"), 30, QStringLiteral("07700 111222")));
        QVERIFY(other != sam);

        // Chosen, then stored with the chosen customer's fields as filled.
        QCOMPARE(customerOfBooking(bookFor(QStringLiteral("Sam Lee"), QStringLiteral("07700 111222"), sam, 10)), sam);
        // A chosen customer who no longer exists: the name and contact decide.
        QCOMPARE(customerOfBooking(bookFor(QStringLiteral("Sam Lee"), QStringLiteral("07700 111222"), 999999, 11)),
                 other);
        // Forgotten in the meantime: a new customer, not the erased record.
        QVERIFY(forgetCustomer(sam, std::nullopt).forgotten);
        const auto again =
            customerOfBooking(bookFor(QStringLiteral("Sam Lee"), QStringLiteral("07700 900123"), sam, 12));
        QVERIFY(again && *again != sam && *again != other);
        // Nor does a booking typed as the erased name join the erased record.
        const auto named =
            customerOfBooking(addBooking(erasedCustomerName(sam), QStringLiteral("Haircut"), 30, QString()));
        QVERIFY(named && *named != sam);
        QCOMPARE(count("customers"), qint64(4));
    }

    // Two desks store the first booking of the same new customer at the same
    // moment, round after round, each on its own connection: one customer
    // each time, and neither desk sees a failure.
    void sameNewCustomerFromTwoDesksAtOnce()
    {
        constexpr int kRounds = 12;
        std::barrier round(2);
        std::array<QList<qint64>, 2> bookings;
        std::array<QString, 2> failure;
        std::vector<std::thread> desks;
        for (int desk = 0; desk < 2; ++desk) {
            desks.emplace_back([&, desk] {
                for (int i = 0; i < kRounds; ++i) {
                    round.arrive_and_wait();
                    try {
                        bookings[desk] << addBooking(
                            QStringLiteral("Walk-in %1").arg(i), QStringLiteral("Haircut"), 30,
                            desk == 0 ? QStringLiteral("07700 900%1").arg(i, 3, 10, QLatin1Char('0'))
                                      : QStringLiteral("+44 7700-900-%1").arg(i, 3, 10, QLatin1Char('0')));
                    } catch (const DatabaseError& error) {
                        failure[desk] = error.description();
                    }
                }
            });
        }
        for (auto& desk : desks)
            desk.join();
        QCOMPARE(failure[0], QString());
        QCOMPARE(failure[1], QString());
        QCOMPARE(count("customers"), qint64(kRounds));
        for (int i = 0; i < kRounds; ++i)
            QCOMPARE(customerOfBooking(bookings[0].at(i)), customerOfBooking(bookings[1].at(i)));
    }

    // Suggestions by contact: by the number's digits, whatever the marks.
    void suggestionsByContact_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("digits") << "0770" << QStringList{"Sam Lee", "Ann", "Sam Lee"};
        QTest::newRow("with marks") << "07700-9" << QStringList{"Ann", "Sam Lee"};
        QTest::newRow("international form at home") << "+44 7700 90012" << QStringList{"Sam Lee"};
        QTest::newRow("(0) written in") << "+44 (0)7700 1" << QStringList{"Sam Lee"};
        QTest::newRow("another country") << "+33 6" << QStringList{"Anne"};
        QTest::newRow("text") << "ANN@" << QStringList{"Ann"};
        QTest::newRow("no match") << "0780" << QStringList{};
        QTest::newRow("only marks") << " - " << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void suggestionsByContact()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        addBooking(QStringLiteral("Sam Lee"), QStringLiteral("Haircut"), 30, QStringLiteral("07700 900123"));
        addBooking(QStringLiteral("Sam Lee"), QStringLiteral("Haircut"), 30, QStringLiteral("07700 111222"));
        addBooking(QStringLiteral("Ann"), QStringLiteral("Haircut"), 30, QStringLiteral("07700 900000"));
        addBooking(QStringLiteral("Ann"), QStringLiteral("Haircut"), 30, QStringLiteral("ann@example.com"));
        addBooking(QStringLiteral("Anne"), QStringLiteral("Haircut"), 30, QStringLiteral("+33 6 12 34 56 78"));
        addBooking(QStringLiteral("Nobody"), QStringLiteral("Haircut"), 30, QString());
        QStringList names;
        for (const CustomerMatch& match : suggestCustomers(SuggestBy::Contact, typed))
            names << match.name;
        QCOMPARE(names, offered);
    }

    // In key order, then oldest record first; at most the limit; with what
    // the booking screen fills in and the last visit; never a forgotten one;
    // a beginning longer than the indexed part still tells names apart.
    void suggestionsOrderAndLimit()
    {
        const QDateTime later(QDate(2030, 3, 1), QTime(10, 30));
        const QList<std::pair<const char*, const char*>> customers{
            {"Samir", ""}, {"sam lee", ""}, {"Sammy", ""}, {"Sam Lee", "07700 1"}, {"Tom", ""}, {"Sam Lee", "07700 2"}};
        for (const auto& [name, contact] : customers)
            addBooking(QString::fromUtf8(name), QStringLiteral("Haircut"), 40, QString::fromUtf8(contact));
        placed(addBooking(QStringLiteral("Samir"), QStringLiteral("Shaving"), 41, QString()), later.date(), 600,
               "done");

        QStringList order;
        for (const CustomerMatch& match : suggestCustomers(SuggestBy::Name, QStringLiteral("sam"), 10))
            order << match.name + u'/' + match.contact;
        // Namesakes by age of their record: "sam lee", with no contact, came first.
        QCOMPARE(order, (QStringList{"sam lee/", "Sam Lee/07700 1", "Sam Lee/07700 2", "Samir/", "Sammy/"}));

        const QList<CustomerMatch> two = suggestCustomers(SuggestBy::Name, QStringLiteral("SAM"), 2);
        QCOMPARE(two.size(), 2);
        QCOMPARE(suggestCustomers(SuggestBy::Name, QStringLiteral("SAM")).size(), 5); // the default limit is more
        QCOMPARE(suggestCustomers(SuggestBy::Name, QStringLiteral("sam"), 0).size(), 0);

        const CustomerMatch samir = suggestCustomers(SuggestBy::Name, QStringLiteral("Samir")).value(0);
        QCOMPARE(samir.age, std::optional<qint16>(40));
        QCOMPARE(samir.lastVisit, later.date());

        QVERIFY(forgetCustomer(samir.id, std::nullopt).forgotten);
        QCOMPARE(suggestCustomers(SuggestBy::Name, QStringLiteral("samir")).size(), 0);
        QCOMPARE(suggestCustomers(SuggestBy::Name, QStringLiteral("erased")).size(), 0);

        // Two names alike in their first 70 characters: typing 71 tells them
        // apart, beyond the 64 the index holds.
        const QString stem = QString(70, u'x');
        addBooking(stem + u'a' + QString(100000, u'x'), QStringLiteral("Haircut"), 20, QString());
        addBooking(stem + u'b', QStringLiteral("Haircut"), 20, QString());
        QCOMPARE(suggestCustomers(SuggestBy::Name, stem).size(), 2);
        const QList<CustomerMatch> b = suggestCustomers(SuggestBy::Name, stem.toUpper() + u'B');
        QCOMPARE(b.size(), 1);
        QCOMPARE(b.front().name, stem + u'b');
    }

    // The customer screen's data: the record, every booking the latest day
    // first with what was paid for it (amounts and tips less refunds, in
    // hundredths), the visits, no-shows, total and next booking; "Find
    // Booking"'s namesakes and next or latest booking.
    void history()
    {
        const QString sam = QStringLiteral("Sam Lee");
        const QString number = QStringLiteral("07700 900123");
        const qint64 b1 = addBooking(sam, QStringLiteral("Haircut"), 30, number);
        const qint64 b2 = addBooking(QStringLiteral("SAM LEE"), QStringLiteral("Hair Spa"), 31, number);
        const qint64 noShow = addBooking(sam, QStringLiteral("Shaving"), 31, QStringLiteral("07700-900-123"));
        const qint64 cancelled = addBooking(sam, QStringLiteral("Shaving"), 31, number);
        const qint64 id = *customerOfBooking(b1);
        placed(b1, QDate(2026, 1, 5), 600, "done");
        placed(b2, QDate(2026, 2, 10), 600, "done");
        placed(noShow, QDate(2026, 3, 1), 600, "no-show");
        placed(cancelled, QDate(2026, 3, 5), 600, "cancelled");
        // One stored before the book kept days, as imported ones are.
        column(QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"Style\", \"Contact\", \"created_at\", "
                              "\"customer_id\") VALUES (?, 'Haircut', ?, NULL, ?)"),
               {sam, number, id});
        const qint64 imported = column(QStringLiteral("SELECT MAX(\"id\") FROM \"Booking\"")).value(0).toLongLong();
        const qint64 upcoming = bookFor(sam, number, std::nullopt);
        QCOMPARE(customerOfBooking(upcoming), id);

        addPayment(QStringLiteral("S LEE"), QStringLiteral("100"), QStringLiteral("4111111111111111"), {b1});
        QVERIFY(takePayment({PaymentMethod::Cash, 10000, 500, sam, QString(), 20000, {b1, QStringLiteral("Haircut")}})
                    .ok());
        addPayment(QStringLiteral("S LEE"), QStringLiteral("200"), QStringLiteral("4111111111111111"), {b2});
        addPayment(QStringLiteral("S LEE"), QStringLiteral("12.50"), QStringLiteral("4111111111111111"), {b2});
        const qint64 paid200 =
            column(QStringLiteral("SELECT \"id\" FROM \"Payment\" WHERE \"Amount\" = '200'")).value(0).toLongLong();
        QVERIFY(refundPayment({paid200, 3000, std::nullopt, QStringLiteral("nicked"), 1}).ok());
        // Another Sam Lee, with his own booking and payment.
        const qint64 otherBooking =
            addBooking(sam, QStringLiteral("Combo(Haircut+spa+shave)"), 50, QStringLiteral("07700 111222"));
        addPayment(sam, QStringLiteral("380"), QStringLiteral("4111111111111111"), {otherBooking});

        const auto history = customerHistory(id);
        QVERIFY(history);
        QCOMPARE(history->customer.name, sam);
        QCOMPARE(history->customer.contact, number);
        QCOMPARE(history->customer.age, std::optional<qint16>(30));
        QVERIFY(history->customer.created);
        QVERIFY(!history->customer.erased);
        QList<qint64> order;
        QList<qint64> paid;
        QList<int> payments;
        for (const Visit& visit : history->visits) {
            order << visit.booking.id;
            paid << visit.paidMinor;
            payments << visit.payments;
        }
        QCOMPARE(order, (QList<qint64>{upcoming, cancelled, noShow, b2, b1, imported}));
        QCOMPARE(paid, (QList<qint64>{0, 0, 0, 17000, 20500, 0}));
        QCOMPARE(payments, (QList<int>{0, 0, 0, 2, 2, 0}));
        QCOMPARE(history->visits.at(3).booking.name, QStringLiteral("SAM LEE"));
        QCOMPARE(history->visits.at(3).booking.service, QStringLiteral("Hair Spa"));
        QCOMPARE(history->visits.at(3).booking.day, QDate(2026, 2, 10));
        QCOMPARE(history->visitCount, 3); // b1, b2 and the one from before days
        QCOMPARE(history->noShows, 1);
        QCOMPARE(history->totalSpentMinor, qint64(37500));
        QVERIFY(history->next);
        QCOMPARE(history->next->id, upcoming);
        QVERIFY(!customerHistory(999999));

        QCOMPARE(nextOrLatestBooking(id)->id, upcoming);
        QVERIFY(!nextOrLatestBooking(999999));
        QCOMPARE(nextOrLatestBooking(*customerOfBooking(otherBooking))->id, otherBooking);

        const QList<CustomerMatch> namesakes = customersNamed(QStringLiteral("sam lee"));
        QCOMPARE(namesakes.size(), 2);
        QCOMPARE(namesakes.at(0).id, id);
        QCOMPARE(namesakes.at(0).contact, number);
        QCOMPARE(namesakes.at(1).contact, QStringLiteral("07700 111222"));
        QCOMPARE(namesakes.at(0).lastVisit, QDate(2026, 2, 10));
        QVERIFY(namesakes.at(1).lastVisit.isNull());
    }

    // The desk edits the record; an edit never merges two people, never
    // overwrites another desk's, and leaves the bookings as typed.
    void editing()
    {
        const qint64 booking =
            addBooking(QStringLiteral("Sam Lee"), QStringLiteral("Haircut"), 30, QStringLiteral("07700 900123"));
        const qint64 id = *customerOfBooking(booking);
        const qint64 other = *customerOfBooking(
            addBooking(QStringLiteral("Sam Lee"), QStringLiteral("Haircut"), 30, QStringLiteral("07700 111222")));
        const int revision = customer(id)->revision;

        const CustomerEdit edit{QStringLiteral("Samuel Lee"), QStringLiteral("+44 7700 900124"), 31,
                                QStringLiteral("Number 2 on the sides; no wax")};
        QCOMPARE(editCustomer(id, revision, edit), EditCustomerResult::Saved);
        QCOMPARE(editCustomer(id, revision, edit), EditCustomerResult::ChangedElsewhere);
        const Customer saved = *customer(id);
        QCOMPARE(saved.name, edit.name);
        QCOMPARE(saved.contact, edit.contact);
        QCOMPARE(saved.age, edit.age);
        QCOMPARE(saved.notes, edit.notes);
        QCOMPARE(saved.revision, revision + 1);
        QCOMPARE(column(QStringLiteral("SELECT \"Name\" FROM \"Booking\" WHERE \"id\" = ?"), {booking}),
                 QVariantList{QStringLiteral("Sam Lee")});
        // The new name and number find him; the next booking under them is his.
        QCOMPARE(suggestCustomers(SuggestBy::Contact, QStringLiteral("07700900124")).value(0).id, id);
        QCOMPARE(customerOfBooking(addBooking(QStringLiteral("samuel lee"), QStringLiteral("Haircut"), 31,
                                              QStringLiteral("07700 900 124"))),
                 id);

        QCOMPARE(editCustomer(other, customer(other)->revision,
                              {QStringLiteral("SAMUEL LEE"), QStringLiteral("07700-900-124"), {}, {}}),
                 EditCustomerResult::SameAsAnother);
        QCOMPARE(customer(other)->contact, QStringLiteral("07700 111222"));
        for (const QString& noName : {QString(), QStringLiteral("   ")})
            QCOMPARE(editCustomer(other, customer(other)->revision, {noName, QStringLiteral("1"), {}, {}}),
                     EditCustomerResult::NameMissing);
        QCOMPARE(editCustomer(999999, 0, edit), EditCustomerResult::NotFound);
        QVERIFY(forgetCustomer(other, std::nullopt).forgotten);
        QCOMPARE(editCustomer(other, customer(other)->revision, {QStringLiteral("Back"), {}, {}, {}}),
                 EditCustomerResult::Erased);
    }

    // Forgetting erases the customer everywhere, in one go, while every
    // day's takings stay as they were; on SQLite nothing of him is left in the
    // database file or its write-ahead log.
    void forgetting()
    {
        const QString zed = QStringLiteral("Zed Quinton");
        const QString number = QStringLiteral("07700 900555");
        const QString firstNote = QStringLiteral("old note about Zed");
        const QString note = QStringLiteral("skin fade, allergic to lanolin");
        // Another desk's connection stays open throughout, so the write-ahead
        // log is not removed whenever an operation closes its own connection.
        const RawDb otherDesk(location());
        otherDesk.value(QStringLiteral("SELECT COUNT(*) FROM \"Booking\""));
        // A cancelled booking of his, and an earlier note: earlier versions of
        // his rows in the file's free space, the booking's on a page that
        // nothing of his uses any more.
        addBooking(zed, QStringLiteral("Haircut"), 44, number);
        for (int i = 0; i < 100; ++i)
            addBooking(QStringLiteral("Walk-in %1").arg(i), QStringLiteral("Haircut"), 30, QString());
        QCOMPARE(deleteBookings(zed), 1);
        const qint64 b1 = addBooking(zed, QStringLiteral("Haircut"), 44, number);
        const qint64 b2 = addBooking(QStringLiteral("ZED QUINTON"), QStringLiteral("Hair Spa"), 44,
                                     QStringLiteral("+44 7700 900555"));
        const qint64 id = *customerOfBooking(b1);
        QCOMPARE(editCustomer(id, customer(id)->revision, {zed, number, 44, firstNote}), EditCustomerResult::Saved);
        QCOMPARE(editCustomer(id, customer(id)->revision, {zed, number, 44, note}), EditCustomerResult::Saved);
        addPayment(QStringLiteral("Z QUINTON"), QStringLiteral("100"), QStringLiteral("4111111111111111"),
                   {b1, QStringLiteral("Haircut")});
        addPayment(QStringLiteral("Z QUINTON"), QStringLiteral("200"), QStringLiteral("4111111111111111"),
                   {b2, QStringLiteral("Hair Spa")});
        const QString ann = QStringLiteral("Ann Other");
        const qint64 annBooking = addBooking(ann, QStringLiteral("Shaving"), 29, QStringLiteral("07700 900777"));
        addPayment(ann, QStringLiteral("80"), QStringLiteral("4111111111111111"), {annBooking});
        // Free texts stored beside the money that name him, one that names
        // someone else, and one with a word only like his.
        const qint64 hisPayment =
            column(QStringLiteral("SELECT \"id\" FROM \"Payment\" WHERE \"booking_id\" = ?"), {b1})
                .value(0)
                .toLongLong();
        const qint64 annPayment =
            column(QStringLiteral("SELECT \"id\" FROM \"Payment\" WHERE \"booking_id\" = ?"), {annBooking})
                .value(0)
                .toLongLong();
        const auto refundWith = [&](qint64 payment, const QString& reason) {
            column(QStringLiteral("INSERT INTO \"Refund\" (\"payment_id\", \"amount_minor\", \"method\", \"reason\", "
                                  "\"desk_account_id\", \"created_at\") VALUES (?, -100, 'card', ?, 7, ?)"),
                   {payment, reason, dialect().timestamp(QDateTime::currentDateTimeUtc().addYears(-1))});
        };
        refundWith(hisPayment, QStringLiteral("Quinton unhappy with fade"));
        refundWith(annPayment, QStringLiteral("Ann Other unhappy, not Quintonian"));
        const QVariant close =
            column(QStringLiteral("INSERT INTO \"DayClose\" (\"z_number\", \"day\", \"closed_by\", "
                                  "\"float_minor\", \"counted_minor\", \"expected_cash_minor\", "
                                  "\"difference_minor\", \"kept_in_till_minor\", \"note\", "
                                  "\"last_payment_id\", \"last_refund_id\") VALUES (1, '2025-01-02', 7, 0, 0, "
                                  "0, 0, 0, 'zed quinton left his scarf; call 07700 900555', 0, 0) "
                                  "RETURNING \"id\""))
                .value(0);
        column(QStringLiteral("INSERT INTO \"DayReopen\" (\"close_id\", \"reason\", \"reopened_by\") VALUES (?, "
                              "'ZED QUINTON paid twice', 7)"),
               {close});
        const Takings before = takingsOf(QDate::currentDate());
        QCOMPARE(before.takings, qint64(380));

        const ForgetResult result = forgetCustomer(id, 7);
        QVERIFY(result.forgotten);
        QCOMPARE(result.erasedName, QStringLiteral("Erased customer %1").arg(id));
        QCOMPARE(result.bookings, 2);
        QCOMPARE(result.payments, 2);
        QCOMPARE(result.scrubbed, !postgres());
        QCOMPARE(result.onServer, postgres());
        const QString e = result.erasedName;
        QCOMPARE(column(QStringLiteral("SELECT \"reason\" FROM \"Refund\" ORDER BY \"id\"")),
                 (QVariantList{e + QStringLiteral(" unhappy with fade"),
                               QStringLiteral("Ann Other unhappy, not Quintonian")}));
        QCOMPARE(column(QStringLiteral("SELECT \"note\" FROM \"DayClose\"")),
                 QVariantList{e + QStringLiteral(" left his scarf; call ") + e});
        QCOMPARE(column(QStringLiteral("SELECT \"reason\" FROM \"DayReopen\"")),
                 QVariantList{e + QStringLiteral(" paid twice")});
        QVERIFY(column(QStringLiteral("SELECT COUNT(*) FROM \"forget_texts\"")).value(0).toLongLong() == 0);
        QVERIFY(!forgetCustomer(id, 7).forgotten);

        const Customer erased = *customer(id);
        QVERIFY(erased.erased);
        QCOMPARE(erased.name, result.erasedName);
        QCOMPARE(erased.contact, QString());
        QCOMPARE(erased.notes, QString());
        QVERIFY(!erased.age);
        QCOMPARE(column(QStringLiteral("SELECT \"Name\" FROM \"Booking\" WHERE \"Name\" NOT LIKE 'Walk-in %' "
                                       "ORDER BY \"id\"")),
                 (QVariantList{result.erasedName, result.erasedName, ann}));
        QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM \"Booking\" WHERE \"Contact\" IS NULL AND \"Age\" IS NULL "
                                       "AND \"customer_id\" = ?"),
                        {id}),
                 QVariantList{2});
        QCOMPARE(
            column(QStringLiteral("SELECT \"Style\" FROM \"Booking\" WHERE \"customer_id\" = ? ORDER BY \"id\""), {id}),
            (QVariantList{QStringLiteral("Haircut"), QStringLiteral("Hair Spa")}));
        QCOMPARE(column(QStringLiteral("SELECT \"Name\" FROM \"Payment\" ORDER BY \"id\"")),
                 (QVariantList{result.erasedName, result.erasedName, ann}));
        QVERIFY(!findFirstBooking(zed));
        QVERIFY(customersNamed(zed).isEmpty());

        // The takings add up as before; only the names changed.
        const Takings after = takingsOf(QDate::currentDate());
        QCOMPARE(after.takings, before.takings);
        QCOMPARE(after.payments, before.payments);
        QCOMPARE(after.bookings, before.bookings);
        QCOMPARE(after.bookingsWithoutPayment, before.bookingsWithoutPayment);
        QCOMPARE(after.services.size(), before.services.size());
        for (qsizetype i = 0; i < before.services.size(); ++i) {
            QCOMPARE(after.services.at(i).service, before.services.at(i).service);
            QCOMPARE(after.services.at(i).payments, before.services.at(i).payments);
            QCOMPARE(after.services.at(i).amount, before.services.at(i).amount);
        }
        QCOMPARE(customerHistory(id)->totalSpentMinor, qint64(30000 - 100)); // less his refund

        // The audit trail names him by the erased name where it named him,
        // and records the forgetting with the owner's account.
        const QVariantList details =
            column(QStringLiteral("SELECT \"detail\" FROM \"audit\" WHERE \"action\" = 'bookings cancelled'"));
        QVERIFY(!details.isEmpty());
        for (const QVariant& detail : details)
            QVERIFY2(!detail.toString().contains(QStringLiteral("zed"), Qt::CaseInsensitive),
                     qPrintable(detail.toString()));
        QVERIFY(details.last().toString().contains(result.erasedName));
        const QVariantList forgotten = column(QStringLiteral("SELECT \"account_id\" FROM \"audit\" WHERE \"action\" = "
                                                             "'customer forgotten' ORDER BY \"id\" DESC"));
        QCOMPARE(forgotten.value(0).toLongLong(), qint64(7));
        // The stored payments stay guarded: no other change passes.
        for (const QString& change :
             {QStringLiteral("UPDATE \"Payment\" SET \"Amount\" = '1'"),
              QStringLiteral("UPDATE \"Payment\" SET \"Name\" = 'Someone'"),
              QStringLiteral("UPDATE \"Payment\" SET \"Name\" = 'Erased customer 9', \"Amount\" = '1'"),
              QStringLiteral("DELETE FROM \"Payment\""),
              QStringLiteral("UPDATE \"audit\" SET \"detail\" = 'nothing happened'"),
              QStringLiteral("DELETE FROM \"audit\"")})
            QVERIFY2(refused(change), qPrintable(change));

        if (postgres())
            return;
        // The file and its log, read as bytes.
        const QString path = location().sqlitePath;
        QVERIFY(QFile::exists(path + QStringLiteral("-wal")));
        const QByteArray bytes = fileBytes(path) + fileBytes(path + QStringLiteral("-wal"));
        QVERIFY(holds(bytes, ann)); // the search sees what is there
        QVERIFY(holds(bytes, QStringLiteral("07700 900777")));
        for (const QString& gone :
             {zed, customerNameKey(zed), QStringLiteral("ZED QUINTON"), QStringLiteral("Z QUINTON"), number,
              contactKey(number), QStringLiteral("+44 7700 900555"), note, firstNote, QStringLiteral("Quinton unhappy"),
              QStringLiteral("quinton left")})
            QVERIFY2(!holds(bytes, gone), qPrintable(gone));
    }

    // The guards let through exactly a forgetting: his payments' name to his
    // erased name, and his words in the free texts to his erased name, once
    // he is forgotten; nothing else, on another customer's rows or to a name
    // only like his.
    void forgetGuardsBoundary_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("allowed");
        const auto row = [](const char* name, const char* statement, bool allowed) {
            QTest::newRow(name) << QString::fromUtf8(statement) << allowed;
        };
        row("his payment to his erased name",
            R"(UPDATE "Payment" SET "Name" = 'Erased customer {q}' WHERE "id" = {pq})", true);
        row("another's payment to his erased name",
            R"(UPDATE "Payment" SET "Name" = 'Erased customer {q}' WHERE "id" = {pa})", false);
        row("a payment of no booking to his erased name",
            R"(UPDATE "Payment" SET "Name" = 'Erased customer {q}' WHERE "id" = {pn})", false);
        row("a name made like an erased one",
            R"(UPDATE "Payment" SET "Name" = 'Erased customer {q} (really: Quill Quillfeather)' WHERE "id" = {pq})",
            false);
        row("a customer not forgotten", R"(UPDATE "Payment" SET "Name" = 'Erased customer {a}' WHERE "id" = {pa})",
            false);
        row("his erased name and the amount",
            R"(UPDATE "Payment" SET "Name" = 'Erased customer {q}', "Amount" = '1' WHERE "id" = {pq})", false);
        row("his word in a refund's reason",
            R"(UPDATE "Refund" SET "reason" = 'Erased customer {q} unhappy with fade' WHERE "id" = {rq})", true);
        row("his word in a close's note",
            R"(UPDATE "DayClose" SET "note" = replace("note", 'Quillfeather', 'Erased customer {q}') WHERE "id" = {c})",
            true);
        row("his word in an audit entry",
            R"(UPDATE "audit" SET "detail" = replace("detail", 'Quillfeather', 'Erased customer {q}') WHERE "id" = {e})",
            true);
        row("a refund's reason to another text", R"(UPDATE "Refund" SET "reason" = 'no reason' WHERE "id" = {rq})",
            false);
        row("a refund's reason to his erased name alone",
            R"(UPDATE "Refund" SET "reason" = 'Erased customer {q}' WHERE "id" = {rq})", false);
        row("his erased name for a word not his",
            R"(UPDATE "Refund" SET "reason" = 'Quillfeather unhappy with Erased customer {q}' WHERE "id" = {rq})",
            false);
        row("his erased name back to his word",
            R"(UPDATE "Refund" SET "reason" = 'Quillfeather was here' WHERE "id" = {rs})", false);
        row("his word and the refund's amount",
            R"(UPDATE "Refund" SET "reason" = 'Erased customer {q} unhappy with fade', "amount_minor" = -1 WHERE "id" = {rq})",
            false);
        row("a close's note without his word",
            R"(UPDATE "DayClose" SET "note" = 'Erased customer {q}' WHERE "id" = {c})", false);
        row("another audit entry", R"(UPDATE "audit" SET "detail" = 'Erased customer {q}' WHERE "id" = {o})", false);
        row("a word not his stored for the guards", R"(INSERT INTO "forget_texts" VALUES ({a}, 'fade'))", false);
        row("a word of a customer forgotten already", R"(INSERT INTO "forget_texts" VALUES ({q}, 'Quill'))", false);
        row("a word too short", R"(INSERT INTO "forget_texts" VALUES ({a}, 'An'))", false);
        row("a stored word changed", R"(UPDATE "forget_texts" SET "text" = 'fade')", false);
        row("a word of his, before he is forgotten", R"(INSERT INTO "forget_texts" VALUES ({a}, 'walker'))", true);
    }

    void forgetGuardsBoundary()
    {
        QFETCH(QString, statement);
        QFETCH(bool, allowed);
        const QString quill = QStringLiteral("Quill Quillfeather");
        const qint64 qb = addBooking(quill, QStringLiteral("Haircut"), 30, QString());
        const qint64 ab = addBooking(QStringLiteral("Ann Walker"), QStringLiteral("Haircut"), 30, QString());
        const qint64 q = *customerOfBooking(qb);
        const qint64 a = *customerOfBooking(ab);
        addPayment(quill, QStringLiteral("100"), QStringLiteral("4111111111111111"), {qb});
        addPayment(QStringLiteral("Ann Walker"), QStringLiteral("100"), QStringLiteral("4111111111111111"), {ab});
        addPayment(quill, QStringLiteral("100"), QStringLiteral("4111111111111111"));
        const auto idOf = [&](const QString& sql, const QVariantList& values = {}) {
            return column(sql, values).value(0).toString();
        };
        const QString pq = idOf(QStringLiteral("SELECT \"id\" FROM \"Payment\" WHERE \"booking_id\" = ?"), {qb});
        const QString pa = idOf(QStringLiteral("SELECT \"id\" FROM \"Payment\" WHERE \"booking_id\" = ?"), {ab});
        const QString pn = idOf(QStringLiteral("SELECT \"id\" FROM \"Payment\" WHERE \"booking_id\" IS NULL"));
        const QString insertRefund = QStringLiteral(
            "INSERT INTO \"Refund\" (\"payment_id\", \"amount_minor\", \"method\", \"reason\", \"desk_account_id\") "
            "VALUES (?, -100, 'card', ?, 7) RETURNING \"id\"");
        const QString rq = idOf(insertRefund, {pq.toLongLong(), QStringLiteral("Quillfeather unhappy with fade")});
        const QString rs = idOf(insertRefund, {pq.toLongLong(), QStringLiteral("Erased customer %1 was here").arg(q)});
        const QString c = idOf(QStringLiteral("INSERT INTO \"DayClose\" (\"z_number\", \"day\", \"closed_by\", "
                                              "\"float_minor\", \"counted_minor\", \"expected_cash_minor\", "
                                              "\"difference_minor\", \"kept_in_till_minor\", \"note\", "
                                              "\"last_payment_id\", \"last_refund_id\") VALUES (1, '2025-01-02', 7, 0, "
                                              "0, 0, 0, 0, 'Quillfeather left his scarf', 0, 0) RETURNING \"id\""));
        audit::record(audit::Event::BookingsCancelled, std::nullopt,
                      QStringLiteral("1 booking(s) under \"%1\"").arg(quill));
        const QString e = idOf(QStringLiteral("SELECT MAX(\"id\") FROM \"audit\""));
        audit::record(audit::Event::Backup, std::nullopt, QStringLiteral("the salon's backup"));
        const QString o = idOf(QStringLiteral("SELECT MAX(\"id\") FROM \"audit\""));
        // Forgotten as forgetting leaves him midway: his word stored for the
        // guards while he was not yet, then his record erased.
        column(QStringLiteral("INSERT INTO \"forget_texts\" (\"customer_id\", \"text\") VALUES (?, 'Quillfeather')"),
               {q});
        column(
            QStringLiteral("UPDATE \"customers\" SET \"name\" = ?, \"erased_at\" = CURRENT_TIMESTAMP WHERE \"id\" = ?"),
            {erasedCustomerName(q), q});

        for (const auto& [token, id] : {std::pair{"{pq}", pq},
                                        {"{pa}", pa},
                                        {"{pn}", pn},
                                        {"{rq}", rq},
                                        {"{rs}", rs},
                                        {"{c}", c},
                                        {"{e}", e},
                                        {"{o}", o},
                                        {"{q}", QString::number(q)},
                                        {"{a}", QString::number(a)}})
            statement.replace(QLatin1String(token), id);
        const int changed = salon::test::withRawDb(location(), [&](RawDb& db) {
            try {
                return db.run(statement).numRowsAffected();
            } catch (const std::runtime_error&) {
                return -1;
            }
        });
        QCOMPARE(changed, allowed ? 1 : -1);
    }

    // While another desk reads the file, forgetting cannot wipe his old texts
    // from it: it says so, keeps a mark, and the next opening of the database
    // once that desk is gone wipes them.
    void forgettingWhileAnotherDeskReads()
    {
        if (postgres())
            QSKIP("the file's bytes are SQLite's");
        const QString zed = QStringLiteral("Zed Quinton");
        const qint64 id =
            *customerOfBooking(addBooking(zed, QStringLiteral("Haircut"), 44, QStringLiteral("07700 900555")));
        for (int i = 0; i < 50; ++i)
            addBooking(QStringLiteral("Walk-in %1").arg(i), QStringLiteral("Haircut"), 30, QString());
        const QString path = location().sqlitePath;
        const auto fileHolds = [&](const QString& text) {
            return holds(fileBytes(path) + fileBytes(path + QStringLiteral("-wal")), text);
        };
        // A desk that stays connected, not reading: no closing connection
        // empties the log on its way out.
        const RawDb idle(location());
        idle.value(QStringLiteral("SELECT COUNT(*) FROM \"Booking\""));
        {
            const RawDb reader(location());
            reader.run(QStringLiteral("BEGIN"));
            reader.value(QStringLiteral("SELECT COUNT(*) FROM \"Booking\""));
            const ForgetResult result = forgetCustomer(id, std::nullopt);
            QVERIFY(result.forgotten);
            QVERIFY(!result.scrubbed);
            QVERIFY(fileHolds(zed));
            reader.run(QStringLiteral("COMMIT"));
        }
        QVERIFY(fileHolds(zed)); // nothing wipes it by itself
        forgetSchema(location());
        ensureSchema();
        QVERIFY(fileHolds(QStringLiteral("Walk-in 49")));
        QVERIFY(!fileHolds(zed));
        QVERIFY(!fileHolds(QStringLiteral("07700 900555")));
    }

    // A customer forgotten in a database an upgrade built (every booking
    // rewritten once to name its customer), where a booking of his was
    // cancelled by an SQLite that leaves deleted rows in the file's free
    // space (built without secure deletion, as SQLite is by default): no
    // trace of him either.
    void forgettingLeavesNoOlderTrace()
    {
        if (postgres())
            QSKIP("the file's bytes are SQLite's");
        const QString zed = QStringLiteral("Zed Quinton");
        QList<OldBooking> old;
        old << OldBooking{zed, QStringLiteral("07700 900555"), 30, QDateTime::currentDateTime()};
        for (int i = 0; i < 200; ++i)
            old << OldBooking{QStringLiteral("Customer %1").arg(i), QStringLiteral("0700 %1").arg(i), 30,
                              QDateTime::currentDateTime()};
        old << OldBooking{zed, QStringLiteral("07700 900555"), 30, QDateTime::currentDateTime()};
        const Location database = earlierDatabase(7, old);
        {
            const RawDb raw(database);
            raw.run(QStringLiteral("PRAGMA secure_delete=OFF"));
            raw.run(QStringLiteral("DELETE FROM \"Booking\" WHERE \"id\" = 1"));
        }
        setLocation(database);
        ensureSchema();
        const qint64 id = customersNamed(zed).value(0).id;
        QVERIFY(id > 0);
        QVERIFY(forgetCustomer(id, std::nullopt).scrubbed);
        const QString path = location().sqlitePath;
        const QByteArray bytes = fileBytes(path) + fileBytes(path + QStringLiteral("-wal"));
        QVERIFY(holds(bytes, QStringLiteral("Customer 199")));
        for (const QString& gone : {zed, customerNameKey(zed), QStringLiteral("07700 900555")})
            QVERIFY2(!holds(bytes, gone), qPrintable(gone));
    }

    // A database of every earlier release becomes one with customers, built
    // by the rules, every booking kept.
    void upgradesEveryEarlierVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("first release, no version recorded") << 0;
        QTest::newRow("version 4 (letter case)") << 4;
        QTest::newRow("version 7 (money), the previous release") << 7;
    }

    void upgradesEveryEarlierVersion()
    {
        QFETCH(int, version);
        const QDateTime t0(QDate(2025, 6, 1), QTime(12, 0));
        // Imported bookings carry no time; before version 3 every booking had one.
        const QDateTime imported = version >= 3 ? QDateTime() : t0.addDays(5);
        const QList<OldBooking> old{
            {QStringLiteral("Sam Lee"), QStringLiteral("07700 900123"), 30, t0},
            {QStringLiteral("sam lee"), QStringLiteral("07700-900-123"), 31, t0.addDays(1)},
            {QStringLiteral("Sam Lee"), QStringLiteral("07700 111222"), 40, t0.addDays(2)},
            {QStringLiteral("SAM LEE"), kNoText, 50, t0.addDays(3)},
            {QStringLiteral("Sam Lee"), QString(), 51, t0.addDays(4)},
            {kNoText, QStringLiteral("07700 900123"), 20, t0.addDays(5)},
            {QStringLiteral("Straße"), QStringLiteral("+44 20 7946 0000"), 60, imported},
            {QStringLiteral("STRASSE"), QStringLiteral("020 7946 0000"), 61, t0.addDays(6)},
        };
        const Location database = earlierDatabase(version, old);
        if (version == 7 && postgres()) {
            // A newer release's table that an older backup's restore left
            // behind (pg_restore --clean keeps what the dump does not hold).
            const RawDb raw(database);
            raw.run(QStringLiteral("CREATE TABLE \"customers\" (\"id\" BIGINT PRIMARY KEY, \"name\" TEXT, "
                                   "\"name_key\" TEXT, \"contact_key\" TEXT, \"erased_at\" TEXT)"));
            raw.run(QStringLiteral("INSERT INTO \"customers\" VALUES (1, 'Ghost', 'sam lee', '07700900123', NULL)"));
        }
        setLocation(database);
        ensureSchema();

        QCOMPARE(column(QStringLiteral("SELECT MAX(\"version\") FROM \"schema_version\"")).value(0).toInt(),
                 schemaVersion());
        QCOMPARE(count("Booking"), old.size());
        QCOMPARE(groupsOf(customerIds()), (QList<int>{0, 0, 1, 2, 2, -1, 3, 3}));
        QCOMPARE(count("customers"), qint64(4));
        QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM \"customers\" WHERE \"name\" = 'Ghost'")),
                 QVariantList{0});
        const auto built = customersBuiltOnUpgrade();
        QVERIFY(built);
        QCOMPARE(built->customers, qint64(4));
        QCOMPARE(built->bookings, qint64(7));

        // A record takes the latest booking's name, contact and age, and the
        // first one's time.
        const qint64 sam = customerIds().at(0).toLongLong();
        const Customer first = *customer(sam);
        QCOMPARE(first.name, QStringLiteral("sam lee"));
        QCOMPARE(first.contact, QStringLiteral("07700-900-123"));
        QCOMPARE(first.age, std::optional<qint16>(31));
        QCOMPARE(first.created, std::optional<QDateTime>(t0));
        const Customer noContact = *customer(customerIds().at(3).toLongLong());
        QCOMPARE(noContact.name, QStringLiteral("Sam Lee"));
        QCOMPARE(noContact.contact, QString());
        QCOMPARE(customer(customerIds().at(6).toLongLong())->created,
                 std::optional<QDateTime>(version >= 3 ? t0.addDays(6) : t0.addDays(5)));

        // The desk goes on by the same rules, and finds them as it types.
        QCOMPARE(customerOfBooking(addBooking(QStringLiteral("SAM lee"), QStringLiteral("Haircut"), 30,
                                              QStringLiteral("+44 7700 900123"))),
                 sam);
        QCOMPARE(suggestCustomers(SuggestBy::Name, QStringLiteral("sam")).size(), 3);
        QCOMPARE(suggestCustomers(SuggestBy::Contact, QStringLiteral("020 79")).value(0).name,
                 QStringLiteral("STRASSE"));
        QCOMPARE(count("customers"), qint64(4));
    }

    // The customer list: every customer with his visits, the day of the
    // last one and what he spent, in name order.
    void customerListed()
    {
        const qint64 b1 =
            addBooking(QStringLiteral("Sam Lee"), QStringLiteral("Haircut"), 30, QStringLiteral("07700 1"));
        const qint64 b2 =
            addBooking(QStringLiteral("sam lee"), QStringLiteral("Haircut"), 30, QStringLiteral("077001"));
        addBooking(QStringLiteral("Abe"), QStringLiteral("Haircut"), 30, QStringLiteral("+44 7700 2"));
        placed(b1, QDate(2026, 1, 2), 600, "done");
        placed(b2, QDate(2026, 2, 3), 675, "arrived");
        addPayment(QStringLiteral("S"), QStringLiteral("100"), QStringLiteral("1"), {b1});
        addPayment(QStringLiteral("S"), QStringLiteral("80"), QStringLiteral("1"), {b2});
        addPayment(QStringLiteral("S"), QStringLiteral("n/a"), QStringLiteral("1"), {b2});

        const QList<CustomerListEntry> list = customerList();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).name, QStringLiteral("Abe"));
        QCOMPARE(list.at(0).visits, 1); // from before days: counted
        QVERIFY(list.at(0).lastVisit.isNull());
        QCOMPARE(list.at(0).totalSpentMinor, qint64(0));
        QCOMPARE(list.at(1).name, QStringLiteral("Sam Lee"));
        QCOMPARE(list.at(1).contact, QStringLiteral("07700 1"));
        QCOMPARE(list.at(1).visits, 2);
        QCOMPARE(list.at(1).lastVisit, QDate(2026, 2, 3));
        QCOMPARE(list.at(1).totalSpentMinor, qint64(18000));
    }

    // A backup carries the customers, and a change to a record alone makes
    // the next automatic backup due.
    void backups()
    {
        if (postgres())
            QSKIP("the PostgreSQL backup (pg_dump) is covered by the backup tests");
        const qint64 id = *customerOfBooking(
            addBooking(QStringLiteral("Sam Lee"), QStringLiteral("Haircut"), 30, QStringLiteral("07700 900123")));
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(salon::backup::automaticBackup(location(), now).what, salon::backup::Automatic::Made);
        QCOMPARE(salon::backup::automaticBackup(location(), now.addSecs(13 * 3600)).what,
                 salon::backup::Automatic::Unchanged);
        QCOMPARE(editCustomer(id, customer(id)->revision,
                              {QStringLiteral("Sam Lee"), QStringLiteral("07700 900123"), 30, QStringLiteral("fade")}),
                 EditCustomerResult::Saved);
        const salon::backup::AutomaticResult made = salon::backup::automaticBackup(location(), now.addSecs(26 * 3600));
        QCOMPARE(made.what, salon::backup::Automatic::Made);

        const RawDb copy(parseLocation(made.outcome.written.value(0)));
        QCOMPARE(copy.value(QStringLiteral("SELECT \"notes\" FROM \"customers\" WHERE \"id\" = ?"), {id}).toString(),
                 QStringLiteral("fade"));
        QCOMPARE(copy.value(QStringLiteral("SELECT \"customer_id\" FROM \"Booking\"")).toLongLong(), id);
    }
};

int main(int argc, char** argv)
{
    return salon::test::runOnEachEngine<CustomersTest>(argc, argv);
}

#include "test_customers.moc"
