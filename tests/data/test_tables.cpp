// The table operations against a real database: SQLite in a temporary folder,
// and PostgreSQL at BELMARRO_TEST_PG_URL when it is set. The same test class
// runs once per backend (see main() at the end).

#include "data/connection.h"
#include "data/error.h"
#include "data/password.h"
#include "data/salon_db.h"
#include "data/schema.h"
#include "data/settings.h"
#include "tests/support/each_engine.h"
#include "tests/support/raw_db.h"
#include "tests/support/text.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

#include <array>
#include <atomic>
#include <latch>
#include <thread>
#include <vector>

using namespace salon::data;
using salon::test::RawDb;
using salon::test::withRawDb;

namespace {

QString longText()
{
    // 100,000 UTF-16 units mixing ASCII, accents and surrogate pairs.
    return salon::test::repeatedText(QStringLiteral("Lëo's 💈 cut_%\\ "), 100000);
}

} // namespace

class TablesTest : public QObject {
    Q_OBJECT
public:
    explicit TablesTest(Location::Kind kind)
        : m_kind(kind)
    {
    }

private:
    Location::Kind m_kind;
    QTemporaryDir m_dir;
    int m_files = 0;

    bool postgres() const { return m_kind == Location::Kind::Postgres; }

    // The test's own connection beside the data layer (test support's RawDb),
    // to look at and tamper with the stored rows: runs `sql` with `values`
    // bound and returns the first column of every row. With `ok`, a statement
    // the database refuses sets *ok = false instead of failing the test.
    QVariantList rawQuery(const QString& sql, const QVariantList& values = {}, bool* ok = nullptr)
    {
        if (!ok)
            return withRawDb(location(), [&](RawDb& db) { return db.column(sql, values); });
        try {
            RawDb db(location());
            QVariantList column = db.column(sql, values);
            *ok = true;
            return column;
        } catch (const std::runtime_error&) {
            *ok = false;
            return {};
        }
    }

    int count(const char* table)
    {
        return rawQuery(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table))).value(0).toInt();
    }

    // The stored password hash and recovery-code hash of an account.
    QVariantList account(const QString& name)
    {
        return withRawDb(location(), [&](RawDb& db) {
            return db.row(QStringLiteral("SELECT \"password\", \"recovery\" FROM \"users\" WHERE \"username\" = ?"),
                          {name});
        });
    }

