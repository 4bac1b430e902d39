// Importing the old program's Access database (--import-access): what arrives,
// what is skipped and why, what is refused, and that a refused or failed import
// leaves the database exactly as it was. Runs against SQLite and, when
// BELMARRO_TEST_PG_URL names a server, PostgreSQL (see main() at the end).

#include "data/accounts.h"
#include "data/audit.h"
#include "data/connection.h"
#include "data/dialect.h"
#include "data/error.h"
#include "data/password.h"
#include "data/salon_db.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/takings.h"
#include "import/access_import.h"
#include "screens/accounts/login_screen.h"
#include "tests/support/run_program.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

using namespace salon;
using namespace salon::data;
using namespace salon::access;
using salon::test::AppFixture;

namespace {

// Joins the BELMARRO_FIXTURES folder, fixed when the test is built, with the given file name; it
// does not check that the file exists, so a wrong name shows up later as the importer's "no such
// file" refusal.
QString fixture(const char* name)
{
    return QStringLiteral(BELMARRO_FIXTURES "/") + QString::fromLatin1(name);
}

// The users table of every fixture, in stored order, and what becomes of each
// row. This is the one place that says which accounts arrive. User names are
// compared without regard to letter case, so row 3 "priya" is taken by row 2.
struct AccountRow {
    // The row's 1-based place in the file's users table; the summary's skipped and changed entries
    // name the same number, and checkImportedRows compares the two as "row name: reason".
    int row;
    QString stored;   // user name as stored in the file
    QString password; // as stored ("" for none)
    // Compared word for word with the reason the importer reports, so a change to the importer's
    // wording must be made here too.
    QString skipped;  // why it is skipped; empty when it is imported
};
// The order matters: importedAccounts keeps it, and both the accounts' ids in the database and the
// lines of the recovery-code file must come in this order. Rows 1, 2, 5 and 6 arrive and rows 3, 4
// and 7 are skipped, which is the "4 imported, 3 skipped" the command line prints.
const QList<AccountRow> kAccounts = {
    {1, QStringLiteral("admin"), QStringLiteral("admin123"), {}},
    {2, QStringLiteral("Priya"), QStringLiteral("pr1ya!"), {}},
    {3, QStringLiteral("priya"), QStringLiteral("another one"),
     QStringLiteral("the name is taken by row 2 of the file")},
    {4, QStringLiteral("admin"), QStringLiteral("second admin"),
     QStringLiteral("the name is taken by row 1 of the file")},
    {5, QStringLiteral("Tom O'Brien"), QStringLiteral("x y z"), {}},
    {6, QStringLiteral(" lee "), QStringLiteral("pw "), {}},
    {7, QStringLiteral("nopass"), {}, QStringLiteral("no password")},
};

// Keeps the rows with no reason to skip, in stored order: rows 1, 2, 5 and 6, so four accounts.
QList<AccountRow> importedAccounts()
{
    QList<AccountRow> imported;
    for (const AccountRow& account : kAccounts) {
        if (account.skipped.isEmpty())
            imported << account;
    }
    return imported;
}

// Sign-up and the login trim spaces only.
QString trimmed(const QString& text)
{
    // Matches only runs of plain spaces at either end, not tabs or other white space: " lee "
    // becomes "lee" and "pw " becomes "pw", as the login and sign-up screens do.
    static const QRegularExpression ends(QStringLiteral("^ +| +$"));
    // QString::remove changes the string it is called on, so the text is copied first and the
    // caller's string stays as it was.
    return QString(text).remove(ends);
}

// A null QVariant of string type: a field that must arrive as SQL NULL. The comparison in
// checkImportedRows looks only at whether a value is null here, never at its type.
const QVariant kNoText = QVariant(QMetaType::fromType<QString>());
// The same for a number field, as the booking whose Age is missing.
const QVariant kNoNumber = QVariant(QMetaType::fromType<int>());

// Booking rows as they must arrive: Name, Style, Age, Contact.
const QList<QVariantList> kBookings = {
    {QStringLiteral("James Whitfield"), QStringLiteral("Haircut"), 34, QStringLiteral("+44 7700 900123")},
    {QStringLiteral("José Ñúñez"), QStringLiteral("Hair Spa"), 41, QStringLiteral("jose@example.org")},
    {QStringLiteral("James Whitfield"), QStringLiteral("Shaving"), 34, QStringLiteral("+44 7700 900123")},
    {QStringLiteral("Ravi O'Neil"), QStringLiteral("Combo(Haircut+spa+shave)"), 28, QStringLiteral("555-0100")},
    {QStringLiteral("Walk-in"), QStringLiteral("Haircut"), -1, kNoText},
    {QStringLiteral("Sam"), kNoText, kNoNumber, QStringLiteral("sam@example.org")},
    {QStringLiteral("李小龍"), QStringLiteral("Haircut"), 32767, QStringLiteral("+852 5555 0199")},
    {QStringLiteral("'; DROP TABLE Booking; --"), QStringLiteral("Shaving"), 19, QStringLiteral("x")},
};

// Payment rows as they must arrive: Name, Amount, Card_no. The card numbers are
// masked by the desk's own masking: spaces and dashes between digits dropped,
// the last four digits kept.
const QList<QVariantList> kPayments = {
    {QStringLiteral("J WHITFIELD"), QStringLiteral("100"), QStringLiteral("************1111")},
    {QStringLiteral("J NUNEZ"), QStringLiteral("200"), QStringLiteral("************0004")},
    {QStringLiteral("J WHITFIELD"), QStringLiteral("80"), QStringLiteral("************1111")},
    {QStringLiteral("R ONEIL"), QStringLiteral("380"), QStringLiteral("***********0009")},
    {QStringLiteral("CASH"), QStringLiteral("100"), kNoText},
    {QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("abc"), QStringLiteral("**")},
    {QStringLiteral("Li"), kNoText, kNoText},
};

// What the old file holds in the clear and must never reach the database.
const QStringList kClearSecrets = {
    QStringLiteral("admin123"),
    QStringLiteral("pr1ya!"),
    QStringLiteral("another one"),
    QStringLiteral("second admin"),
    QStringLiteral("x y z"),
    QStringLiteral("4111111111111111"),
    QStringLiteral("5500 0000 0000 0004"),
    QStringLiteral("4111-1111-1111-1111"),
    QStringLiteral("340000000000009"),
    QStringLiteral("0000 0000"),
};

using test::ProgramRun;

// belmarro run in `workingDir` (also its home), with PATH set to `path` when
// one is given.
ProgramRun runApp(const QStringList& arguments, const QString& workingDir, const QString& path = {})
{
    test::Program program(workingDir);
    program.inFolder(workingDir);
    // A null path keeps the PATH the test itself runs with; an empty but non-null string would
    // still be set and leave the program no tools to find.
    if (!path.isNull())
        program.withEnvironment(QStringLiteral("PATH"), path);
    // Returns the exit code and what the program wrote to its standard output and error, which the
    // command-line tests compare line by line.
    return program.run(arguments);
}

// Files only, sorted by name, so a comparison with an empty list catches any file that a failed or
// dry import left behind.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Only the recovery-code files, found by their name prefix, so other files in the folder do not
// change the count.
QStringList codesFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("belmarro-recovery-codes-*")}, QDir::Files, QDir::Name);
}

// Signs in on the real login screen; true when it says "Login successful!".
bool logsIn(AppFixture& app, const QString& username, const QString& password)
{
    // Form3 is the real login screen; typing into Text1 and Text2 and clicking Command1 goes
    // through the same path a person at the desk takes.
    Form3& login = form<Form3>();
    login.Show();
    test::type(login, "Text1", username);
    test::type(login, "Text2", password);
    // Throws away the messages shown so far, so that only what the click brings counts below.
    app.recorder.take();
    test::click(login, "Command1");
    const QList<ShownMessage> shown = app.recorder.take();
    // Closes every screen, so the next sign-in starts again from a fresh login screen instead of
    // the one this call left open.
    Screens::instance().reset();
    // A sign-in counts only when the click shows exactly one message and that message is the
    // success text; a refusal, or any second message, gives false.
    return shown.size() == 1 && shown.front().text == QStringLiteral("Login successful!");
}

} // namespace

