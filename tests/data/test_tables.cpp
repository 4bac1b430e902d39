// The table operations against a real database: SQLite in a temporary folder,
// and PostgreSQL at BELMARRO_TEST_PG_URL when it is set. The same test class
// runs once per backend (see main() at the end).

#include "data/connection.h"
#include "data/error.h"
#include "data/password.h"
#include "data/salon_db.h"
#include "data/schema.h"
#include "data/settings.h"
#include "tests/support/raw_db.h"
#include "tests/support/text.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

#include <array>
#include <atomic>
#include <latch>
#include <stdexcept>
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

    // The test's own connection beside the data layer, to look at and tamper
    // with the stored rows: runs `sql` with `values` bound.
    void exec(const QString& sql, const QVariantList& values = {})
    {
        withRawDb(location(), [&](RawDb& db) { db.run(sql, values); });
    }

    // The first column of every row `sql` gives.
    QVariantList column(const QString& sql, const QVariantList& values = {})
    {
        return withRawDb(location(), [&](RawDb& db) { return db.column(sql, values); });
    }

    int count(const char* table)
    {
        return column(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table))).value(0).toInt();
    }

    // PostgreSQL: ends every other session on the test database (the data
    // layer's kept connection among them), as a server restart or an
    // administrator would, and waits until they are gone. Returns how many.
    int killOtherConnections()
    {
        return column(QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity "
                                     "WHERE datname = current_database() AND pid <> pg_backend_pid()"))
            .count(QVariant(true));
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
            exec(QStringLiteral("DROP TABLE IF EXISTS \"users\", \"Booking\", \"Payment\", \"schema_version\""));
            ensureSchema();
        }
        QVERIFY(m_dir.isValid());
    }

    void init()
    {
        if (postgres()) {
            exec(QStringLiteral("TRUNCATE \"users\", \"Booking\", \"Payment\" RESTART IDENTITY"));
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
        QCOMPARE(column(QStringLiteral("SELECT \"Card_no\" FROM \"Payment\"")).value(0).toString(),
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

    // Every table stores the name as typed and finds it only as typed; the
    // other rows are untouched.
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
        QCOMPARE(column(QStringLiteral("SELECT \"Name\" FROM \"Payment\"")), QVariantList{name});
        QCOMPARE(column(QStringLiteral("SELECT \"username\" FROM \"users\"")), QVariantList{name});
        QVERIFY(findAccount(name, name));

        // Near misses find nothing (none of them is stored, so no hashing).
        for (const QString& near : {name.toUpper() == name ? name.toLower() : name.toUpper(), name + u' ',
                                    name.left(name.size() - 1), QStringLiteral("%"), QStringLiteral("_")}) {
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

    void emptyFieldsComeBackEmpty()
    {
        ensureSchema();
        exec(QStringLiteral("INSERT INTO \"Booking\" (\"Name\") VALUES (?)"), {QStringLiteral("Ghost")});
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
        bool stored = true;
        try {
            RawDb(location()).run(QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"Age\") VALUES ('x', ?)"), {age});
        } catch (const std::runtime_error&) {
            stored = false;
        }
        QCOMPARE(stored, accepted);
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
        QVERIFY(!findAccount(QStringLiteral("ali"), password));
        QCOMPARE(account(QStringLiteral("Ali")), stored); // a login changes nothing
    }

    void duplicateNameRefused()
    {
        QCOMPARE(addAccount(QStringLiteral("Ali"), QStringLiteral("one"), QString()), AddAccountResult::Added);
        QCOMPARE(addAccount(QStringLiteral("Ali"), QStringLiteral("two"), QString()), AddAccountResult::NameTaken);
        QCOMPARE(addAccount(QStringLiteral("ali"), QStringLiteral("three"), QString()), AddAccountResult::Added);
        QCOMPARE(count("users"), 2);
        QVERIFY(findAccount(QStringLiteral("Ali"), QStringLiteral("one")));
        QVERIFY(!findAccount(QStringLiteral("Ali"), QStringLiteral("two")));
    }

    void oldHashUpgradedOnLogin()
    {
        char weak[crypto_pwhash_STRBYTES];
        QVERIFY(sodium_init() >= 0);
        QCOMPARE(crypto_pwhash_str(weak, "pw", 2, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN), 0);
        ensureSchema();
        exec(QStringLiteral("INSERT INTO \"users\" (\"username\", \"password\") VALUES ('Ali', ?)"),
             {QString::fromLatin1(weak)});

        QVERIFY(!findAccount(QStringLiteral("Ali"), QStringLiteral("wrong")));
        QCOMPARE(account(QStringLiteral("Ali")).value(0).toString(), QString::fromLatin1(weak));

        QVERIFY(findAccount(QStringLiteral("Ali"), QStringLiteral("pw")));
        const QByteArray upgraded = account(QStringLiteral("Ali")).value(0).toString().toLatin1();
        QVERIFY(upgraded != QByteArray(weak));
        QVERIFY(!secret::needsRehash(upgraded));
        QVERIFY(findAccount(QStringLiteral("Ali"), QStringLiteral("pw")));
    }

    void resetPassword_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("typedCode");
        QTest::addColumn<ResetResult>("expected");
        QTest::newRow("as issued") << "Ali"
                                   << "ABCD-EFGH-JKMN-PQRS" << ResetResult::Reset;
        QTest::newRow("lower case, spaces, no dashes") << "Ali"
                                                       << " abcdefgh JKMN-pqrs " << ResetResult::Reset;
        QTest::newRow("wrong code") << "Ali"
                                    << "ABCD-EFGH-JKMN-PQRT" << ResetResult::CodeMismatch;
        QTest::newRow("empty code") << "Ali"
                                    << "" << ResetResult::CodeMismatch;
        QTest::newRow("account without code") << "Bo"
                                              << "" << ResetResult::CodeMismatch;
        QTest::newRow("unknown user") << "Zed"
                                      << "ABCD-EFGH-JKMN-PQRS" << ResetResult::UserNotFound;
    }

    void resetPassword()
    {
        QFETCH(QString, user);
        QFETCH(QString, typedCode);
        QFETCH(ResetResult, expected);
        const QString code = QStringLiteral("ABCD-EFGH-JKMN-PQRS");
        if (user == u"Bo")
            QCOMPARE(addAccount(user, QStringLiteral("old"), QString()), AddAccountResult::Added);
        else
            QCOMPARE(addAccount(QStringLiteral("Ali"), QStringLiteral("old"), code), AddAccountResult::Added);
        const QVariantList before = account(user);

        const QString newCode = QStringLiteral("WXYZ-2345-6789-ABCD");
        QCOMPARE(salon::data::resetPassword(user, typedCode, QStringLiteral("new"), newCode), expected);

        if (expected != ResetResult::Reset) {
            QCOMPARE(account(user), before);
            QCOMPARE(count("users"), 1);
            return;
        }
        QVERIFY(findAccount(user, QStringLiteral("new")));
        QVERIFY(!findAccount(user, QStringLiteral("old")));
        if (QTest::currentDataTag() != QByteArray("as issued"))
            return;
        // The old code is used up; the new one works.
        const QVariantList afterReset = account(user);
        QCOMPARE(salon::data::resetPassword(user, code, QStringLiteral("again"), code), ResetResult::CodeMismatch);
        QCOMPARE(account(user), afterReset);
        QCOMPARE(salon::data::resetPassword(user, newCode, QStringLiteral("again"), code), ResetResult::Reset);
        QVERIFY(findAccount(user, QStringLiteral("again")));
    }

    void issueRecoveryCode()
    {
        QCOMPARE(addAccount(QStringLiteral("Ali"), QStringLiteral("pw"), QStringLiteral("AAAA-AAAA")),
                 AddAccountResult::Added);
        const QString password = account(QStringLiteral("Ali")).value(0).toString();
        QVERIFY(salon::data::issueRecoveryCode(QStringLiteral("Ali"), QStringLiteral("BBBB-BBBB")));
        QVERIFY(!salon::data::issueRecoveryCode(QStringLiteral("Zed"), QStringLiteral("BBBB-BBBB")));
        QCOMPARE(account(QStringLiteral("Ali")).value(0).toString(), password);
        QCOMPARE(count("users"), 1);

        QCOMPARE(salon::data::resetPassword(QStringLiteral("Ali"), QStringLiteral("AAAA-AAAA"), QStringLiteral("x"),
                                            QString()),
                 ResetResult::CodeMismatch);
        QCOMPARE(salon::data::resetPassword(QStringLiteral("Ali"), QStringLiteral("bbbbbbbb"), QStringLiteral("x"),
                                            QString()),
                 ResetResult::Reset);
        QVERIFY(findAccount(QStringLiteral("Ali"), QStringLiteral("x")));
    }

    // Four desks booking at once: writers queue instead of failing.
    void concurrentDesks()
    {
        ensureSchema();
        std::atomic<int> failures{0};
        std::vector<std::thread> desks;
        for (int desk = 0; desk < 4; ++desk) {
            desks.emplace_back([&, desk] {
                try {
                    for (int i = 0; i < 10; ++i)
                        addBooking(QStringLiteral("Desk %1").arg(desk), QStringLiteral("Fade"), qint16(i), QString());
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

    // PostgreSQL: a kept connection the server dropped is replaced unnoticed,
    // for a read and for a write.
    void droppedConnectionReplaced()
    {
        if (!postgres())
            QSKIP("only PostgreSQL keeps connections between operations");
        try {
            addBooking(QStringLiteral("Ali"), QStringLiteral("Fade"), 30, QString());
            QVERIFY(killOtherConnections() > 0);
            QCOMPARE(findFirstBooking(QStringLiteral("Ali"))->style, QStringLiteral("Fade"));
            QVERIFY(killOtherConnections() > 0);
            addBooking(QStringLiteral("Ali"), QStringLiteral("Crop"), 31, QString());
        } catch (const DatabaseError& error) {
            QFAIL(qPrintable(error.description()));
        }
        QCOMPARE(count("Booking"), 2);
    }

    // A statement that fails on a working connection (here: its table is
    // gone) is reported as a failure to use the database, not to open it, also
    // on a connection kept from an earlier operation.
    void failedStatementIsNoFailureToOpen()
    {
        addBooking(QStringLiteral("Ali"), QStringLiteral("Fade"), 30, QString());
        exec(QStringLiteral("ALTER TABLE \"Payment\" RENAME TO \"Payment_away\""));
        QString description;
        int number = 0;
        try {
            addPayment(QStringLiteral("Ali"), QStringLiteral("25"), QStringLiteral("4111111111111111"));
        } catch (const DatabaseError& error) {
            description = error.description();
            number = error.number();
        }
        exec(QStringLiteral("ALTER TABLE \"Payment_away\" RENAME TO \"Payment\""));
        QVERIFY2(description.startsWith(QStringLiteral("Cannot use the salon database at ") + location().display()),
                 qPrintable(description));
        if (postgres()) // SQLSTATE 42P01 is no number
            QCOMPARE(number, errnum::StatementFailed);
        addPayment(QStringLiteral("Ali"), QStringLiteral("25"), QStringLiteral("4111111111111111"));
        QCOMPARE(count("Payment"), 1);
    }

    // SQLite: the file is created in WAL mode, and comes back with its tables
    // when it is deleted while the application runs.
    void sqliteFileRecreated()
    {
        if (postgres())
            QSKIP("SQLite only");
        addBooking(QStringLiteral("Ali"), QStringLiteral("Fade"), 30, QString());
        QCOMPARE(column(QStringLiteral("PRAGMA journal_mode")).value(0).toString(), QStringLiteral("wal"));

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
    QCoreApplication app(argc, argv);
    // BELMARRO_TEST_BACKEND=sqlite|postgres picks one; both run by default.
    const QByteArray only = qgetenv("BELMARRO_TEST_BACKEND");
    int status = 0;
    if (only.isEmpty() || only == "sqlite") {
        TablesTest test(Location::Kind::Sqlite);
        status |= QTest::qExec(&test, argc, argv);
    }
    if (only.isEmpty() || only == "postgres") {
        TablesTest test(Location::Kind::Postgres);
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "test_tables.moc"