private slots:
    void initTestCase()
    {
        if (postgres()) {
            const QString url = qEnvironmentVariable("BELMARRO_TEST_PG_URL");
            if (url.isEmpty())
                QSKIP("BELMARRO_TEST_PG_URL is not set; start a server with "
                      "eval \"$(tools/start-postgres.sh)\" to run the PostgreSQL tests");
            setLocation(parseLocation(url));
            // Start from the current table definitions.
            rawQuery(QStringLiteral("DROP SCHEMA public CASCADE"));
            rawQuery(QStringLiteral("CREATE SCHEMA public"));
            ensureSchema();
        }
        QVERIFY(m_dir.isValid());
    }

    void init()
    {
        if (postgres()) {
            rawQuery(QStringLiteral("SET LOCAL session_replication_role = replica; TRUNCATE \"users\", \"Booking\", "
                                    "\"Payment\", \"Refund\", \"DayClose\", "
                                    "\"DayReopen\" RESTART IDENTITY"));
        } else {
            // A file that does not exist yet: the first operation creates it.
            setLocation(parseLocation(m_dir.filePath(QStringLiteral("salon-%1.db").arg(++m_files))));
        }
    }

    void emptyTables()
    {
        QVERIFY(!findAccount(QStringLiteral("Ali"), QStringLiteral("pw")));
        QVERIFY(!findFirstBooking(QStringLiteral("Ali")));
        QCOMPARE(deleteBookings(QStringLiteral("Ali")), 0);
        QCOMPARE(salon::data::resetPassword(QStringLiteral("Ali"), QStringLiteral("ABCD"), QStringLiteral("n"),
                                            QStringLiteral("C")),
                 ResetResult::UserNotFound);
        QVERIFY(!salon::data::issueRecoveryCode(QStringLiteral("Ali"), QStringLiteral("ABCD")));

        addBooking(QStringLiteral("Ali"), QStringLiteral("Fade"), 30, QStringLiteral("555-0101"));
        addPayment(QStringLiteral("Ali"), QStringLiteral("25.00"), QStringLiteral("4111111111111111"));
        QCOMPARE(count("Booking"), 1);
        QCOMPARE(count("Payment"), 1);
        QCOMPARE(rawQuery(QStringLiteral("SELECT \"Card_no\" FROM \"Payment\"")).value(0).toString(),
                 QStringLiteral("************1111"));
        const auto booking = findFirstBooking(QStringLiteral("Ali"));
        QVERIFY(booking);
        QCOMPARE(booking->style, QStringLiteral("Fade"));
        QCOMPARE(booking->age, std::optional<qint16>(30));
        QCOMPARE(booking->contact, QStringLiteral("555-0101"));
    }

    void namesAreExact_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("Ali");
        QTest::newRow("quotes") << QStringLiteral("O'Brien \"Ace\"");
        QTest::newRow("sql") << QStringLiteral("'; DROP TABLE Booking; --");
        QTest::newRow("percent") << QStringLiteral("%");
        QTest::newRow("underscore") << QStringLiteral("_");
        QTest::newRow("backslash") << QStringLiteral("C:\\cuts\\'");
        QTest::newRow("spaces") << QStringLiteral(" Ali  ");
        QTest::newRow("emoji") << QStringLiteral("Zoë 💈✂️");
        QTest::newRow("rtl") << QStringLiteral("محمد علي");
        QTest::newRow("long") << longText();
    }

    // Every table stores the name as typed and finds it by nothing but the
    // name (letter case aside); the other rows are untouched.
    void namesAreExact()
    {
        QFETCH(QString, name);
        const QString other = QStringLiteral("Other");
        addBooking(other, QStringLiteral("Buzz"), 1, QStringLiteral("x"));
        addBooking(name, name, -32768, name);
        addPayment(name, name, QStringLiteral("1234567"));
        QCOMPARE(addAccount(name, name, QString()), AddAccountResult::Added);

        const auto booking = findFirstBooking(name);
        QVERIFY(booking);
        QCOMPARE(booking->name, name);
        QCOMPARE(booking->style, name);
        QCOMPARE(booking->age, std::optional<qint16>(-32768));
        QCOMPARE(booking->contact, name);
        QCOMPARE(rawQuery(QStringLiteral("SELECT \"Name\" FROM \"Payment\"")), QVariantList{name});
        QCOMPARE(rawQuery(QStringLiteral("SELECT \"username\" FROM \"users\"")), QVariantList{name});
        QVERIFY(findAccount(name, name));

        // Near misses find nothing (none of them is stored, so no hashing).
        for (const QString& near :
             {name + u' ', u' ' + name, name.left(name.size() - 1), QStringLiteral("%"), QStringLiteral("_")}) {
            if (near == name)
                continue;
            QVERIFY2(!findFirstBooking(near), qPrintable(near.left(40)));
            QVERIFY(!findAccount(near, name));
            QCOMPARE(deleteBookings(near), 0);
        }

        QCOMPARE(deleteBookings(name), 1);
        QVERIFY(!findFirstBooking(name));
        QCOMPARE(count("Booking"), 1);
        QCOMPARE(findFirstBooking(other)->style, QStringLiteral("Buzz"));
        QCOMPARE(count("users"), 1);
        QCOMPARE(count("Payment"), 1);
    }

    void severalBookingsUnderOneName()
    {
        const QString sam = QStringLiteral("Sam");
        addBooking(sam, QStringLiteral("first"), 1, QString());
        addBooking(QStringLiteral("Samuel"), QStringLiteral("other"), 9, QString());
        addBooking(sam, QStringLiteral("second"), 2, QString());
        addBooking(sam, QStringLiteral("third"), 3, QString());

        QCOMPARE(findFirstBooking(sam)->style, QStringLiteral("first"));
        QCOMPARE(deleteBookings(sam), 3);
        QVERIFY(!findFirstBooking(sam));
        QCOMPARE(deleteBookings(sam), 0);
        QCOMPARE(findFirstBooking(QStringLiteral("Samuel"))->style, QStringLiteral("other"));
    }

    void deletingExactlyTheCountedBookings()
    {
        const QString sam = QStringLiteral("Sam");
        addBooking(sam, QStringLiteral("first"), 1, QString());
        addBooking(QStringLiteral("Samuel"), QStringLiteral("other"), 9, QString());
        addBooking(sam, QStringLiteral("second"), 2, QString());
        const QList<qint64> counted = bookingIds(sam);
        QCOMPARE(counted.size(), 2);
        QVERIFY(counted[0] < counted[1]);                     // oldest first
        QCOMPARE(bookingIds(QStringLiteral("sam")), counted); // letter case aside
        QVERIFY(bookingIds(QStringLiteral("Sam ")).isEmpty());

        // Booked again after the count: not among the ids, so it stays. An id
        // under another name is never deleted under this one.
        addBooking(sam, QStringLiteral("third"), 3, QString());
        const QList<qint64> samuel = bookingIds(QStringLiteral("Samuel"));
        QCOMPARE(deleteBookings(sam, counted + samuel), 2);
        QCOMPARE(findFirstBooking(sam)->style, QStringLiteral("third"));
        QCOMPARE(bookingIds(sam).size(), 1);
        QCOMPARE(bookingIds(QStringLiteral("Samuel")), samuel);

        // Deleting the same ids again finds nothing; no ids deletes nothing.
        QCOMPARE(deleteBookings(sam, counted), 0);
        QCOMPARE(deleteBookings(sam, {}), 0);
        QCOMPARE(count("Booking"), 2);
    }

    void emptyFieldsComeBackEmpty()
    {
        ensureSchema();
        rawQuery(QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"name_key\") VALUES (?, ?)"),
                 {QStringLiteral("Ghost"), customerNameKey(QStringLiteral("Ghost"))});
        const auto booking = findFirstBooking(QStringLiteral("Ghost"));
        QVERIFY(booking);
        QVERIFY(booking->style.isNull() || booking->style.isEmpty());
        QVERIFY(booking->contact.isEmpty());
        QVERIFY(!booking->age);
    }

    void ageIsASmallWholeNumber_data()
    {
        QTest::addColumn<QVariant>("age");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("largest") << QVariant(32767) << true;
        QTest::newRow("smallest") << QVariant(-32768) << true;
        QTest::newRow("digits as text") << QVariant(QStringLiteral("12")) << true;
        QTest::newRow("no value") << QVariant(QMetaType::fromType<int>()) << true;
        QTest::newRow("too large") << QVariant(32768) << false;
        QTest::newRow("too small") << QVariant(-32769) << false;
        QTest::newRow("fraction") << QVariant(QStringLiteral("1.5")) << false;
        QTest::newRow("words") << QVariant(QStringLiteral("twelve")) << false;
    }

    void ageIsASmallWholeNumber()
    {
        QFETCH(QVariant, age);
        QFETCH(bool, accepted);
        ensureSchema();
        bool ok = false;
        rawQuery(QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"Age\") VALUES ('x', ?)"), {age}, &ok);
        QCOMPARE(ok, accepted);
        QCOMPARE(count("Booking"), accepted ? 1 : 0);
    }

    void passwordIsStoredHashed()
    {
        const QString password = QStringLiteral("correct horse");
        const QString code = QStringLiteral("ABCD-EFGH-JKMN-PQRS");
        QCOMPARE(addAccount(QStringLiteral("Ali"), password, code), AddAccountResult::Added);

        const QVariantList stored = account(QStringLiteral("Ali"));
        QCOMPARE(stored.size(), 2);
        const QString hash = stored[0].toString();
        QVERIFY(hash.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(!hash.contains(password));
        QVERIFY(!stored[1].toString().contains(QStringLiteral("ABCD")));
        QVERIFY(secret::verify(hash.toLatin1(), password));

        QVERIFY(findAccount(QStringLiteral("Ali"), password));
        QVERIFY(!findAccount(QStringLiteral("Ali"), QStringLiteral("correct horse ")));
        QVERIFY(!findAccount(QStringLiteral("Ali"), QStringLiteral("Correct horse")));
        QVERIFY(!findAccount(QStringLiteral("Ali"), QString()));
        QVERIFY(findAccount(QStringLiteral("ALI"), password)); // the name in any case, the password exactly
        QVERIFY(!findAccount(QStringLiteral("ALI"), QStringLiteral("CORRECT HORSE")));
        QCOMPARE(account(QStringLiteral("Ali")), stored); // a login changes nothing
    }

    void duplicateNameRefused()
    {
        QCOMPARE(addAccount(QStringLiteral("Ali"), QStringLiteral("one"), QString()), AddAccountResult::Added);
        QCOMPARE(addAccount(QStringLiteral("Ali"), QStringLiteral("two"), QString()), AddAccountResult::NameTaken);
        QCOMPARE(addAccount(QStringLiteral("ali"), QStringLiteral("three"), QString()), AddAccountResult::NameTaken);
        QCOMPARE(addAccount(QStringLiteral("Ali "), QStringLiteral("four"), QString()), AddAccountResult::Added);
        QCOMPARE(count("users"), 2);
        QVERIFY(findAccount(QStringLiteral("Ali"), QStringLiteral("one")));
        QVERIFY(!findAccount(QStringLiteral("Ali"), QStringLiteral("two")));
        QVERIFY(!findAccount(QStringLiteral("ali"), QStringLiteral("three")));
    }

    // Pairs of names, the stored one and the typed one, and whether they are
    // the same name: letter case aside, by full Unicode case folding.
    void namesCompareWithoutLetterCase_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("same");
        QTest::newRow("ASCII, lower case typed") << "James Whitfield"
                                                 << "james whitfield" << true;
        QTest::newRow("ASCII, capitals typed") << "alice"
                                               << "ALICE" << true;
        QTest::newRow("ASCII, mixed") << "McAllister"
                                      << "mcALLISTER" << true;
        QTest::newRow("accented capitals") << "émile Dubois"
                                           << "ÉMILE DUBOIS" << true;
        QTest::newRow("accents still count") << "Emile"
                                             << "Émile" << false;
        QTest::newRow("sharp s typed as SS") << "Straße"
                                             << "STRASSE" << true;
        QTest::newRow("capital sharp s") << "STRAẞE"
                                         << "strasse" << true;
        QTest::newRow("Greek, final sigma") << "Οδυσσέας"
                                            << "ΟΔΥΣΣΈΑΣ" << true;
        QTest::newRow("Greek, sigma forms") << "ΣΊΣΥΦΟΣ"
                                            << "σίσυφος" << true;
        QTest::newRow("Cyrillic") << "Дмитрий"
                                  << "ДМИТРИЙ" << true;
        // Default folding, not the Turkish one: dotted capital I folds to "i"
        // with a combining dot above, dotless i to itself, I to plain i.
        QTest::newRow("dotted capital I, i and combining dot") << "İlker"
                                                               << "i̇lker" << true;
        QTest::newRow("dotted capital I is not plain i") << "İlker"
                                                         << "ilker" << false;
        QTest::newRow("dotless i is not I") << "Işık"
                                            << "IŞIK" << false;
        QTest::newRow("dotless i, same letters") << "ışık"
                                                 << "ıŞık" << true;
        QTest::newRow("ligature folds to its letters") << "Ruﬃn"
                                                       << "RUFFIN" << true;
        QTest::newRow("an extra space counts") << "James Whitfield"
                                               << "james  whitfield" << false;
        QTest::newRow("a trailing space counts") << "James Whitfield"
                                                 << "JAMES WHITFIELD " << false;
        QTest::newRow("percent is plain") << "50% Off"
                                          << "50%" << false;
        QTest::newRow("percent in any case") << "50% Off"
                                             << "50% OFF" << true;
        QTest::newRow("underscore is plain") << "A_B"
                                             << "aXb" << false;
        QTest::newRow("underscore in any case") << "A_B"
                                                << "a_b" << true;
    }

    // Sign-up, login, reset, recovery code, search and cancellation all
    // follow the one comparison. Decoys under other names stay untouched.
    void namesCompareWithoutLetterCase()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, same);
        QCOMPARE(userNameKey(stored) == userNameKey(typed), same);
        QCOMPARE(customerNameKey(stored) == customerNameKey(typed), same);

        // Search and cancellation.
        const QString decoy = QStringLiteral("Someone Else");
        addBooking(decoy, QStringLiteral("Decoy"), 1, QString());
        addBooking(stored, QStringLiteral("First"), 2, QString());
        addBooking(stored, QStringLiteral("Second"), 3, QString());
        const auto found = findFirstBooking(typed);
        QCOMPARE(found.has_value(), same);
        if (same) {
            QCOMPARE(found->name, stored); // shown as it was stored
            QCOMPARE(found->style, QStringLiteral("First"));
        }
        QCOMPARE(deleteBookings(typed), same ? 2 : 0);
        QCOMPARE(count("Booking"), same ? 1 : 3);
        QCOMPARE(findFirstBooking(decoy)->style, QStringLiteral("Decoy"));
        QCOMPARE(rawQuery(QStringLiteral("SELECT \"Name\" FROM \"Booking\" ORDER BY \"id\"")),
                 (same ? QVariantList{decoy} : QVariantList{decoy, stored, stored}));

        // Sign-up and login: the typed name is taken when it is the same name,
        // and then signs in to the stored account. (Each account costs a
        // password hash: few calls here.)
        QCOMPARE(addAccount(stored, QStringLiteral("Pw"), QString()), AddAccountResult::Added);
        QCOMPARE(addAccount(typed, QStringLiteral("other"), QString()),
                 same ? AddAccountResult::NameTaken : AddAccountResult::Added);
        QCOMPARE(rawQuery(QStringLiteral("SELECT \"username\" FROM \"users\" ORDER BY \"id\"")),
                 (same ? QVariantList{stored} : QVariantList{stored, typed}));
        QCOMPARE(findAccount(typed, QStringLiteral("Pw")), same);
        if (!same)
            QVERIFY(findAccount(typed, QStringLiteral("other")));
    }

    // Reset and the administrator's recovery code find the account the way
    // login does; the password stays exact.
    void resetFindsNameInAnyCase()
    {
        const QString code = QStringLiteral("ABCD-EFGH-JKMN-PQRS");
        QCOMPARE(addAccount(QStringLiteral("Straße"), QStringLiteral("Pw"), code), AddAccountResult::Added);
        QCOMPARE(salon::data::resetPassword(QStringLiteral("STRASSE"), code, QStringLiteral("New"), QString()),
                 ResetResult::Reset);
        QVERIFY(findAccount(QStringLiteral("straße"), QStringLiteral("New")));
        QVERIFY(!findAccount(QStringLiteral("straße"), QStringLiteral("new")));
        QVERIFY(salon::data::issueRecoveryCode(QStringLiteral("strasse"), QStringLiteral("KKKK-KKKK")));
        QVERIFY(!salon::data::issueRecoveryCode(QStringLiteral("strase"), QStringLiteral("KKKK-KKKK")));
        QCOMPARE(salon::data::resetPassword(QStringLiteral("STRAẞE"), QStringLiteral("kkkkkkkk"),
                                            QStringLiteral("Newer"), QString()),
                 ResetResult::Reset);
        QVERIFY(findAccount(QStringLiteral("Straße"), QStringLiteral("Newer")));
        QCOMPARE(rawQuery(QStringLiteral("SELECT \"username\" FROM \"users\"")),
                 QVariantList{QStringLiteral("Straße")});
    }

    // A database as this application's earlier releases left it: the tables
    // of schema version 1, with two accounts whose names differ only in letter
    // case (those releases compared names exactly), and bookings under one
    // name in several cases: more of them than one page of the migration.
    void migratesEarlierDatabase_data()
    {
        QTest::addColumn<bool>("versionRecorded");
        QTest::newRow("version 1 recorded") << true;
        QTest::newRow("no version recorded (first release)") << false;
    }

    void migratesEarlierDatabase()
    {
        QFETCH(bool, versionRecorded);
        if (postgres()) {
            // Every table, trigger and function the schema made, whatever its version.
            rawQuery(QStringLiteral("DROP SCHEMA public CASCADE"));
            rawQuery(QStringLiteral("CREATE SCHEMA public"));
            // This process has migrated the server's database already; under
            // another URL the data layer looks at it afresh.
            const QString url = qEnvironmentVariable("BELMARRO_TEST_PG_URL");
            setLocation(parseLocation(url + (url.contains(u'?') ? u'&' : u'?') +
                                      QStringLiteral("application_name=migration%1").arg(++m_files)));
        }
        for (const SchemaAction& action : schemaSteps().front().on(m_kind))
            rawQuery(action.sql);
        if (versionRecorded) {
            rawQuery(QStringLiteral("CREATE TABLE \"schema_version\" (\"version\" INTEGER NOT NULL)"));
            rawQuery(QStringLiteral("INSERT INTO \"schema_version\" (\"version\") VALUES (1)"));
        }
        const QString insertUser = QStringLiteral("INSERT INTO \"users\" (\"username\", \"password\") VALUES (?, ?)");
        rawQuery(insertUser, {QStringLiteral("Alice"), QString::fromLatin1(secret::hash(QStringLiteral("one")))});
        rawQuery(insertUser, {QStringLiteral("alice"), QString::fromLatin1(secret::hash(QStringLiteral("two")))});
        rawQuery(insertUser, {QStringLiteral("Bob"), QString::fromLatin1(secret::hash(QStringLiteral("three")))});
        const QString insertBooking = QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"Style\") VALUES (?, ?)");
        rawQuery(insertBooking, {QStringLiteral("James Whitfield"), QStringLiteral("first")});
        rawQuery(insertBooking, {QStringLiteral("JAMES WHITFIELD"), QStringLiteral("second")});
        rawQuery(insertBooking, {QStringLiteral("james whitfield "), QStringLiteral("spaced")});
        rawQuery(insertBooking, {QVariant(QMetaType::fromType<QString>()), QStringLiteral("no name")});
        bool ok = false;
        rawQuery(QStringLiteral("WITH RECURSIVE \"n\" (\"i\") AS (SELECT 0 UNION ALL SELECT \"i\" + 1 FROM \"n\" "
                                "WHERE \"i\" < 12344) INSERT INTO \"Booking\" (\"Name\", \"Style\") SELECT "
                                "CASE WHEN \"i\" % 3 = 0 THEN 'CUSTOMER ' ELSE 'Customer ' END || (\"i\" / 2), 'Fade' "
                                "FROM \"n\""),
                 {}, &ok);
        QVERIFY(ok);
        rawQuery(QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"Style\") VALUES ('Straße', 'last')"));
        QCOMPARE(count("Booking"), 12350);

        ensureSchema();
        QCOMPARE(rawQuery(QStringLiteral("SELECT MAX(\"version\") FROM \"schema_version\"")).value(0).toInt(),
                 schemaVersion());
        QCOMPARE(count("schema_version"), 1);

        // The names are kept as stored; every one has its key, but of two
        // accounts differing only in case the later one has none.
        QCOMPARE(rawQuery(QStringLiteral("SELECT \"username\" FROM \"users\" ORDER BY \"id\"")),
                 (QVariantList{QStringLiteral("Alice"), QStringLiteral("alice"), QStringLiteral("Bob")}));
        QCOMPARE(rawQuery(QStringLiteral("SELECT \"username_key\" FROM \"users\" WHERE \"username_key\" IS NOT NULL "
                                         "ORDER BY \"id\"")),
                 (QVariantList{QStringLiteral("alice"), QStringLiteral("bob")}));
        QCOMPARE(rawQuery(QStringLiteral("SELECT \"username\" FROM \"users\" WHERE \"username_key\" IS NULL")),
                 QVariantList{QStringLiteral("alice")});
        QCOMPARE(rawQuery(QStringLiteral("SELECT COUNT(*) FROM \"Booking\" WHERE \"Name\" IS NOT NULL AND "
                                         "(\"name_key\" IS NULL OR \"name_key\" <> LOWER(\"Name\"))"))
                     .value(0)
                     .toInt(),
                 1); // "Straße", whose key is "strasse"
        QCOMPARE(rawQuery(QStringLiteral("SELECT \"Name\" FROM \"Booking\" WHERE \"id\" = 2")).value(0).toString(),
                 QStringLiteral("JAMES WHITFIELD"));

        // Both accounts sign in, each under its own name and with its own
        // password; typed in another case, the name is the older account's.
        QVERIFY(findAccount(QStringLiteral("Alice"), QStringLiteral("one")));
        QVERIFY(findAccount(QStringLiteral("alice"), QStringLiteral("two")));
        QVERIFY(!findAccount(QStringLiteral("alice"), QStringLiteral("one")));
        QVERIFY(findAccount(QStringLiteral("ALICE"), QStringLiteral("one")));
        QVERIFY(!findAccount(QStringLiteral("ALICE"), QStringLiteral("two")));
        QVERIFY(findAccount(QStringLiteral("BOB"), QStringLiteral("three")));
        QCOMPARE(addAccount(QStringLiteral("aLiCe"), QStringLiteral("x"), QString()), AddAccountResult::NameTaken);
        QCOMPARE(addAccount(QStringLiteral("bob"), QStringLiteral("x"), QString()), AddAccountResult::NameTaken);
        QCOMPARE(count("users"), 3);

        // Bookings are found and cancelled in any case, on every page.
        QCOMPARE(findFirstBooking(QStringLiteral("james whitfield"))->style, QStringLiteral("first"));
        QCOMPARE(deleteBookings(QStringLiteral("james whitfield")), 2);
        QCOMPARE(findFirstBooking(QStringLiteral("JAMES WHITFIELD "))->style, QStringLiteral("spaced"));
        QCOMPARE(findFirstBooking(QStringLiteral("STRASSE"))->style, QStringLiteral("last"));
        for (const int customer : {0, 2499, 2500, 6171}) {
            const QString name = QStringLiteral("customer %1").arg(customer);
            QVERIFY2(findFirstBooking(name), qPrintable(name));
            QCOMPARE(deleteBookings(name), 2);
        }
        QCOMPARE(count("Booking"), 12350 - 2 - 8);
    }

    // Two desks sign up the same user name at the same moment, each on a
    // connection of its own: one gets the name, the other is told it is taken,
    // and neither sees a database failure.
    void sameNameFromTwoDesksAtOnce()
    {
        ensureSchema();
        const QString name = QStringLiteral("Shared");
        std::latch start(2);
        std::array<QString, 2> outcome;
        std::vector<std::thread> desks;
        for (int desk = 0; desk < 2; ++desk) {
            desks.emplace_back([&, desk] {
                start.arrive_and_wait();
                try {
                    const AddAccountResult result = addAccount(name, QStringLiteral("pw%1").arg(desk), QString());
                    outcome[desk] =
                        result == AddAccountResult::Added ? QStringLiteral("Added") : QStringLiteral("NameTaken");
                } catch (const DatabaseError& error) {
                    outcome[desk] = QStringLiteral("DatabaseError: ") + error.description();
                }
            });
        }
        for (auto& desk : desks)
            desk.join();
        QStringList outcomes{outcome[0], outcome[1]};
        outcomes.sort();
        QCOMPARE(outcomes, (QStringList{QStringLiteral("Added"), QStringLiteral("NameTaken")}));
        QCOMPARE(count("users"), 1);
        // The account is the winner's, whole.
        const int winner = outcome[0] == u"Added" ? 0 : 1;
        QVERIFY(findAccount(name, QStringLiteral("pw%1").arg(winner)));
    }

    // A statement that fails on a working connection (here: its table is
    // gone) is reported as a failure to use the database, not to open it, also
    // on a connection kept from an earlier operation.
    void failedStatementIsNoFailureToOpen()
    {
        addBooking(QStringLiteral("Ali"), QStringLiteral("Fade"), 30, QString());
        rawQuery(QStringLiteral("ALTER TABLE \"Payment\" RENAME TO \"Payment_away\""));
        QString description;
        int number = 0;
        try {
            addPayment(QStringLiteral("Ali"), QStringLiteral("25"), QStringLiteral("4111111111111111"));
        } catch (const DatabaseError& error) {
            description = error.description();
            number = error.number();
        }
        rawQuery(QStringLiteral("ALTER TABLE \"Payment_away\" RENAME TO \"Payment\""));
        QVERIFY2(description.startsWith(QStringLiteral("Cannot use the salon database at ") + location().display()),
                 qPrintable(description));
        if (postgres()) // SQLSTATE 42P01 is no number
            QCOMPARE(number, errnum::StatementFailed);
        addPayment(QStringLiteral("Ali"), QStringLiteral("25"), QStringLiteral("4111111111111111"));
        QCOMPARE(count("Payment"), 1);
    }

    // Two desks at once: writers queue instead of failing, and of the desks
    // signing up one name, each in its own letter case, only one gets it.
    void concurrentDesks()
    {
        ensureSchema();
        const QString names[] = {QStringLiteral("Alice"), QStringLiteral("alice"), QStringLiteral("ALICE"),
                                 QStringLiteral("aLiCe")};
        std::atomic<int> failures{0};
        std::atomic<int> added{0};
        std::vector<std::thread> desks;
        for (int desk = 0; desk < 4; ++desk) {
            desks.emplace_back([&, desk] {
                try {
                    for (int i = 0; i < 10; ++i)
                        addBooking(QStringLiteral("Desk %1").arg(desk), QStringLiteral("Fade"), qint16(i), QString());
                    if (addAccount(names[desk], QStringLiteral("pw%1").arg(desk), QString()) == AddAccountResult::Added)
                        ++added;
                } catch (const DatabaseError& error) {
                    qWarning("%s", qPrintable(error.description()));
                    ++failures;
                }
            });
        }
        for (auto& desk : desks)
            desk.join();
        QCOMPARE(failures.load(), 0);
        QCOMPARE(count("Booking"), 40);
        QCOMPARE(added.load(), 1);
        QCOMPARE(count("users"), 1);
    }

    // PostgreSQL: a kept connection the server dropped is replaced unnoticed.
    void droppedConnectionReplaced()
    {
        if (!postgres())
            QSKIP("only PostgreSQL keeps connections between operations");
        addBooking(QStringLiteral("Ali"), QStringLiteral("Fade"), 30, QString());
        const QVariantList killed =
            rawQuery(QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity "
                                    "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
        QVERIFY(!killed.isEmpty());
        QCOMPARE(findFirstBooking(QStringLiteral("Ali"))->style, QStringLiteral("Fade"));
        rawQuery(QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity "
                                "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
        addBooking(QStringLiteral("Ali"), QStringLiteral("Crop"), 31, QString());
        QCOMPARE(count("Booking"), 2);
    }

    // SQLite: the file is created in WAL mode, and comes back with its tables
    // when it is deleted while the application runs.
    void sqliteFileRecreated()
    {
        if (postgres())
            QSKIP("SQLite only");
        addBooking(QStringLiteral("Ali"), QStringLiteral("Fade"), 30, QString());
        QCOMPARE(rawQuery(QStringLiteral("PRAGMA journal_mode")).value(0).toString(), QStringLiteral("wal"));

        const QString path = location().sqlitePath;
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        QVERIFY(!findFirstBooking(QStringLiteral("Ali")));
        addBooking(QStringLiteral("Bo"), QStringLiteral("Crop"), 20, QString());
        QCOMPARE(findFirstBooking(QStringLiteral("Bo"))->style, QStringLiteral("Crop"));
    }
};

int main(int argc, char** argv)
{
    return salon::test::runOnEachEngine<TablesTest>(argc, argv);
}

#include "test_tables.moc"