// Built twice by main, once for each database engine, so every test slot below runs against SQLite
// and then against PostgreSQL unless it skips one of them.
class ImportTest : public QObject {
    Q_OBJECT
public:
    explicit ImportTest(Location::Kind kind)
        : m_kind(kind)
    {
    }

private:
    // Which engine this run uses; every place the SQL differs between the engines asks postgres().
    Location::Kind m_kind;
    // Holds the SQLite files, the recovery-code folders and the fake tool folders for the whole
    // run; QTemporaryDir removes it when the test object is destroyed.
    QTemporaryDir m_dir;
    // A counter shared by freshDatabase and fakeTools, so each database, codes folder and tool
    // folder gets a name of its own within the run.
    int m_databases = 0;
    QString m_pgAdminUrl;
    // The PostgreSQL databases made so far, dropped in cleanupTestCase.
    QStringList m_pgDatabases;
    // Optional so that init can build a fresh AppFixture for each test and cleanup can destroy it
    // before the next one starts.
    std::optional<AppFixture> m_app;
    QString m_codes; // this test's folder for recovery-code files

    bool postgres() const { return m_kind == Location::Kind::Postgres; }

    // Runs `sql` on a connection of the test's own to `where` and returns every
    // row; fails the test when the database refuses it.
    static QList<QVariantList> rowsAt(const Location& where, const QString& sql, bool* ok = nullptr)
    {
        // A fixed connection name: each call adds the connection, uses it and removes it, so the
        // calls never run at the same time.
        QList<QVariantList> rows;
        const QString name = QStringLiteral("import-test-peek");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(Dialect::of(where.kind).driver), name);
            configureDatabase(db, where);
            if (!db.open())
                qFatal("peek: %s", qPrintable(db.lastError().text()));
            QSqlQuery query(db);
            const bool done = query.exec(sql);
            // With `ok` given, a refused statement is reported through it and no warning is
            // printed; without it, a warning is printed and an empty list is returned.
            if (ok)
                *ok = done;
            else if (!done)
                qWarning("peek failed: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
            // Reads the rows only when the statement ran; every value is kept as a QVariant, so
            // nulls stay nulls for the comparisons.
            while (done && query.next()) {
                QVariantList row;
                for (int i = 0; i < query.record().count(); ++i)
                    row << query.value(i);
                rows << row;
            }
        }
        QSqlDatabase::removeDatabase(name);
        return rows;
    }

    // The same as rowsAt, on the database the program under test is using at the moment.
    QList<QVariantList> rows(const QString& sql, bool* ok = nullptr) { return rowsAt(location(), sql, ok); }

    // Every table's rows (and on SQLite the tables' definitions and the
    // AUTOINCREMENT counters), as text: equal snapshots mean nothing changed.
    QStringList snapshot()
    {
        // PostgreSQL lists the tables of the current schema and SQLite lists those in
        // sqlite_master; on SQLite this includes sqlite_sequence, so the AUTOINCREMENT counters
        // appear among the rows.
        const QString tablesSql =
            postgres() ? QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                        "current_schema() ORDER BY 1")
                       : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY 1");
        QStringList lines;
        // On SQLite the CREATE statements themselves go into the snapshot too, so a migration that
        // changes a table or adds an index shows up even when no row changes.
        if (!postgres()) {
            for (const QVariantList& row : rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY 2")))
                lines << row.at(0).toString() + u'|' + row.at(1).toString() + u'|' + row.at(2).toString();
        }
        for (const QVariantList& table : rows(tablesSql)) {
            const QString name = table.at(0).toString();
            QStringList tableRows;
            for (const QVariantList& row : rows(QStringLiteral("SELECT * FROM \"%1\"").arg(name))) {
                QStringList cells;
                for (const QVariant& cell : row)
                    cells << (cell.isNull() ? QStringLiteral("<null>") : cell.toString());
                tableRows << name + u':' + cells.join(u'|');
            }
            // The rows of each table are sorted because SELECT * gives no fixed order; two
            // snapshots then differ only when their contents do.
            tableRows.sort();
            lines << tableRows;
        }
        return lines;
    }

    // A database of this test's own, not created yet on SQLite.
    void freshDatabase()
    {
        // Each call moves the counter on, so a database is never used twice within a run.
        ++m_databases;
        if (!postgres()) {
            // On SQLite only the path is set and no file is made, which is what the dry run needs
            // in order to show that no database gets created.
            setLocation(parseLocation(m_dir.filePath(QStringLiteral("salon-%1.db").arg(m_databases))));
            return;
        }
        // The process id is part of the name, so two test runs against one server do not take each
        // other's databases.
        const QString name =
            QStringLiteral("belmarro_import_%1_%2").arg(QCoreApplication::applicationPid()).arg(m_databases);
        // The database is made through the administrator's URL; the new name is recorded so that
        // cleanupTestCase can drop it.
        rowsAt(parseLocation(m_pgAdminUrl), QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
        m_pgDatabases << name;
        // Keeps the host and the credentials of the administrator's URL and swaps only the
        // database named in its path.
        QUrl url(m_pgAdminUrl);
        url.setPath(u'/' + name);
        setLocation(parseLocation(url.toString()));
    }

    // The options every import here shares: one of the fixtures, and this test's codes folder, so
    // codesFiles and filesIn look in the right place.
    ImportSummary import(const char* name, bool dryRun = false)
    {
        ImportOptions options;
        options.file = fixture(name);
        options.dryRun = dryRun;
        options.codesFolder = m_codes;
        return importAccessFile(options);
    }

    // A fault in the middle of an import: a trigger that refuses the payment of
    // the row "CASH", after every account and booking went in.
    void refusePaymentsOfCash()
    {
        // PostgreSQL needs a trigger function and then a trigger that calls it; SQLite's trigger
        // raises ABORT straight from its WHEN clause.
        if (postgres()) {
            // The first four payments in kPayments are taken, and only the fifth, "CASH", is
            // refused, so rows are already in when the fault comes and the rollback has work to
            // undo.
            rows(QStringLiteral("CREATE FUNCTION refuse_cash() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                "IF NEW.\"Name\" = 'CASH' THEN RAISE EXCEPTION 'injected fault'; END IF; "
                                "RETURN NEW; END $$"));
            rows(QStringLiteral("CREATE TRIGGER refuse_cash BEFORE INSERT ON \"Payment\" FOR EACH ROW "
                                "EXECUTE FUNCTION refuse_cash()"));
        } else {
            rows(QStringLiteral("CREATE TRIGGER refuse_cash BEFORE INSERT ON \"Payment\" WHEN NEW.\"Name\" = 'CASH' "
                                "BEGIN SELECT RAISE(ABORT, 'injected fault'); END"));
        }
    }

    // A folder of fake mdbtools: each tool runs the real one, and `edits` maps a
    // tool to a sed script applied to its output.
    QString fakeTools(const QMap<QString, QString>& edits)
    {
        // Uses the same counter as freshDatabase, so making tools also moves on the number of the
        // next database.
        const QString folder = m_dir.filePath(QStringLiteral("tools-%1").arg(++m_databases));
        QDir().mkpath(folder);
        for (const char* tool : {"mdb-tables", "mdb-schema", "mdb-json"}) {
            const QString name = QString::fromLatin1(tool);
            // Looks up the real tool on the test's own PATH; the script then calls it by its full
            // path, because the script sets its own PATH.
            const QString real = QStandardPaths::findExecutable(name);
            QFile script(folder + u'/' + name);
            script.open(QIODevice::WriteOnly);
            // The script sets PATH to /usr/bin:/bin so that sed and the shell tools can be found,
            // even when the test gives the program a PATH of fake tools only.
            QString body = QStringLiteral("#!/bin/sh\nPATH=/usr/bin:/bin\n");
            // A tool with an edit pipes the real tool's output through sed; any other tool is
            // replaced by the real one through exec, with the same arguments.
            if (edits.contains(name))
                body += QStringLiteral("%1 \"$@\" | sed -e '%2'\n").arg(real, edits.value(name));
            else
                body += QStringLiteral("exec %1 \"$@\"\n").arg(real);
            script.write(body.toUtf8());
            script.close();
            // Read, write and run for the owner only; without the run bit the program could not
            // start the script.
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        return folder;
    }

    // Checks the database and the summary after a full import of a fixture; every fixture holds
    // the same rows, so the same checks serve all of them.
    void checkImportedRows(const ImportSummary& summary)
    {
        // The summary: counts, and every skipped or changed account by row.
        QCOMPARE(summary.accountRows, qint64(kAccounts.size()));
        QCOMPARE(summary.accounts, qint64(importedAccounts().size()));
        QCOMPARE(summary.bookings, qint64(kBookings.size()));
        QCOMPARE(summary.payments, qint64(kPayments.size()));
        // The bookings' customers: the two of James Whitfield (same name and
        // number) are one; every other booking has its own.
        QCOMPARE(summary.customers, qint64(kBookings.size() - 1));
        const QList<QVariantList> owners =
            rows(QStringLiteral("SELECT \"customer_id\" FROM \"Booking\" ORDER BY \"id\""));
        QCOMPARE(owners.size(), kBookings.size());
        QSet<qint64> distinct;
        for (const QVariantList& owner : owners)
            distinct.insert(owner.value(0).toLongLong());
        // The same seven, counted from the bookings' customer ids themselves and not from the
        // summary.
        QCOMPARE(distinct.size(), qsizetype(kBookings.size() - 1));
        // The first and the third bookings in id order point at the same customer.
        QCOMPARE(owners.at(0), owners.at(2));
        QStringList skipped;
        for (const SkippedAccount& account : summary.skipped)
            skipped << QStringLiteral("%1 %2: %3").arg(account.row).arg(account.username, account.reason);
        QStringList expectedSkipped;
        for (const AccountRow& account : kAccounts) {
            if (!account.skipped.isEmpty())
                expectedSkipped << QStringLiteral("%1 %2: %3").arg(account.row).arg(account.stored, account.skipped);
        }
        QCOMPARE(skipped, expectedSkipped);
        // Only row 6 is changed: its name " lee " comes in as "lee", and its password is stored
        // trimmed.
        QCOMPARE(summary.changed.size(), size_t(1));
        QCOMPARE(summary.changed.front().row, 6);
        QCOMPARE(summary.changed.front().imported, QStringLiteral("lee"));
        QVERIFY(summary.changed.front().passwordTrimmed);

        // Accounts: trimmed names in stored order, Argon2id hashes only.
        QStringList names;
        for (const QVariantList& row :
             rows(QStringLiteral("SELECT username, password, recovery FROM users ORDER BY id"))) {
            names << row.at(0).toString();
            // Both the password and the recovery code are stored as Argon2id hashes, never as text
            // from the file.
            QVERIFY(row.at(1).toString().startsWith(QStringLiteral("$argon2id$")));
            QVERIFY(row.at(2).toString().startsWith(QStringLiteral("$argon2id$")));
        }
        QStringList expectedNames;
        for (const AccountRow& account : importedAccounts())
            expectedNames << trimmed(account.stored);
        QCOMPARE(names, expectedNames);

        // Bookings and payments exactly as stored (cards masked), marked as
        // imported by this import and carrying no time.
        const QList<QVariantList> imports = rows(QStringLiteral("SELECT id, file_name, accounts, bookings, payments "
                                                                "FROM imports"));
        // A single imports row; mid(2) skips its id and file name and leaves the counts 4, 8 and
        // 7.
        QCOMPARE(imports.size(), 1);
        QCOMPARE(imports[0].mid(2),
                 (QVariantList{int(importedAccounts().size()), int(kBookings.size()), int(kPayments.size())}));
        const qint64 importId = imports[0].at(0).toLongLong();
        // Walks the columns of the expected row: a null on one side only is a mismatch, and other
        // values are compared as text, so a stored 34 equals an expected 34 whatever type the
        // driver returns. The first difference is printed with its row and field.
        const auto same = [](const QList<QVariantList>& got, const QList<QVariantList>& want) {
            if (got.size() != want.size())
                return false;
            for (qsizetype i = 0; i < got.size(); ++i) {
                for (qsizetype j = 0; j < want[i].size(); ++j) {
                    const QVariant& a = got[i][j];
                    const QVariant& b = want[i][j];
                    if (a.isNull() != b.isNull() || (!a.isNull() && a.toString() != b.toString())) {
                        qWarning("row %lld field %lld: got %s, want %s", static_cast<long long>(i),
                                 static_cast<long long>(j), qPrintable(a.isNull() ? "<null>" : a.toString()),
                                 qPrintable(b.isNull() ? "<null>" : b.toString()));
                        return false;
                    }
                }
            }
            return true;
        };
        QVERIFY(
            same(rows(QStringLiteral("SELECT \"Name\", \"Style\", \"Age\", \"Contact\" FROM \"Booking\" ORDER BY id")),
                 kBookings));
        QVERIFY(same(rows(QStringLiteral("SELECT \"Name\", \"Amount\", \"Card_no\" FROM \"Payment\" ORDER BY id")),
                     kPayments));
        // Imported payments are card payments with no tip, their whole-number
        // amounts in hundredths; any other amount stays out of the sums.
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM \"Payment\" WHERE \"method\" = 'card' AND \"tip_minor\" = 0 "
                                     "AND \"received_minor\" IS NULL"))
                     .value(0)
                     .value(0)
                     .toInt(),
                 int(kPayments.size()));
        // The amounts in hundredths: "100" becomes 10000 and "380" becomes 38000, while "abc" and
        // the missing amount stay NULL and so stay out of the sums.
        QVERIFY(same(rows(QStringLiteral("SELECT \"amount_minor\" FROM \"Payment\" ORDER BY id")),
                     {{10000}, {20000}, {8000}, {38000}, {10000}, {kNoText}, {kNoText}}));
        // Each imported row has no created_at and carries the id of the imports row, in both
        // tables.
        for (const char* table : {"Booking", "Payment"}) {
            const QList<QVariantList> marks =
                rows(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE created_at IS NULL AND import_id = %2")
                         .arg(QLatin1String(table))
                         .arg(importId));
            // The table's name picks the count: eight bookings or seven payments.
            QCOMPARE(marks.value(0).value(0).toInt(),
                     int(table == QByteArray("Booking") ? kBookings.size() : kPayments.size()));
        }
        // Imported bookings have no day, time or barber: records on no day's sheet.
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) FROM \"Booking\" WHERE \"day\" IS NULL AND \"start_min\" IS NULL "
                                     "AND \"end_min\" IS NULL AND \"barber_id\" IS NULL AND \"status\" = 'booked'"))
                     .value(0)
                     .value(0)
                     .toInt(),
                 int(kBookings.size()));
        // The takings of the current day report all seven imported payments under
        // importedPayments.
        QCOMPARE(takingsOf(QDate::currentDate()).importedPayments, qint64(kPayments.size()));
        // A name with letters outside ASCII is found again unchanged, so the text survived the
        // whole way in.
        QCOMPARE(findFirstBooking(QStringLiteral("José Ñúñez"))->style, QStringLiteral("Hair Spa"));

        // Nothing of the old file's secrets in the clear.
        const QString everything = snapshot().join(u'\n');
        for (const QString& secret : kClearSecrets)
            QVERIFY2(!everything.contains(secret), qPrintable(secret));
        // On SQLite the raw bytes of the database file, and of its write-ahead log when one
        // exists, are searched too; a log that cannot be opened adds nothing.
        if (!postgres()) {
            QByteArray bytes;
            for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
                QFile file(location().sqlitePath + suffix);
                if (file.open(QIODevice::ReadOnly))
                    bytes += file.readAll();
            }
            for (const QString& secret : kClearSecrets)
                QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(secret));
        }
    }

    // The recovery-code file: owner-only, one line per imported account, each
    // code the one whose hash the account keeps.
    void checkCodesFile(const ImportSummary& summary, bool verifyCodes)
    {
        // Exactly one codes file for the import, and the summary names it by its absolute path.
        QCOMPARE(codesFiles(m_codes).size(), 1);
        QCOMPARE(summary.codesFile, QDir(m_codes).absoluteFilePath(codesFiles(m_codes).front()));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(summary.codesFile).constData(), &info), 0);
        // The permission bits are 0600: only the owner may read or write the file.
        QCOMPARE(info.st_mode & 0777, 0600u);
        QFile file(summary.codesFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(file.readAll());
        // The file names the Access file that the codes came from.
        QVERIFY(content.contains(summary.file));
        // A line is a code of four groups of four characters from A to Z and 2 to 9, two spaces,
        // then the user name; MultilineOption makes ^ and $ match at each line.
        static const QRegularExpression line(
            QStringLiteral("^([A-Z2-9]{4}-[A-Z2-9]{4}-[A-Z2-9]{4}-[A-Z2-9]{4})  (.+)$"),
            QRegularExpression::MultilineOption);
        QStringList names;
        for (auto it = line.globalMatch(content); it.hasNext();) {
            const auto match = it.next();
            names << match.captured(2);
            // The name goes into an SQL literal, so each single quote is doubled, as for row 5's
            // name with its apostrophe.
            const QList<QVariantList> stored = rows(QStringLiteral("SELECT recovery FROM users WHERE username = '%1'")
                                                        .arg(match.captured(2).replace(u'\'', QStringLiteral("''"))));
            QCOMPARE(stored.size(), 1);
            // Verifying an Argon2id hash is slow, so only the plain fixture checks every code
            // against its hash.
            if (verifyCodes)
                QVERIFY(secret::verify(stored[0][0].toString().toLatin1(),
                                       secret::normaliseRecoveryCode(match.captured(1))));
        }
        QStringList expected;
        for (const AccountRow& account : importedAccounts())
            expected << trimmed(account.stored);
        // The names come in the order of the imported accounts, trimmed, so the file has one line
        // for each account and no other.
        QCOMPARE(names, expected);
        // No password or card number from the file appears in the codes file.
        for (const QString& secret : kClearSecrets)
            QVERIFY(!content.contains(secret));
    }

