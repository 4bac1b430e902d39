// The desks' own PostgreSQL role, as the salon's administrator sets it up on
// a throw-away server: a role that owns the salon's tables runs belmarro
// --grant-desk-role, after which a desk connected as the desk role books,
// takes payments and refunds, closes the day and backs up, but cannot drop,
// disable or replace a guard, empty a table or change the schema. A role
// name is taken as a name, never as SQL. Skipped without BELMARRO_TEST_PG_URL.

#include "data/accounts.h"
#include "data/book.h"
#include "data/clock.h"
#include "data/settings.h"
#include "data/till.h"
#include "tests/support/raw_db.h"
#include "tests/support/run_program.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <stdexcept>

using namespace salon;
using test::RawDb;

// Slots run in order: deskWorksAsTheDeskRole grants the desk role before guardsAreBeyondTheDesk
// checks what that granted role still cannot do. Every role created is recorded so that
// cleanupTestCase drops it.
class DeskRoleCliTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // From BELMARRO_TEST_PG_URL. This role must be able to create roles and databases. When it is
    // empty the test is skipped and cleanup does nothing.
    QString m_adminUrl;
    // This name and the two role names below end in the process id, so runs on the same server do
    // not collide.
    QString m_database;
    QString m_owner; // owns the salon's tables; no superuser
    QString m_desk;  // the desks' role
    // Every role this test created, so cleanupTestCase drops exactly those.
    QStringList m_roles;

    // Keeps the rest of the admin URL and swaps the user for `role` and the path for the test
    // database, so each connection differs only in who it acts as.
    QString urlAs(const QString& role) const
    {
        QUrl url(m_adminUrl);
        url.setUserName(role);
        url.setPath(u'/' + m_database);
        return url.toString();
    }

    // Runs --grant-desk-role while connected as `as`, naming `role` as the one to be granted.
    test::ProgramRun grant(const QString& as, const QString& role) const
    {
        return test::Program(m_dir.path())
            .run({QStringLiteral("--database"), urlAs(as), QStringLiteral("--grant-desk-role"), role});
    }

    // The server's words when it refuses `sql` run as `role`, or nothing
    // when it runs it.
    QString refusal(const QString& role, const QString& sql) const
    {
        // RawDb sends the SQL straight to the server, bypassing the application's data layer. A
        // refusal arrives as a runtime_error carrying the server's text.
        try {
            RawDb(data::parseLocation(urlAs(role))).run(sql);
        } catch (const std::runtime_error& error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_adminUrl = qEnvironmentVariable("BELMARRO_TEST_PG_URL");
        if (m_adminUrl.isEmpty())
            QSKIP("BELMARRO_TEST_PG_URL is not set; start a server with "
                  "eval \"$(tools/start-postgres.sh)\" to run the PostgreSQL tests");
        const QString pid = QString::number(QCoreApplication::applicationPid());
        m_database = QStringLiteral("belmarro_desk_role_") + pid;
        m_owner = QStringLiteral("belmarro_owner_") + pid;
        m_desk = QStringLiteral("belmarro_desk_") + pid;
        const RawDb admin(data::parseLocation(m_adminUrl));
        for (const QString& role : {m_owner, m_desk}) {
            // These names hold only letters, digits and underscores, so plain quoting via %1 is
            // enough here. Names with quotes in them go through quoted().
            admin.run(QStringLiteral("CREATE ROLE \"%1\" LOGIN").arg(role));
            m_roles << role;
        }
        // The owner role owns the database, so its first use creates the tables under that role
        // and not under the admin.
        admin.run(QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%2\"").arg(m_database, m_owner));
        // The owner's first use makes the salon's tables (and their guards).
        data::setLocation(data::parseLocation(urlAs(m_owner)));
        QVERIFY(data::signUp(QStringLiteral("olga"), QStringLiteral("pw"), QString()).account);
    }

    void cleanupTestCase()
    {
        if (m_adminUrl.isEmpty())
            return;
        const RawDb admin(data::parseLocation(m_adminUrl));
        // WITH (FORCE) ends any sessions still open on the database. The roles can only be dropped
        // once the database they own is gone.
        admin.run(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_database));
        for (const QString& role : std::as_const(m_roles))
            admin.run(QStringLiteral("DROP ROLE IF EXISTS %1").arg(quoted(role)));
    }

    // Before the grant the desk role reads nothing; after it, the desk's day
    // runs through the application as the desk role, and a backup too.
    void deskWorksAsTheDeskRole()
    {
        // Before the grant, the desk role cannot even read a table.
        QVERIFY(refusal(m_desk, QStringLiteral("SELECT 1 FROM \"Booking\"")).contains(u"permission denied"));
        const test::ProgramRun granted = grant(m_owner, m_desk);
        QVERIFY2(granted.exitCode == 0, qPrintable(granted.err));
        QVERIFY2(granted.out.startsWith(
                     QStringLiteral("The role \"%1\" may now read, add, change and delete rows").arg(m_desk)),
                 qPrintable(granted.out));

        // From here the in-process data layer connects as the desk role, so every call below runs
        // with its rights alone.
        data::setLocation(data::parseLocation(urlAs(m_desk)));
        const QDate day(2030, 6, 15);
        // Both clocks are pinned to the same day, so the 10:00 booking (600 minutes) is in the
        // future and the day closed below is the day of the payment.
        data::clock::setForTests([day] { return QDateTime(day, QTime(9, 0)); });
        data::setBookClock([day] { return QDateTime(day, QTime(8, 0)); });
        // This account's id is passed as the desk on every later call.
        const qint64 desk = data::signUp(QStringLiteral("dan"), QStringLiteral("pw"), QString()).account->id;
        QCOMPARE(data::signIn(QStringLiteral("dan"), QStringLiteral("wrong")).result, data::SignInResult::Invalid);
        QCOMPARE(data::signIn(QStringLiteral("dan"), QStringLiteral("pw")).result, data::SignInResult::SignedIn);
        const qint64 ali = data::addBarber(QStringLiteral("Ali")).id;
        const data::BookOutcome booked = data::book(
            {QStringLiteral("Sam"), QStringLiteral("Haircut"), 30, QStringLiteral("07700 900123"), day, 600, ali},
            desk);
        QVERIFY2(booked.ok(), qPrintable(booked.message));
        const auto paid = data::takePayment({.method = data::PaymentMethod::Cash,
                                             .amountMinor = 10000,
                                             .name = QStringLiteral("Sam"),
                                             .paymentFor = {booked.id, QStringLiteral("Haircut"), desk}});
        QVERIFY(paid.ok());
        QVERIFY(data::refundPayment({.paymentId = paid.value->id,
                                     .amountMinor = 1000,
                                     .reason = QStringLiteral("nick"),
                                     .deskAccount = desk})
                    .ok());
        // Counted 9000 with a float of 0 matches what the till holds: 10000 taken − 1000 refunded.
        QVERIFY(data::closeDay({.day = day, .floatMinor = 0, .countedMinor = 9000, .deskAccount = desk}).ok());
        data::clock::setForTests({});
        data::setBookClock({});

        // A backup as the desk; its restore, which drops and makes the
        // tables again, is the owner's, after which the desk is granted again.
        const QString folder = m_dir.filePath(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(folder));
        const test::Program program(m_dir.path());
        // The backup prints the copy's path on standard output. trimmed() drops the trailing
        // newline before it is handed to --restore.
        const test::ProgramRun backedUp =
            program.run({QStringLiteral("--database"), urlAs(m_desk), QStringLiteral("--backup"), folder});
        QVERIFY2(backedUp.exitCode == 0, qPrintable(backedUp.err));
        const QString copy = backedUp.out.trimmed();
        const test::ProgramRun restored =
            program.run({QStringLiteral("--database"), urlAs(m_owner), QStringLiteral("--restore"), copy});
        QVERIFY2(restored.exitCode == 0, qPrintable(restored.out + restored.err));
        // The restore made the tables again, so the grant is repeated. The desk's later sign-in
        // then shows the account came back with the copy.
        QVERIFY2(grant(m_owner, m_desk).exitCode == 0, "granted again");
        QCOMPARE(data::signIn(QStringLiteral("dan"), QStringLiteral("pw")).result, data::SignInResult::SignedIn);
    }

    // What only the tables' owner may do stays the owner's.
    void guardsAreBeyondTheDesk_data()
    {
        // Each statement names a table, trigger, function or constraint made by the application's
        // schema, and the desk role must be refused every one.
        QTest::addColumn<QString>("sql");
        const auto row = [](const char* name, const char* sql) { QTest::newRow(name) << QString::fromUtf8(sql); };
        row("drop a guard", "DROP TRIGGER \"Payment_kept\" ON \"Payment\"");
        row("disable a guard", "ALTER TABLE \"Payment\" DISABLE TRIGGER \"Payment_kept\"");
        row("disable every trigger", "ALTER TABLE \"audit\" DISABLE TRIGGER ALL");
        row("replace a guard's function",
            "CREATE OR REPLACE FUNCTION salon_refuse_change() RETURNS trigger LANGUAGE plpgsql AS "
            "$$BEGIN RETURN NEW; END$$");
        row("drop a guard's function", "DROP FUNCTION audit_append_only() CASCADE");
        row("drop the exclusion constraint", "ALTER TABLE \"Booking\" DROP CONSTRAINT \"Booking_one_place_at_a_time\"");
        row("truncate", "TRUNCATE \"Booking\"");
        row("truncate the trail", "TRUNCATE \"audit\"");
        row("drop a table", "DROP TABLE \"Refund\"");
        row("make a table", "CREATE TABLE \"copy\" (\"a\" INTEGER)");
        row("add a trigger",
            "CREATE TRIGGER \"t\" BEFORE INSERT ON \"Booking\" FOR EACH ROW EXECUTE FUNCTION salon_refuse_change()");
    }
    void guardsAreBeyondTheDesk()
    {
        QFETCH(QString, sql);
        const QString refused = refusal(m_desk, sql);
        // The server refuses with either wording depending on the statement. When it runs one, the
        // failure message says "ran".
        QVERIFY2(refused.contains(u"must be owner") || refused.contains(u"permission denied"),
                 qPrintable(sql + QStringLiteral(": ") + (refused.isEmpty() ? QStringLiteral("ran") : refused)));
    }

    // A role the server does not have, one that cannot be held, or a run by
    // a role that does not own the tables: exit 1, one line, nothing granted.
    // A strange but real name is quoted as a name.
    void refusals_data()
    {
        // An empty `as` means run as the owner, and "desk" means run as the desk role. The role
        // values "owner", "member" and "odd" are replaced in refusals().
        QTest::addColumn<QString>("as");
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // The name looks like SQL but must be treated as a name: the message repeats it whole, and
        // refusals() then checks that "Booking" still exists.
        QTest::newRow("no such role") << QString() << QStringLiteral("x\"; DROP TABLE \"Booking\"; --") << 1
                                      << "The server has no role named \"x\"; DROP TABLE \"Booking\"; --\"; make it "
                                         "first (CREATE ROLE ... LOGIN). Nothing was changed.";
        // The superuser is the admin role from the URL.
        QTest::newRow("superuser") << QString() << QUrl(qEnvironmentVariable("BELMARRO_TEST_PG_URL")).userName() << 1
                                   << "is a superuser, whom no rights can hold";
        QTest::newRow("the owner") << QString() << QStringLiteral("owner") << 1
                                   << "owns the salon's tables (or is a member of their owner)";
        QTest::newRow("a member of the owner")
            << QString() << QStringLiteral("member") << 1 << "owns the salon's tables (or is a member of their owner)";
        QTest::newRow("run by the desk") << QStringLiteral("desk") << QStringLiteral("odd") << 1
                                         << "Run this as the role that owns the salon's tables";
        // "odd" becomes a name holding quotes and spaces. Granting to it must succeed, and the
        // output shows the name with its inner quotes.
        QTest::newRow("a name to quote") << QString() << QStringLiteral("odd") << 0 << "The role \"Desk \"Two\"";
    }
    void refusals()
    {
        QFETCH(QString, as);
        QFETCH(QString, role);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const QString pid = QString::number(QCoreApplication::applicationPid());
        const RawDb admin(data::parseLocation(m_adminUrl));
        // Creates a role only once across the rows and records it for cleanup. Both "odd" rows
        // therefore share one role: the desk's failed run comes first, and the quoting row grants
        // to it afterwards.
        const auto make = [&](const QString& name, const QString& more) {
            if (!m_roles.contains(name)) {
                admin.run(QStringLiteral("CREATE ROLE %1 %2").arg(quoted(name), more));
                m_roles << name;
            }
            return name;
        };
        if (role == QStringLiteral("owner"))
            role = m_owner;
        else if (role == QStringLiteral("member"))
            role = make(QStringLiteral("belmarro_member_") + pid, QStringLiteral("IN ROLE ") + quoted(m_owner));
        else if (role == QStringLiteral("odd"))
            role = make(QStringLiteral("Desk \"Two\" ") + pid, QString());

        const test::ProgramRun run = grant(as == QStringLiteral("desk") ? m_desk : m_owner, role);
        QCOMPARE(run.exitCode, exitCode);
        // A success message goes to standard output and a refusal to standard error.
        QVERIFY2((exitCode ? run.err : run.out).contains(message), qPrintable(run.out + run.err));
        const RawDb owner(data::parseLocation(urlAs(m_owner)));
        // to_regclass gives NULL for a missing table, so this shows no statement hidden in a role
        // name ran.
        QVERIFY(!owner.value(QStringLiteral("SELECT to_regclass('\"Booking\"')")).isNull());
        if (role.startsWith(QStringLiteral("Desk"))) {
            const auto may = [&](const char* right) {
                return owner
                    .value(QStringLiteral("SELECT has_table_privilege(?, '\"Booking\"', ?)"),
                           {role, QString::fromLatin1(right)})
                    .toBool();
            };
            // INSERT holds only after the successful grant. TRUNCATE is never among the rights
            // granted.
            QCOMPARE(may("INSERT"), exitCode == 0);
            QVERIFY(!may("TRUNCATE"));
        }
    }

    // Doubles each double quote and wraps the result in double quotes, so that PostgreSQL reads it
    // as one identifier. For example, Desk "Two" 42 becomes "Desk ""Two"" 42".
    static QString quoted(const QString& name)
    {
        return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
    }
};

QTEST_GUILESS_MAIN(DeskRoleCliTest)
#include "test_desk_role_cli.moc"
