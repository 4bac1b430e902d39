// Where the database lives (command line, environment, URL rules), what
// happens when that place cannot work, and the pure helpers: card masking and
// recovery codes.

#include "data/connection.h"
#include "data/error.h"
#include "data/password.h"
#include "data/salon_db.h"
#include "data/settings.h"
#include "tests/support/raw_db.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace salon::data;

namespace {

// A TCP port on 127.0.0.1 where nothing listens: bound once, then released.
int closedPort()
{
    // The zeroed sockaddr_in leaves the port at 0, so bind asks the system for any free loopback
    // port, and getsockname writes the chosen port back into address before the socket is closed
    // and the port released.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    // sin_port is held in network byte order, so ntohs turns it into the plain number that goes
    // into a URL.
    return ntohs(address.sin_port);
}

} // namespace

// QtTest runs each private slot as a test; a slot named X_data fills a table of rows, and X then
// runs once per row, reading that row's columns with QFETCH.
class LocationTest : public QObject {
    Q_OBJECT

private slots:
    void parseLocation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("expected"); // the absolute path, or the URL
        QTest::newRow("absolute path") << "/srv/salon/Vudado.db" << false << "/srv/salon/Vudado.db";
        // A relative name is expected back made absolute against the process's current folder: run
        // from /home/desk, salon.db becomes /home/desk/salon.db.
        QTest::newRow("relative path") << "salon.db" << false << QDir::current().absoluteFilePath("salon.db");
        QTest::newRow("postgresql URL") << "postgresql://desk@db.example:5433/salon" << true
                                        << "postgresql://desk@db.example:5433/salon";
        QTest::newRow("postgres URL, socket folder")
            << "postgres:///salon?host=/var/run/postgresql" << true << "postgres:///salon?host=/var/run/postgresql";
    }

    void parseLocation()
    {
        QFETCH(QString, text);
        QFETCH(bool, postgres);
        QFETCH(QString, expected);
        const Location location = salon::data::parseLocation(text);
        QCOMPARE(location.kind == Location::Kind::Postgres, postgres);
        QCOMPARE(postgres ? location.url : location.sqlitePath, expected);
        // display() must equal the expected path or URL with the platform's own separators, so it
        // is unchanged where the separator is already a slash.
        QCOMPARE(location.display(), QDir::toNativeSeparators(expected));
    }

    void refusedLocations_data()
    {
        QTest::addColumn<QString>("text");
        // Text the refusal's description must contain: for the password rows, where the password
        // belongs instead; for another scheme, the rejected URL itself.
        QTest::addColumn<QString>("mentions");
        QTest::newRow("password in URL") << "postgresql://desk:secret@db/salon"
                                         << "PGPASSWORD";
        QTest::newRow("password in query") << "postgresql://desk@db/salon?password=secret"
                                           << "~/.pgpass";
        QTest::newRow("other scheme") << "mysql://desk@db/salon"
                                      << "mysql://desk@db/salon";
        // Whitespace alone is expected to count as empty, so the text is trimmed before this
        // check.
        QTest::newRow("empty") << "  "
                               << "empty";
    }

    void refusedLocations()
    {
        QFETCH(QString, text);
        QFETCH(QString, mentions);
        try {
            salon::data::parseLocation(text);
            QFAIL("accepted");
        } catch (const DatabaseError& error) {
            // Every kind of refusal carries the same number, BadLocation; only the description
            // tells them apart.
            QCOMPARE(error.number(), salon::data::errnum::BadLocation);
            QVERIFY2(error.description().contains(mentions), qPrintable(error.description()));
            // Whatever the reason for refusing, the password text given in the URL must never be
            // echoed back in the message.
            QVERIFY(!error.description().contains(QStringLiteral("secret")));
        }
    }

    void postgresParams()
    {
        // The user is percent-decoded ("front%20desk" gives "front desk"), the empty host in the
        // authority is taken from the host query parameter, and the remaining parameter lands in
        // options.
        const PostgresParams params = salon::data::postgresParams(
            QStringLiteral("postgresql://front%20desk@/salon?host=/var/run/postgresql&port=5433&sslmode=require"));
        QCOMPARE(params.host, QStringLiteral("/var/run/postgresql"));
        QCOMPARE(params.port, 5433);
        QCOMPARE(params.user, QStringLiteral("front desk"));
        QCOMPARE(params.database, QStringLiteral("salon"));
        // Options are ';'-separated key='value' pairs whose order is not fixed, so only membership
        // is checked.
        QVERIFY(params.options.split(u';').contains(QStringLiteral("sslmode='require'")));
    }

    void resolveLocation_data()
    {
        // Table rows cannot hold std::nullopt, so "-" stands for the option being absent.
        QTest::addColumn<QString>("option"); // "-" when --database was not given
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("expected");
        QTest::newRow("option") << "/a.db"
                                << ""
                                << "/a.db";
        QTest::newRow("option beats environment") << "/b.db"
                                                  << "/e.db"
                                                  << "/b.db";
        QTest::newRow("environment") << "-"
                                     << "/e.db"
                                     << "/e.db";
    }

    void resolveLocation()
    {
        QFETCH(QString, option);
        QFETCH(QString, environment);
        QFETCH(QString, expected);
        // The variable is set for every row, even to an empty value, and removed straight after
        // resolving so that no later test sees it.
        qputenv(kDatabaseEnv, environment.toUtf8());
        const Location location =
            salon::data::resolveLocation(option == u"-" ? std::nullopt : std::optional<QString>(option));
        qunsetenv(kDatabaseEnv);
        QCOMPARE(location.sqlitePath, expected);
    }

    void defaultLocation()
    {
        // Test mode sends QStandardPaths to a test-only folder; removing it first makes
        // resolveLocation create it, which the isDir check proves.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName(QStringLiteral("belmarro-data-test"));
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir(folder).removeRecursively();
        const Location location = salon::data::resolveLocation(std::nullopt);
        QCOMPARE(location.sqlitePath, QDir(folder).filePath(QString::fromLatin1(kDefaultFileName)));
        QVERIFY(QFileInfo(folder).isDir());

        // The folder and a new database in it (with its write-ahead files) are
        // the owner's alone: they hold customers' details and password hashes.
        const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        // The folder must be mode 0700; QFileInfo reports the Owner and User flags alike because
        // the test process owns it.
        QCOMPARE(QFileInfo(folder).permissions(), ownerOnly | QFile::ExeOwner | QFile::ExeUser);
        ::umask(022);
        setLocation(location);
        // Looking for a name that has no booking opens and creates the database without adding any
        // rows.
        findFirstBooking(QStringLiteral("nobody"));
        // The write-ahead files exist while a connection is open.
        salon::test::withRawDb(location, [&](salon::test::RawDb& db) {
            db.run(QStringLiteral("SELECT COUNT(*) FROM \"Booking\""));
            // The empty suffix checks the main file, and the other two are the files that exist
            // while the open connection is in write-ahead mode.
            for (const char* suffix : {"", "-wal", "-shm"}) {
                const QString file = location.sqlitePath + QLatin1String(suffix);
                QVERIFY2(QFileInfo::exists(file), qPrintable(file));
                QCOMPARE(QFileInfo(file).permissions(), ownerOnly);
            }
        });
        QDir(folder).removeRecursively();
    }

    // A place that cannot hold the database gives an error naming it, and
    // leaves no file behind.
    void unusableLocations_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing folder") << "missing folder";
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("server down") << "server down";
    }

    void unusableLocations()
    {
        QFETCH(QString, kind);
        // The temporary folder and everything in it are deleted when dir goes out of scope.
        QTemporaryDir dir;
        QString where;
        if (kind == u"missing folder") {
            where = dir.filePath(QStringLiteral("gone/salon.db"));
        } else if (kind == u"garbage") {
            where = dir.filePath(QStringLiteral("salon.db"));
            QFile file(where);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 4096 copies of a single byte make a file that is not a database; afterwards its
            // content must still be exactly these bytes.
            file.write(QByteArray(4096, '\x5a'));
        } else {
            where = QStringLiteral("postgresql://postgres@127.0.0.1:%1/salon").arg(closedPort());
        }
        setLocation(salon::data::parseLocation(where));
        // A second attempt must fail the same way, so a first failure leaves nothing behind that
        // lets a later write through or changes its error.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                addBooking(QStringLiteral("Ali"), QStringLiteral("Fade"), 30, QString());
                QFAIL("no error");
            } catch (const DatabaseError& error) {
                // The description must name the place in full: the file path, or the URL with its
                // port.
                QVERIFY2(error.description().contains(where), qPrintable(error.description()));
                QVERIFY(error.number() != 0);
            }
        }
        QVERIFY_THROWS_EXCEPTION(DatabaseError, findFirstBooking(QStringLiteral("Ali")));
        // The missing parent folder must not have been created while trying to open the file.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
        if (kind == u"garbage") {
            QFile file(where);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray(4096, '\x5a'));
        }
    }

    void maskCardNumber_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("masked");
        // All but the last four characters become '*', and four or fewer are all masked: "12345"
        // gives "*2345".
        QTest::newRow("16 digits") << "4111111111111111"
                                   << "************1111";
        QTest::newRow("five") << "12345"
                              << "*2345";
        QTest::newRow("four") << "1234"
                              << "****";
        QTest::newRow("two") << "12"
                             << "**";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("spaces between digits dropped") << "4111 1111"
                                                       << "****1111";
        QTest::newRow("dashes between digits dropped") << "4111-1111-1111-1111"
                                                       << "************1111";
        // Spaces and dashes between two ASCII digits are dropped before masking, so "4111 - 1111"
        // leaves eight digits and four stars.
        QTest::newRow("a run between digits dropped") << "4111 - 1111"
                                                      << "****1111";
        QTest::newRow("spaces around kept") << " 4111 "
                                            << "**111 ";
        // Separators next to a letter stay and are counted: "card 4111-x" has 11 characters, so 7
        // stars and "11-x".
        QTest::newRow("separators beside letters kept") << "card 4111-x"
                                                        << "*******11-x";
        QTest::newRow("separators alone kept") << " - "
                                               << "***";
        // Arabic-Indic digits are not treated as digits for dropping separators, so all five
        // characters are kept and one star is added.
        QTest::newRow("other digits' separators kept") << "١٢ ٣٤"
                                                       << "*٢ ٣٤";
        // Characters are counted as code points, not UTF-16 units: six of them here, so two stars.
        QTest::newRow("emoji counted once") << "💳💳12💳4"
                                            << "**12💳4";
        QTest::newRow("emoji only") << "💳💳💳"
                                    << "***";
    }

    void maskCardNumber()
    {
        QFETCH(QString, card);
        QFETCH(QString, masked);
        QCOMPARE(salon::data::maskCardNumber(card), masked);
    }

    void recoveryCodes()
    {
        // Four groups of four separated by dashes; the alphabet is A–H, J, K, M, N, P–Z and 2–9,
        // that is 8 + 4 + 11 + 8 = 31 characters.
        static const QRegularExpression format(QStringLiteral("^[A-HJKMNP-Z2-9]{4}(-[A-HJKMNP-Z2-9]{4}){3}$"));
        QSet<QChar> seen;
        QSet<QString> codes;
        for (int i = 0; i < 300; ++i) {
            const QString code = secret::newRecoveryCode();
            QVERIFY2(format.match(code).hasMatch(), qPrintable(code));
            codes.insert(code);
            for (QChar c : code)
                seen.insert(c);
        }
        // All 300 codes must differ, and across their 4800 characters every one of the 31 must
        // appear at least once.
        QCOMPARE(codes.size(), 300);
        QCOMPARE(seen.size(), 31 + 1); // the whole alphabet, and the dash
        // Normalising trims the code, drops inner spaces and dashes, and upper-cases: " abcd-EfGh
        // 2345 " gives "ABCDEFGH2345".
        QCOMPARE(secret::normaliseRecoveryCode(QStringLiteral(" abcd-EfGh 2345 ")), QStringLiteral("ABCDEFGH2345"));
    }
};

// The main runs the tests under a QCoreApplication, without a GUI; the moc include supplies the
// Q_OBJECT code for a class declared in this .cpp file.
QTEST_GUILESS_MAIN(LocationTest)
#include "test_location.moc"