private slots:
    // A QSKIP here skips every test of the PostgreSQL run when no server is named, while the
    // SQLite run still goes ahead.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (postgres()) {
            m_pgAdminUrl = qEnvironmentVariable("BELMARRO_TEST_PG_URL");
            if (m_pgAdminUrl.isEmpty())
                QSKIP("BELMARRO_TEST_PG_URL is not set; start a server with "
                      "eval \"$(tools/start-postgres.sh)\" to run the PostgreSQL tests");
        }
    }

    // Each test gets a new application fixture, a new database and an empty codes folder numbered
    // after that database.
    void init()
    {
        m_app.emplace();
        freshDatabase();
        m_codes = m_dir.filePath(QStringLiteral("codes-%1").arg(m_databases));
        QDir().mkpath(m_codes);
    }

    // Destroys the fixture, so that no screen or message recorder of one test reaches the next.
    void cleanup() { m_app.reset(); }

    // WITH (FORCE) ends any session still connected to a database, so that the DROP does not fail
    // on a connection left open.
    void cleanupTestCase()
    {
        for (const QString& name : m_pgDatabases)
            rowsAt(parseLocation(m_pgAdminUrl),
                   QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    }

    // Every fixture brings in the same rows; the letter-case and Access 2007
    // files give what the plain one gives.
    void importsEveryFixture_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("Access 2000") << "Vudado.mdb";
        QTest::newRow("Access 2007") << "Vudado.accdb";
        QTest::newRow("other letter case") << "Vudado-letter-case.mdb";
    }

    // The letter-case and Access 2007 fixtures must give the same rows, skips and changes as the
    // plain file.
    void importsEveryFixture()
    {
        QFETCH(QString, file);
        const ImportSummary summary = import(qPrintable(file));
        // Hashing is slow on purpose: the other files, whose rows are the same,
        // check the codes and the sign-ins of two accounts only.
        const bool everyAccount = file == u"Vudado.mdb";
        checkImportedRows(summary);
        // All the imported accounts are desk accounts, so the salon still has no owner.
        QVERIFY(summary.ownerMissing);
        for (const Account& account : accounts())
            QCOMPARE(account.role, Role::Desk);
        checkCodesFile(summary, everyAccount);

        // Every imported account signs in through the login screen with its
        // password as stored, or typed as stored (the login trims it too).
        for (const AccountRow& account : importedAccounts()) {
            // The password as stored but trimmed, as the login trims what is typed.
            if (everyAccount || account.row == 1)
                QVERIFY2(logsIn(*m_app, trimmed(account.stored), trimmed(account.password)),
                         qPrintable(account.stored));
        }
        // Typed with the spaces the file held, row 6 still signs in, because the login trims both
        // fields.
        QVERIFY(logsIn(*m_app, QStringLiteral(" lee "), QStringLiteral("pw ")));
        // The skipped second "admin" did not bring its password.
        QVERIFY(!logsIn(*m_app, QStringLiteral("admin"), QStringLiteral("second admin")));
        // Clears the messages the sign-ins left behind.
        m_app->recorder.take();
    }

    // A name that is already an account stays that account's; the file's
    // account of that name is skipped.
    void skipsANameTakenInTheDatabase()
    {
        // The database already has an "admin" account, so the file's row 1 can no longer take that
        // name.
        QCOMPARE(addAccount(QStringLiteral("admin"), QStringLiteral("mine"), secret::newRecoveryCode()),
                 AddAccountResult::Added);
        const ImportSummary summary = import("Vudado.mdb");
        // Three accounts arrive instead of four.
        QCOMPARE(summary.accounts, qint64(importedAccounts().size() - 1));
        QCOMPARE(summary.skipped.front().row, 1);
        QCOMPARE(summary.skipped.front().reason, QStringLiteral("the name is taken by an account in the database"));
        // The skipped list comes in row order: row 1 (taken in the database), row 3 (taken by row
        // 2), row 4, then row 7. Row 4 is reported as taken in the database, since row 1 never
        // came in.
        QCOMPARE(summary.skipped.at(2).row, 4); // after row 3, taken by row 2 of the file
        QCOMPARE(summary.skipped.at(2).reason, QStringLiteral("the name is taken by an account in the database"));
        // The account keeps its own password; the file's password for it does not sign in.
        QVERIFY(findAccount(QStringLiteral("admin"), QStringLiteral("mine")));
        QVERIFY(!findAccount(QStringLiteral("admin"), QStringLiteral("admin123")));
    }

    void dryRunWritesNothing()
    {
        // No database yet: none is created.
        if (!postgres()) {
            const ImportSummary summary = import("Vudado.mdb", true);
            // With no database file there is nothing to check against; the counts come from the
            // file alone, and still show the four accounts and seven customers.
            QVERIFY(!summary.databaseChecked);
            QVERIFY(!QFile::exists(location().sqlitePath));
            QCOMPARE(summary.accounts, qint64(importedAccounts().size()));
            QCOMPARE(summary.customers, qint64(kBookings.size() - 1));
        }

        // A database with an account: nothing changes, and the dry run says
        // what would be skipped.
        QCOMPARE(addAccount(QStringLiteral("Priya"), QStringLiteral("mine"), secret::newRecoveryCode()),
                 AddAccountResult::Added);
        addBooking(QStringLiteral("Bo"), QStringLiteral("Haircut"), 30, QStringLiteral("555"));
        // The state before the dry run, compared with the state after it.
        const QStringList before = snapshot();
        const ImportSummary summary = import("Vudado.mdb", true);
        QVERIFY(summary.databaseChecked);
        QVERIFY(summary.dryRun);
        QCOMPARE(summary.accounts, qint64(importedAccounts().size() - 1));
        QCOMPARE(summary.skipped.front().username, QStringLiteral("Priya"));
        QCOMPARE(summary.bookings, qint64(kBookings.size()));
        QCOMPARE(summary.customers, qint64(kBookings.size() - 1));
        QCOMPARE(summary.payments, qint64(kPayments.size()));
        // A dry run makes no codes file and names none.
        QVERIFY(summary.codesFile.isEmpty());
        QCOMPARE(snapshot(), before);
        QCOMPARE(filesIn(m_codes), QStringList());
    }

    // A dry run on a database of the first release (no version recorded, none
    // of the later columns) reads it as it is: not one byte of it changes,
    // where opening it for use would migrate it. A name taken in it is still
    // found, letter case aside.
    void dryRunLeavesAnOlderDatabaseAsItIs()
    {
        // Builds the tables as the first release had them, with no schema_version table and none
        // of the later columns.
        const Location where = location();
        const QStringList version1 =
            postgres()
                ? QStringList{QStringLiteral("CREATE TABLE \"users\" (\"id\" BIGINT GENERATED BY DEFAULT AS IDENTITY "
                                             "PRIMARY KEY, \"username\" TEXT, \"password\" TEXT, \"recovery\" TEXT)"),
                              QStringLiteral(
                                  "CREATE TABLE \"Booking\" (\"id\" BIGINT GENERATED BY DEFAULT AS IDENTITY "
                                  "PRIMARY KEY, \"Name\" TEXT, \"Style\" TEXT, \"Age\" SMALLINT, \"Contact\" "
                                  "TEXT, \"created_at\" TIMESTAMPTZ NOT NULL DEFAULT now())"),
                              QStringLiteral("CREATE TABLE \"Payment\" (\"id\" BIGINT GENERATED BY DEFAULT AS IDENTITY "
                                             "PRIMARY KEY, \"Name\" TEXT, \"Amount\" TEXT, \"Card_no\" TEXT, "
                                             "\"created_at\" TIMESTAMPTZ NOT NULL DEFAULT now())")}
                : QStringList{
                      QStringLiteral("CREATE TABLE \"users\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                                     "\"username\" TEXT, \"password\" TEXT, \"recovery\" TEXT)"),
                      QStringLiteral("CREATE TABLE \"Booking\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                                     "\"Name\" TEXT, \"Style\" TEXT, \"Age\" INTEGER, \"Contact\" TEXT, "
                                     "\"created_at\" TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')))"),
                      QStringLiteral("CREATE TABLE \"Payment\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                                     "\"Name\" TEXT, \"Amount\" TEXT, \"Card_no\" TEXT, \"created_at\" TEXT "
                                     "NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')))")};
        // On SQLite the database file is made empty before the tables go in.
        if (!postgres()) {
            QFile file(where.sqlitePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        for (const QString& statement : version1)
            rowsAt(where, statement);
        // Stored in capitals, so the file's "Priya" matches it only if names are compared without
        // regard to letter case.
        rowsAt(where, QStringLiteral("INSERT INTO \"users\" (\"username\", \"password\") VALUES ('PRIYA', 'hash')"));
        // The snapshot plus every table's column names, since a migration could add columns to a
        // table without changing any row.
        const auto state = [&] {
            QStringList lines = snapshot();
            // The tables' columns too, on either engine: a migration adds some.
            for (const QVariantList& row :
                 rows(postgres() ? QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                                                  "WHERE table_schema = current_schema() ORDER BY 1, 2")
                                 : QStringLiteral("SELECT m.name, p.name FROM sqlite_master AS m, "
                                                  "pragma_table_info(m.name) AS p ORDER BY 1, 2")))
                lines << row.at(0).toString() + u'.' + row.at(1).toString();
            return lines;
        };
        const QStringList before = state();
        // The raw bytes of the file as well: the dry run must not write to the file at all, even
        // where the rows would stay the same.
        QByteArray bytes;
        if (!postgres()) {
            QFile file(where.sqlitePath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
        }

        const ImportSummary summary = import("Vudado.mdb", true);
        QVERIFY(summary.databaseChecked);
        // The file's row 2 is found taken by the older database's account.
        QCOMPARE(summary.skipped.front().username, QStringLiteral("Priya"));
        QCOMPARE(summary.skipped.front().reason, QStringLiteral("the name is taken by an account in the database"));
        QCOMPARE(state(), before);
        if (!postgres()) {
            QFile file(where.sqlitePath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(file.readAll() == bytes, "the dry run changed the database file");
        }
        QCOMPARE(filesIn(m_codes), QStringList());
    }

    void refusesASecondImportOfTheSameFile()
    {
        import("Vudado.mdb");
        // The state after the first import, which the refused imports must leave unchanged.
        const QStringList before = snapshot();
        // The same bytes under another name are the same file.
        const QString copy = m_dir.filePath(QStringLiteral("renamed-%1.mdb").arg(m_databases));
        // A copy under another name: the file is known by its content, so the copy is refused as
        // well.
        QVERIFY(QFile::copy(fixture("Vudado.mdb"), copy));
        for (const QString& file : {fixture("Vudado.mdb"), copy}) {
            ImportOptions options;
            options.file = file;
            options.codesFolder = m_codes;
            try {
                importAccessFile(options);
                QFAIL("a second import was not refused");
            } catch (const ImportRefused& refused) {
                // Only the start of the message is compared; what follows "imported on" is when
                // the first import ran.
                QVERIFY2(refused.message().startsWith(QStringLiteral("Cannot import %1: this file was already "
                                                                     "imported on 2")
                                                          .arg(file)),
                         qPrintable(refused.message()));
            }
        }
        QCOMPARE(snapshot(), before);
        // Still only the codes file of the first import.
        QCOMPARE(codesFiles(m_codes).size(), 1);
    }

    // A failure after some rows went in leaves the database as it was and no
    // recovery-code file behind.
    void failureInTheMiddleLeavesNothing_data()
    {
        QTest::addColumn<bool>("faultyPayments");
        QTest::newRow("a payment refused by the database") << true;
        QTest::newRow("the recovery codes cannot be written") << false;
    }

    void failureInTheMiddleLeavesNothing()
    {
        // Both cases make the database hold an account, a booking removed again and a payment, so
        // that a rollback has something to restore.
        QFETCH(bool, faultyPayments);
        QCOMPARE(addAccount(QStringLiteral("desk"), QStringLiteral("pw"), secret::newRecoveryCode()),
                 AddAccountResult::Added);
        addBooking(QStringLiteral("Bo"), QStringLiteral("Haircut"), 30, QStringLiteral("555"));
        addPayment(QStringLiteral("BO"), QStringLiteral("100"), QStringLiteral("4000000000000002"));
        // The booking counter now stands above every remaining id; the snapshot covers
        // sqlite_sequence on SQLite, so a rollback that lost the counter would show.
        deleteBookings(QStringLiteral("Bo")); // the counter runs ahead of the rows
        if (faultyPayments)
            refusePaymentsOfCash();
        const QStringList before = snapshot();

        ImportOptions options;
        options.file = fixture("Vudado.mdb");
        // A codes folder that does not exist: the hashes and rows are made, and then the file
        // cannot be written.
        options.codesFolder = faultyPayments ? m_codes : m_codes + QStringLiteral("/missing");
        // Both faults reach the caller as DatabaseError, after rows already went in.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, importAccessFile(options));
        QCOMPARE(snapshot(), before);
        QCOMPARE(filesIn(m_codes), QStringList());

        // The same file imports once the fault is gone.
        if (!faultyPayments)
            return;
        // PostgreSQL's DROP TRIGGER needs the table's name; SQLite's does not accept it.
        rows(QStringLiteral("DROP TRIGGER refuse_cash") + (postgres() ? QStringLiteral(" ON \"Payment\"") : QString()));
        options.codesFolder = m_codes;
        // With the trigger gone, all seven payments go in, so the failed attempt left no mark on
        // the file's import record.
        QCOMPARE(importAccessFile(options).payments, qint64(kPayments.size()));
        // A booking made at the desk afterwards gets a time and no import id; it is the only such
        // row, since "Bo" was deleted before.
        addBooking(QStringLiteral("Cy"), QStringLiteral("Haircut"), 30, QStringLiteral("555"));
        QCOMPARE(
            rows(QStringLiteral("SELECT COUNT(*) FROM \"Booking\" WHERE created_at IS NOT NULL AND import_id IS NULL"))
                .value(0)
                .value(0)
                .toInt(),
            1);
    }

    // The accounts' progress: reported on the importing thread, one account at
    // a time as both its hashes are done, up to every account. A progress call
    // that fails while the others still hash ends the import with nothing
    // written and the hashing threads stopped.
    void accountsProgressAsHashesFinish_data()
    {
        // 0 lets the importer choose how many hashes run at once; 1 hashes one account at a time.
        QTest::addColumn<int>("threads");
        QTest::newRow("as many as fit") << 0;
        QTest::newRow("one at a time") << 1;
    }

    void accountsProgressAsHashesFinish()
    {
        QFETCH(int, threads);
        QCOMPARE(addAccount(QStringLiteral("desk"), QStringLiteral("pw"), secret::newRecoveryCode()),
                 AddAccountResult::Added);
        const QStringList before = snapshot();
        ImportOptions options;
        options.file = fixture("Vudado.mdb");
        options.codesFolder = m_codes;
        options.hashThreads = threads;
        // Throws from the progress call once two accounts are done, while the other accounts may
        // still be hashing.
        const auto stopAtTwo = [](Phase phase, qint64 done, qint64) {
            if (phase == Phase::Accounts && done == 2)
                throw std::runtime_error("stopped");
        };
        // The exception thrown by the progress call is the one that leaves importAccessFile,
        // unchanged.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, importAccessFile(options, stopAtTwo));
        QCOMPARE(snapshot(), before);
        QCOMPARE(filesIn(m_codes), QStringList());

        QList<qint64> accounts;
        qint64 accountsTotal = -1;
        bool elsewhere = false;
        const ImportSummary summary = importAccessFile(options, [&](Phase phase, qint64 done, qint64 total) {
            // thread() is the test object's thread, the one that calls importAccessFile; any call
            // from another thread sets the flag.
            elsewhere = elsewhere || QThread::currentThread() != thread();
            if (phase == Phase::Accounts) {
                accounts << done;
                accountsTotal = total;
            }
        });
        QVERIFY(!elsewhere);
        // The total reported for the accounts phase equals the accounts imported.
        QCOMPARE(accountsTotal, summary.accounts); // every account hashed comes in
        QList<qint64> everyStep;
        // The expected reports are 0, 1, 2, 3 and 4 for four accounts: one at a time, in order,
        // starting at none.
        for (qint64 done = 0; done <= accountsTotal; ++done)
            everyStep << done;
        QCOMPARE(accounts, everyStep);
    }

    // How many hashes run at once: one a core, as many as fit in half the
    // memory, at least one.
    void hashesAtOnceFitCoresAndMemory_data()
    {
        QTest::addColumn<int>("cores");
        QTest::addColumn<quint64>("availableMiB");
        QTest::addColumn<int>("expected");
        // With 64 MiB a hash and half of the memory usable: half of 16384 MiB holds far more than
        // two, so two cores give two.
        QTest::newRow("plenty of memory: one a core") << 2 << quint64(16384) << 2;
        // Half of 256 MiB is 128 MiB, room for two hashes of 64 MiB, fewer than the eight cores.
        QTest::newRow("memory for two of eight cores") << 8 << quint64(256) << 2;
        QTest::newRow("half the memory holds one, just") << 4 << quint64(128) << 1;
        // Half of 100 MiB is 50 MiB, less than one hash needs, and the answer is still one.
        QTest::newRow("too little memory: still one") << 4 << quint64(100) << 1;
        QTest::newRow("nothing known: one") << 0 << quint64(0) << 1;
    }

    void hashesAtOnceFitCoresAndMemory()
    {
        QFETCH(int, cores);
        QFETCH(quint64, availableMiB);
        QFETCH(int, expected);
        QCOMPARE(secret::hashMemory(), quint64(64) * 1024 * 1024);
        // The memory is given in MiB and passed on in bytes.
        QCOMPARE(secret::hashesThatFit(cores, availableMiB * 1024 * 1024), expected);
        // On the machine running the test, at least one hash runs.
        QVERIFY(secret::concurrentHashes() >= 1);
    }

    // Several hashes at once give each secret its own hash, in order, and
    // report each as done once, on the calling thread.
    void hashesEverySecretInItsPlace()
    {
        if (postgres())
            QSKIP("the hashing is covered on SQLite");
        const QStringList secrets = {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                                     QStringLiteral("four"), QStringLiteral("five")};
        QList<qsizetype> reported;
        bool elsewhere = false;
        // The callback is given the index of each secret as its hash is done.
        const std::vector<QByteArray> hashes = secret::hashAll(secrets, [&](qsizetype index) {
            elsewhere = elsewhere || QThread::currentThread() != thread();
            reported << index;
        });
        QVERIFY(!elsewhere);
        // The reports may come in any order, so they are sorted before each index is checked to
        // appear once.
        std::sort(reported.begin(), reported.end());
        QCOMPARE(reported, (QList<qsizetype>{0, 1, 2, 3, 4}));
        QCOMPARE(qsizetype(hashes.size()), secrets.size());
        for (qsizetype i = 0; i < secrets.size(); ++i) {
            // Each hash verifies its own secret and refuses the next one; (i + 1) % size wraps
            // round, so the last is checked against the first.
            QVERIFY(secret::verify(hashes[size_t(i)], secrets.at(i)));
            QVERIFY(!secret::verify(hashes[size_t(i)], secrets.at((i + 1) % secrets.size())));
        }
    }

    // A database made before imports existed is brought up to date with its
    // rows, ids, AUTOINCREMENT counters, indexes and the check on Age intact.
    void migratesADatabaseOfTheEarlierRelease()
    {
        if (postgres())
            QSKIP("SQLite only: PostgreSQL drops NOT NULL in place");
        const Location where = location();
        {
            QFile file(where.sqlitePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Records version 1, then runs the SQLite actions of the first schema step to make that
        // version's tables.
        rowsAt(where, QStringLiteral("CREATE TABLE \"schema_version\" (\"version\" INTEGER NOT NULL)"));
        rowsAt(where, QStringLiteral("INSERT INTO \"schema_version\" VALUES (1)"));
        for (const SchemaAction& action : schemaSteps().front().sqlite)
            rowsAt(where, action.sql);
        // Three bookings, each with a time of its own, and three payments, with values given
        // through arg.
        for (int i = 1; i <= 3; ++i) {
            rowsAt(where,
                   QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"Style\", \"Age\", \"Contact\", "
                                  "\"created_at\") VALUES ('B%1', 'Haircut', %1, 'c', '2020-01-0%1 10:00:00.000')")
                       .arg(i));
            rowsAt(where, QStringLiteral("INSERT INTO \"Payment\" (\"Name\", \"Amount\", \"Card_no\") VALUES ('P%1', "
                                         "'100', '****1111')")
                              .arg(i));
        }
        // Removes B3, so the AUTOINCREMENT counter stands at 3 while the highest id is 2.
        rowsAt(where, QStringLiteral("DELETE FROM \"Booking\" WHERE \"Name\" = 'B3'"));
        const QList<QVariantList> bookingsBefore =
            rowsAt(where, QStringLiteral("SELECT * FROM \"Booking\" ORDER BY id"));

        // Brings the database up to the current schema version.
        ensureSchema();
        QCOMPARE(rows(QStringLiteral("SELECT version FROM schema_version")).value(0).value(0).toInt(), schemaVersion());
        QList<QVariantList> bookingsAfter;
        for (const QVariantList& row : rows(QStringLiteral("SELECT * FROM \"Booking\" ORDER BY id")))
            bookingsAfter << row.mid(0, bookingsBefore.constFirst().size()); // without the later columns
        QCOMPARE(bookingsAfter, bookingsBefore);
        // sqlite_autoindex names are left out, so the list holds only the indexes the schema makes
        // itself.
        QCOMPARE(rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE "
                                     "'sqlite_%' ORDER BY 1")),
                 (QList<QVariantList>{{QStringLiteral("Booking_Name")},
                                      {QStringLiteral("Booking_created_at")},
                                      {QStringLiteral("Booking_customer_id")},
                                      {QStringLiteral("Booking_day")},
                                      {QStringLiteral("Booking_name_key")},
                                      {QStringLiteral("DayClose_day")},
                                      {QStringLiteral("Payment_booking_id")},
                                      {QStringLiteral("Payment_created_at")},
                                      {QStringLiteral("Payment_day_after_close")},
                                      {QStringLiteral("Payment_import_id")},
                                      {QStringLiteral("Refund_created_at")},
                                      {QStringLiteral("Refund_day_after_close")},
                                      {QStringLiteral("Refund_payment_id")},
                                      {QStringLiteral("audit_at")},
                                      {QStringLiteral("barbers_name_key")},
                                      {QStringLiteral("booking_changes_booking_id")},
                                      {QStringLiteral("customers_contact_prefix")},
                                      {QStringLiteral("customers_name_prefix")},
                                      {QStringLiteral("customers_person")},
                                      {QStringLiteral("users_username")},
                                      {QStringLiteral("users_username_key")}}));
        bool ok = true;
        // An Age of 40000 is refused, so the check on Age survived the migration.
        rows(QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"Age\") VALUES ('Old', 40000)"), &ok);
        QVERIFY(!ok);
        // The next desk booking takes id 4, never the deleted 3, and gets a time.
        addBooking(QStringLiteral("B4"), QStringLiteral("Haircut"), 4, QStringLiteral("c"));
        QCOMPARE(rows(QStringLiteral("SELECT id, created_at IS NOT NULL FROM \"Booking\" WHERE \"Name\" = 'B4'")),
                 (QList<QVariantList>{{4, 1}}));
        // Rows of the earlier release are not imported rows, so the takings count none.
        QCOMPARE(takingsOf(QDate::currentDate()).importedPayments, qint64(0));
    }

    // --- the command line (SQLite; it shares the code above with PostgreSQL) ---

    void commandPrintsSummaryAndCodesFile()
    {
        if (postgres())
            QSKIP("the command line is covered on SQLite");
        // The codes folder serves as the program's working folder and home, so any file it writes
        // lands where filesIn looks.
        const QString work = m_codes;
        const QString database = location().sqlitePath;

        const ProgramRun dry = runApp({QStringLiteral("--database"), database, QStringLiteral("--import-access"),
                                       fixture("Vudado.mdb"), QStringLiteral("--dry-run")},
                                      work);
        QCOMPARE(dry.exitCode, 0);
        QVERIFY2(dry.out.startsWith(QStringLiteral("Dry run: nothing was written.")), qPrintable(dry.out));
        // The dry run neither makes the database nor writes a file into the working folder.
        QVERIFY(!QFile::exists(database));
        QCOMPARE(filesIn(work), QStringList());

        const ProgramRun run = runApp(
            {QStringLiteral("--database"), database, QStringLiteral("--import-access"), fixture("Vudado.mdb")}, work);
        QCOMPARE(run.exitCode, 0);
        // Not on a terminal: no progress bar.
        QCOMPARE(run.err, QString());
        for (const QString& line :
             {QStringLiteral("  accounts: 4 imported, 3 skipped\n"),
              QStringLiteral("    skipped row 4 \"admin\": the name is taken by row 1 of the file\n"),
              QStringLiteral("    skipped row 7 \"nopass\": no password\n"),
              QStringLiteral("    trimmed row 6 \" lee \": user name \"lee\", password trimmed of spaces\n"),
              QStringLiteral("  bookings: 8 imported, 0 skipped\n"),
              QStringLiteral("  customers: 7 made for the bookings (the same name and contact are one customer)\n"),
              QStringLiteral("  payments: 7 imported, 0 skipped (card numbers masked: only the last four kept)\n"),
              QStringLiteral(" still holds the passwords and card numbers in the clear: keep it safe or destroy it.\n"),
              // Imported accounts are desk accounts: the summary says how to name the owner.
              QStringLiteral("The salon has no owner yet (imported accounts are desk accounts): name one on this "
                             "computer with belmarro --make-owner NAME\n")})
            QVERIFY2(run.out.contains(line), qPrintable(run.out));
        // The import is in the audit trail, done from the command line.
        const QList<audit::Entry> trail = audit::ofDay(QDate::currentDate());
        QCOMPARE(trail.size(), 1);
        QCOMPARE(trail.first().what, QStringLiteral("import"));
        QVERIFY2(trail.first().detail.startsWith(
                     QStringLiteral("Vudado.mdb: 4 account(s), 8 booking(s), 7 payment(s) (command line")),
                 qPrintable(trail.first().detail));
        QCOMPARE(codesFiles(work).size(), 1);
        // The summary prints the codes file's absolute path on a line of its own.
        QVERIFY(run.out.contains(QDir(work).absoluteFilePath(codesFiles(work).front()) + u'\n'));
        for (const QString& secret : kClearSecrets)
            QVERIFY(!run.out.contains(secret));

        const ProgramRun again = runApp(
            {QStringLiteral("--database"), database, QStringLiteral("--import-access"), fixture("Vudado.mdb")}, work);
        // Exit code 1 and a single line on standard error.
        QCOMPARE(again.exitCode, 1);
        QVERIFY(again.err.startsWith(
            QStringLiteral("Cannot import %1: this file was already imported on ").arg(fixture("Vudado.mdb"))));
        QCOMPARE(again.err.count(u'\n'), 1);
    }

    void commandDrawsAProgressBarOnATerminal()
    {
        if (postgres())
            QSKIP("the command line is covered on SQLite");
        // util-linux's script gives the program a terminal, so it draws its progress bar.
        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        if (script.isEmpty())
            QSKIP("util-linux's script is not installed");
        // script(1) gives the import a terminal of its own.
        QProcess process;
        process.setWorkingDirectory(m_codes);
        // -q leaves out script's own messages, -e passes the program's exit code on, -c names the
        // command, and /dev/null discards the typescript.
        process.start(script, {QStringLiteral("-qec"),
                               QStringLiteral("%1 --database %2 --import-access %3")
                                   .arg(test::belmarroBinary(), location().sqlitePath, fixture("Vudado.mdb")),
                               QStringLiteral("/dev/null")});
        // Waits up to 300 seconds, since the import hashes every account.
        QVERIFY(process.waitForFinished(300000));
        QCOMPARE(process.exitCode(), 0);
        const QString shown = QString::fromUtf8(process.readAllStandardOutput());
        // Each phase's bar starts after a carriage return, which redraws the same line on the
        // terminal.
        for (const char* phase : {"Accounts", "Bookings", "Payments"})
            QVERIFY2(shown.contains(u'\r' + QLatin1String(phase)), qPrintable(shown));
        // Each phase ends at 100% with its count: four accounts, eight bookings and seven
        // payments.
        QVERIFY(shown.contains(QStringLiteral("] 100%  4/4")));
        QVERIFY(shown.contains(QStringLiteral("] 100%  8/8")));
        QVERIFY(shown.contains(QStringLiteral("] 100%  7/7")));
    }

    // Each refusal is one line naming the file and the cause, exits non-zero
    // and writes nothing.
    void refusals_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("schemaEdit"); // sed script on mdb-schema's output
        QTest::addColumn<QString>("jsonEdit");   // sed script on mdb-json's output
        QTest::addColumn<bool>("noTools");
        QTest::addColumn<QString>("cause");
        const QString plain = fixture("Vudado.mdb");
        // "TEXT" is a marker: refusals replaces it with a file of plain text that carries the .mdb
        // ending.
        QTest::newRow("not an Access database")
            << QStringLiteral("TEXT") << QString() << QString() << false << "it is not an Access database";
        // A path inside the temporary folder that nothing ever makes.
        QTest::newRow("no such file") << m_dir.filePath(QStringLiteral("nowhere.mdb")) << QString() << QString()
                                      << false << "no such file";
        QTest::newRow("none of the salon's tables")
            << fixture("not-a-salon.mdb") << QString() << QString() << false
            << "it holds none of the salon's tables (users, Booking, Payment); its tables: Customers";
        // The sed script deletes the line naming [Age] from mdb-schema's output, so the table
        // seems to have no such field.
        QTest::newRow("a field missing") << plain << QStringLiteral("/\\[Age\\]/d") << QString() << false
                                         << "its table Booking has no field Age";
        // The message gives the table's name as the file stores it and the field's name as the
        // salon spells it.
        QTest::newRow("a field missing, other letter case")
            << fixture("Vudado-letter-case.mdb") << QStringLiteral("/\\[card_NO\\]/d") << QString() << false
            << "its table PAYMENT has no field Card_no";
        // Row 2's Age turned from a number into text in mdb-json's output.
        QTest::newRow("an Age that is not a number")
            << plain << QString() << QStringLiteral("s/\"Age\":41/\"Age\":\"41\"/") << false
            << "row 2 of the table Booking: the field Age holds \"41\", not a whole number from -32768 to 32767";
        // 32768 is one more than the top of the range, in row 7.
        QTest::newRow("an Age out of range")
            << plain << QString() << QStringLiteral("s/\"Age\":32767/\"Age\":32768/") << false
            << "row 7 of the table Booking: the field Age holds 32768, not a whole number from -32768 to 32767";
        QTest::newRow("an Amount that is not text")
            << plain << QString() << QStringLiteral("s/\"Amount\":\"abc\"/\"Amount\":7/") << false
            << "row 6 of the table Payment: the field Amount is not text";
        // Cuts row 7 off after its first key, so its JSON object never closes.
        QTest::newRow("a row that cannot be read")
            << plain << QString() << QStringLiteral("s/^{\"Name\":\"Li\"}$/{\"Name\":/") << false
            << "row 7 of the table Payment could not be read (unterminated object)";
        // PATH points at a folder that is never made, so no tool of mdbtools can be found.
        QTest::newRow("mdbtools missing") << plain << QString() << QString() << true
                                          << "mdbtools is not installed (mdb-tables was not found on PATH); install "
                                             "the package mdbtools";
    }

    void refusals()
    {
        if (postgres())
            QSKIP("the refusals come before the database is touched; covered on SQLite");
        QFETCH(QString, file);
        QFETCH(QString, schemaEdit);
        QFETCH(QString, jsonEdit);
        QFETCH(bool, noTools);
        QFETCH(QString, cause);
        // Writes a file of plain text under the .mdb name, so the refusal comes from what the file
        // holds and not from its ending.
        if (file == u"TEXT") {
            file = m_dir.filePath(QStringLiteral("notes.mdb"));
            QFile text(file);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("Standard Jet DB? No: a list of customers, typed by hand.\n");
        }
        QMap<QString, QString> edits;
        if (!schemaEdit.isEmpty())
            edits.insert(QStringLiteral("mdb-schema"), schemaEdit);
        if (!jsonEdit.isEmpty())
            edits.insert(QStringLiteral("mdb-json"), jsonEdit);
        // Each case runs with a PATH of fake tools, edited or not, except the case that runs with
        // no tools at all.
        const QString path = noTools ? m_dir.filePath(QStringLiteral("empty-path")) : fakeTools(edits);

        // Makes the database and puts a row in it, so the snapshot shows any change the refused
        // import makes.
        addBooking(QStringLiteral("Bo"), QStringLiteral("Haircut"), 30, QStringLiteral("555"));
        const QStringList before = snapshot();
        const ProgramRun run =
            runApp({QStringLiteral("--database"), location().sqlitePath, QStringLiteral("--import-access"), file},
                   m_codes, path);
        // A refusal exits with 1, prints nothing on standard output, and on standard error prints
        // exactly the one line naming the file and the cause.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, QStringLiteral("Cannot import %1: %2\n").arg(file, cause));
        QCOMPARE(snapshot(), before);
        QCOMPARE(filesIn(m_codes), QStringList());
    }

    // The 50,000-row file (xz-compressed in the repository), run by the slow
    // suite only: every row arrives, the 200 accounts sign in.
    void importsTheFiftyThousandRowFile()
    {
        if (qEnvironmentVariableIsEmpty("BELMARRO_TEST_50K"))
            QSKIP("set BELMARRO_TEST_50K=1 (ctest -L slow) to import the 50,000-row file");
        // The test decompresses the file with xz into the temporary folder, allowing up to 120
        // seconds.
        const QString file = m_dir.filePath(QStringLiteral("Vudado-50k.mdb"));
        QProcess xz;
        xz.setStandardOutputFile(file);
        xz.start(QStringLiteral("xz"), {QStringLiteral("-dc"), fixture("Vudado-50k.mdb.xz")});
        QVERIFY(xz.waitForFinished(120000));
        QCOMPARE(xz.exitCode(), 0);

        ImportOptions options;
        options.file = file;
        options.codesFolder = m_codes;
        const ImportSummary summary = importAccessFile(options);
        QCOMPARE(summary.accounts, qint64(200));
        QCOMPARE(summary.bookings, qint64(50000));
        QCOMPARE(summary.payments, qint64(50000));
        // Seven thousand nine hundred nineteen names but contacts that differ, so every booking
        // gets its own customer.
        QCOMPARE(summary.customers, qint64(50000)); // no two rows share both name and number
        QVERIFY(summary.skipped.empty());
        const QStringList styles = {QStringLiteral("Haircut"), QStringLiteral("Hair Spa"), QStringLiteral("Shaving"),
                                    QStringLiteral("Combo(Haircut+spa+shave)")};
        const QStringList prices = {QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("80"),
                                    QStringLiteral("380")};
        // Row 7919 shows how the names wrap round: its name is "Customer 0", as row 0's, its style
        // is 7919 % 4 = 3, the combo, its Age is 18 + 59 = 77, and its contact is 555-7919, which
        // keeps it apart from row 0.
        for (const int i : {0, 1, 7919, 49999}) {
            const QList<QVariantList> booking = rows(
                QStringLiteral("SELECT \"Name\", \"Style\", \"Age\", \"Contact\" FROM \"Booking\" ORDER BY id LIMIT 1 "
                               "OFFSET %1")
                    .arg(i));
            QCOMPARE(booking.value(0),
                     (QVariantList{QStringLiteral("Customer %1").arg(i % 7919), styles.at(i % 4), 18 + i % 60,
                                   QStringLiteral("555-%1").arg(i % 10000, 4, 10, QLatin1Char('0'))}));
            const QList<QVariantList> payment =
                rows(QStringLiteral("SELECT \"Name\", \"Amount\", \"Card_no\" FROM \"Payment\" ORDER BY id LIMIT 1 "
                                    "OFFSET %1")
                         .arg(i));
            // A 16-digit number: "4" followed by i padded with zeroes to 15 digits, masked by the
            // program's own masking function.
            const QString card = QStringLiteral("4%1").arg(i, 15, 10, QLatin1Char('0'));
            QCOMPARE(payment.value(0), (QVariantList{QStringLiteral("CARD HOLDER %1").arg(i % 7919), prices.at(i % 4),
                                                     maskCardNumber(card)}));
        }
        QCOMPARE(takingsOf(QDate::currentDate()).importedPayments, qint64(50000));
        // One of the 200 accounts signs in with its password, so the hashes of the large import
        // work.
        QVERIFY(logsIn(*m_app, QStringLiteral("desk199"), QStringLiteral("pass199")));
        m_app->recorder.take();
    }
};

int main(int argc, char** argv)
{
    // QStandardPaths uses its test locations, so the tests never touch the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("belmarro-tests"));
    salon::runtime::applyLook();
    // BELMARRO_TEST_BACKEND=sqlite|postgres picks one; both run by default.
    const QByteArray only = qgetenv("BELMARRO_TEST_BACKEND");
    int status = 0;
    // qExec returns the number of failed tests; OR-ing them keeps the status non-zero when either
    // engine fails.
    if (only.isEmpty() || only == "sqlite") {
        ImportTest test(Location::Kind::Sqlite);
        status |= QTest::qExec(&test, argc, argv);
    }
    if (only.isEmpty() || only == "postgres") {
        // A new test object for PostgreSQL, with a temporary folder and a counter of its own.
        ImportTest test(Location::Kind::Postgres);
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "test_import.moc"
