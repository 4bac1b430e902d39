// Backups: a snapshot taken while another process stores bookings, a round
// trip through a restore, files a restore must refuse, thinning, a disk that
// fills, a missing second folder, a desk holding the database, the automatic
// backup's spacing with a clock of the test's own, and the same round trip on
// PostgreSQL.

#include "backup/backup.h"
#include "backup/desk_lock.h"
#include "backup/restore.h"
#include "backup/snapshot.h"
#include "data/book.h"
#include "data/connection.h"
#include "data/customers.h"
#include "data/salon_db.h"
#include "data/settings.h"
#include "data/till.h"
#include "reports/backup_report.h"
#include "tests/reliability/rows.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/raw_db.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>

#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace salon;
using namespace salon::reliability;
using salon::test::buildVersion;
using salon::test::RawDb;

using salon::test::FileSizeLimit;

namespace {

// The fixed clock given to backupNow, restore, automaticBackup and toThin, so stamps and spacing
// do not depend on when the test runs; a backup taken at it is named Vudado-20260615-120000.db,
// the yyyyMMdd-HHmmss of 2026-06-15 12:00:00.
const QDateTime kNow(QDate(2026, 6, 15), QTime(12, 0)); // a Monday

// Every row of the salon's tables, every field, in id order. A table a
// database of an earlier version does not have yet is left out.
using Snapshot = QMap<QString, QList<QVariantList>>;

// Reads each listed table through a raw connection and turns every value into a string, so two
// snapshots compare equal when the text of every field matches, whatever type the driver reported.
Snapshot snapshot(const data::Location& location)
{
    const RawDb db(location);
    Snapshot result;
    // Nine tables are read; any other table is outside the comparison.
    for (const char* table : {"users", "Booking", "Payment", "barbers", "barber_hours", "booking_changes", "Refund",
                              "DayClose", "DayReopen"}) {
        // barber_hours is ordered by barber, then weekday, and the others by id, so both sides of
        // a comparison list rows in the same order.
        const char* order = table == QByteArrayView("barber_hours") ? "\"barber_id\", \"weekday\"" : "\"id\"";
        QSqlQuery query;
        // A query that throws, as for a table an older schema lacks, skips that table altogether:
        // it gets no entry at all, so a table absent on both sides still compares equal.
        try {
            query = db.run(
                QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(QLatin1String(table), QLatin1String(order)));
        } catch (const std::runtime_error&) {
            continue;
        }
        // Taking the entry before reading any row gives a table with no rows an empty list, which
        // differs from a table that is missing.
        QList<QVariantList>& rows = result[QString::fromLatin1(table)];
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i).toString();
            rows << row;
        }
    }
    return result;
}

// A closed session leaves PostgreSQL's list of sessions a moment later.
void waitForNoSessions(const data::Location& location)
{
    // Polls at most 200 times with 50 ms between, about ten seconds, then returns without failing
    // even if sessions remain.
    for (int i = 0; i < 200; ++i) {
        // Each pass opens its own connection and leaves it out through pg_backend_pid; only client
        // backends on the current database count, not the server's background processes.
        const int others = RawDb(location)
                               .value(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                     "current_database() AND pid <> pg_backend_pid() AND "
                                                     "backend_type = 'client backend'"))
                               .toInt();
        if (others == 0)
            return;
        QThread::msleep(50);
    }
}

// Opens a backup file as a database location and snapshots it, so a copy can be compared with the
// live data.
Snapshot snapshotOf(const QString& file)
{
    return snapshot(data::parseLocation(file));
}

// A barber with a break, and bookings of his for tomorrow: one arrived, one
// cancelled, one paid; a cash payment with a tip, partly refunded, and today
// closed and reopened.
void fillBook(const data::Location& location)
{
    // Points the data layer at this location, since the data:: calls below take no location of
    // their own.
    data::setLocation(location);
    const qint64 ali = data::addBarber(QStringLiteral("Ali")).id;
    // Starts from the salon's opening hours and gives every day the same pause, 13*60 to 14*60,
    // that is minutes 780 to 840 after midnight.
    data::WeekHours hours = data::salonHours();
    for (data::DayHours& day : hours)
        day.pause = data::TimeRange{13 * 60, 14 * 60};
    QVERIFY(data::setBarberHours(ali, hours).ok());
    // The real date, not kNow: the bookings are for tomorrow by the computer's clock.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    QList<qint64> ids;
    for (int i = 0; i < 3; ++i) {
        // Three 30-minute bookings at 10*60 + i*30 minutes, that is 600, 630 and 660 (10:00,
        // 10:30, 11:00), back to back and clear of the pause, named "Book 0" to "Book 2".
        const data::BookOutcome booked = data::book({QStringLiteral("Book %1").arg(i), QStringLiteral("Haircut"), 30,
                                                     QStringLiteral("555"), tomorrow, 10 * 60 + i * 30, ali, false},
                                                    data::DeskUser(3));
        QVERIFY2(booked.ok(), qPrintable(booked.message));
        ids << booked.id;
    }
    // The first arrives for desk user 3, the second is cancelled by desk user 1, and the third is
    // paid by card just below.
    QVERIFY(data::setStatus(ids[0], data::Status::Arrived, data::DeskUser(3)).ok());
    QVERIFY(data::setStatus(ids[1], data::Status::Cancelled, data::DeskUser(1)).ok());
    // The card payment is tied to the third booking's id.
    data::addPayment(QStringLiteral("Book 2"), QStringLiteral("100"), QStringLiteral("4111"), {ids[2], {}, {}});
    data::NewPayment cash;
    cash.method = data::PaymentMethod::Cash;
    // Amounts are in minor units: 2550 charged, 50 of tip, 3000 handed over.
    cash.amountMinor = 2550;
    cash.tipMinor = 50;
    cash.receivedMinor = 3000;
    cash.paymentFor.deskAccount = 3;
    const data::Checked<data::StoredPayment> paid = data::takePayment(cash);
    QVERIFY2(paid.ok(), qPrintable(paid.refusal));
    // Refunds 1000 of the payment's 2550 minor units, with a reason.
    QVERIFY(data::refundPayment({paid.value->id, 1000, {}, QStringLiteral("short cut"), 1}).ok());
    data::CloseRequest close;
    // The close is for today's real date, while the bookings are for tomorrow.
    close.day = QDate::currentDate();
    close.countedMinor = 2000;
    close.deskAccount = 1;
    QVERIFY(data::closeDay(close).ok());
    QVERIFY(data::reopenDay(close.day, QStringLiteral("counted again"), 1).ok());
}

// Stores `count` bookings and payments and two accounts (written directly:
// hashing passwords would only slow the test).
void fill(const data::Location& location, const QString& tag, int count)
{
    data::setLocation(location);
    // One booking goes through the data layer before any raw INSERT runs against its tables; it
    // carries no tag, so counts by tag leave it out.
    data::addBooking(QStringLiteral("first"), QStringLiteral("Shave"), 30, QStringLiteral("555"));
    const RawDb db(location);
    // On SQLite the whole loop is one transaction; on PostgreSQL each INSERT is committed by
    // itself.
    const bool sqlite = location.kind == data::Location::Kind::Sqlite; // one transaction: faster
    if (sqlite)
        db.run(QStringLiteral("BEGIN"));
    for (int i = 0; i < count; ++i) {
        // expectedBooking and expectedPayment give the row for a tag and index, the same rows the
        // checks later look up by name.
        const data::Booking b = expectedBooking(tag, i);
        // name_key is filled with customerNameKey of the name alongside the name itself.
        db.run(QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"name_key\", \"Style\", \"Age\", \"Contact\") "
                              "VALUES (?, ?, ?, ?, ?)"),
               {b.name, data::customerNameKey(b.name), b.style, *b.age, b.contact});
        const PaymentRow p = expectedPayment(tag, i);
        // The card number is stored only in the form maskCardNumber returns.
        db.run(QStringLiteral("INSERT INTO \"Payment\" (\"Name\", \"Amount\", \"Card_no\") VALUES (?, ?, ?)"),
               {p.name, p.amount, data::maskCardNumber(p.cardNumber)});
    }
    // Each account is added only when its username is absent, so a second fill on the same
    // location, as several tests make, adds no second copy.
    for (const char* user : {"clerk", "owner"})
        if (db.value(QStringLiteral("SELECT COUNT(*) FROM \"users\" WHERE \"username\" = ?"),
                     {QString::fromLatin1(user)})
                .toInt() == 0)
            db.run(
                QStringLiteral("INSERT INTO \"users\" (\"username\", \"password\", \"recovery\") VALUES (?, ?, ?)"),
                {QString::fromLatin1(user), QStringLiteral("hash-of-") + QLatin1String(user), QStringLiteral("code")});
    if (sqlite)
        db.run(QStringLiteral("COMMIT"));
}

// Returns an empty array when the file cannot be opened; a SHA-256 digest is 32 bytes, so a
// missing file never matches a real one.
QByteArray hashOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The files of a folder (hidden ones too) with a hash of each.
QMap<QString, QByteArray> folderState(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    // QDir::Hidden brings in dot files such as the backup folder's state file; only names are
    // keys, and subfolders are not entered.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        files.insert(name, hashOf(dir.filePath(name)));
    return files;
}

// Only files named Vudado-*, sorted by name; the stamp in a name runs yyyyMMdd-HHmmss, so name
// order is time order, oldest first.
QStringList backupsIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("Vudado-*")}, QDir::Files, QDir::Name);
}

// Sets an environment variable for the object's lifetime, then puts back the earlier value, or
// removes the variable if it had none.
class EnvironmentVariable {
public:
    // Records whether the variable was set before overwriting it; qgetenv alone returns an empty
    // array both for unset and for set to empty.
    EnvironmentVariable(const char* name, const QByteArray& value)
        : m_name(name)
        , m_old(qgetenv(name))
        , m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~EnvironmentVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // No copies: two destructors would each restore the variable.
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    // Only the pointer is kept, not the text, so the name must outlive the object; string literals
    // do.
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

// Makes `folder` a folder this thread cannot write into, root or not: its
// write permission goes, and a test run as root also gives up its right to
// override file permissions (the file-system user id of "nobody", this thread
// only), after handing `tree` to that user so that everything else in it stays
// as usable as before.
class UnwritableFolder {
public:
    // As root it hands the tree to nobody, lowers this thread's file-system ids and then removes
    // write permission; as any other user only the chmod to 0500, owner read and search without
    // write, is done.
    UnwritableFolder(const QString& folder, const QString& tree)
        : m_folder(folder)
    {
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            QVERIFY(nobody);
            // The tree changes owner before the switch, so the database and the other folders stay
            // writable by their new owner once this thread acts as nobody.
            giveTo(tree, nobody->pw_uid, nobody->pw_gid);
            ::setfsgid(nobody->pw_gid);
            ::setfsuid(nobody->pw_uid);
            m_dropped = true;
        }
        ::chmod(QFile::encodeName(folder).constData(), 0500);
    }
    // Gives the folder back its write permission (0700) while the file-system ids are still those
    // of its new owner, and only then returns to root's.
    ~UnwritableFolder()
    {
        ::chmod(QFile::encodeName(m_folder).constData(), 0700);
        if (m_dropped) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

private:
    // Changes owner with lchown, so a symbolic link itself is changed rather than its target, and
    // the walk never descends through a link; a directory's entries, hidden and system ones too,
    // are handed over recursively.
    static void giveTo(const QString& path, uid_t user, gid_t group)
    {
        QVERIFY(::lchown(QFile::encodeName(path).constData(), user, group) == 0);
        if (!QFileInfo(path).isDir() || QFileInfo(path).isSymLink())
            return;
        const QDir dir(path);
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            giveTo(dir.filePath(name), user, group);
    }

    QString m_folder;
    // Set only when the ids were lowered, so the destructor restores them only then.
    bool m_dropped = false;
};

} // namespace

// Each test function and each data row runs on a temporary folder of its own holding Vudado.db;
// QTest calls init before and cleanup after every one.
class BackupTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A new folder each time, so no backup, state file or lock left by an earlier test is
        // seen.
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        // Cleared so no second backup folder is used unless a test sets one through
        // EnvironmentVariable.
        qunsetenv(backup::kBackupDirEnv);
        m_location = data::parseLocation(m_tmp->filePath(QStringLiteral("Vudado.db")));
        data::setLocation(m_location);
    }
    // Destroying the QTemporaryDir deletes the folder and every backup written into it.
    void cleanup() { m_tmp.reset(); }

    void thinning_data();
    void thinning();
    void snapshotWhileAnotherProcessStores();
    void roundTripGivesBackEveryRow();
    void refusesWhatIsNotAWholeBackup_data();
    void refusesWhatIsNotAWholeBackup();
    void damagedCopyIsRefused_data();
    void damagedCopyIsRefused();
    void diskFillsDuringBackup();
    void secondFolderFaults_data();
    void secondFolderFaults();
    void restoreRefusedWhileADeskIsOpen();
    void automaticBackupEvery12HoursWhenChanged();
    void automaticBackupGoesByWhatItWrote();
    void restoreTakesOnlyWhatTheSchemaMakes_data();
    void restoreTakesOnlyWhatTheSchemaMakes();
    void restoreRefusesChangedDefinitions_data();
    void restoreRefusesChangedDefinitions();
    void postgresRoundTrip();
    void postgresRestoreRefusesForeignObjects();

private:
    // The folder backup::primaryFolder gives for this location, the one named backups/ in the
    // tests' comments.
    QString primary() const { return backup::primaryFolder(m_location); }

    // A const method can hand out the folder, since only the pointer is const, not the folder.
    QTemporaryDir& dir() const { return *m_tmp; }

    // Held by pointer so each init can replace it with a fresh folder.
    std::unique_ptr<QTemporaryDir> m_tmp;
    data::Location m_location;
};

// Each row gives backup stamps and the ones toThin must pick for deletion against kNow, a Monday
// at 12:00.
void BackupTest::thinning_data()
{
    QTest::addColumn<QStringList>("backups"); // "yyyy-MM-dd HH:mm", now is 2026-06-15 12:00
    QTest::addColumn<QStringList>("deleted");
    // All within seven days of kNow: 06-08 13:00 is 6 days and 23 hours back, so even the two
    // backups of 06-14 both stay.
    QTest::newRow("the last 7 days are all kept")
        << QStringList{"2026-06-15 09:00", "2026-06-14 18:00", "2026-06-14 10:00", "2026-06-08 13:00"} << QStringList{};
    // 06-07, 06-06 and 06-01 share the Monday-to-Sunday week starting 06-01, so only 06-07 stays;
    // 05-28 and 05-25 share the week of 05-25, so 05-28 stays.
    QTest::newRow("older: the newest of each week")
        << QStringList{"2026-06-15 09:00", "2026-06-07 18:00", "2026-06-06 10:00",
                       "2026-06-01 09:00", "2026-05-28 10:00", "2026-05-25 10:00"}
        << QStringList{"2026-06-06 10:00", "2026-06-01 09:00", "2026-05-25 10:00"};
    // 06-09 08:00 is within seven days and stays; 06-08 09:00 is older, but its week, from Monday
    // 06-08, already has the newer one, so it goes.
    QTest::newRow("a week that a newer backup already holds")
        << QStringList{"2026-06-09 08:00", "2026-06-08 09:00"} << QStringList{"2026-06-08 09:00"};
    // Eight weeks before kNow is 04-20: 04-18, 04-10 and 04-02 are all April's, so only 04-18
    // stays, and 03-30 stays as March's newest.
    QTest::newRow("after 8 weeks: the newest of each month")
        << QStringList{"2026-06-15 09:00", "2026-04-18 10:00", "2026-04-10 10:00", "2026-04-02 10:00",
                       "2026-03-30 10:00"}
        << QStringList{"2026-04-10 10:00", "2026-04-02 10:00"};
    // Twelve months before kNow is 2025-06-15: 2025-07-01 falls inside and stays; 2025-06-01 and
    // 2024-12-24 fall beyond and go.
    QTest::newRow("after 12 months: none")
        << QStringList{"2026-06-15 09:00", "2025-07-01 10:00", "2025-06-01 10:00", "2024-12-24 10:00"}
        << QStringList{"2025-06-01 10:00", "2024-12-24 10:00"};
    QTest::newRow("the newest is kept however old") << QStringList{"2024-01-01 10:00"} << QStringList{};
    // Both are over twelve months old; 01-20 stays as the newest of all, and 01-10 goes as an
    // older one of the same month.
    QTest::newRow("the newest is kept, older ones of its month go")
        << QStringList{"2024-01-20 10:00", "2024-01-10 10:00"} << QStringList{"2024-01-10 10:00"};
}

// Feeds toThin one row's stamps and compares what it returns with the row's expected deletions.
void BackupTest::thinning()
{
    QFETCH(QStringList, backups);
    QFETCH(QStringList, deleted);
    QList<backup::Stamped> stamped;
    for (const QString& when : backups)
        stamped.append({when, QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd HH:mm"))});
    std::reverse(stamped.begin(), stamped.end()); // the order given does not matter
    QStringList result = backup::toThin(stamped, kNow);
    // Both lists are sorted, so the order toThin returns them in plays no part.
    result.sort();
    deleted.sort();
    QCOMPARE(result, deleted);
}

// Another process stores bookings and payments while backupNow copies the database; the copy must
// hold every row that process reported, and the process must keep storing afterwards.
void BackupTest::snapshotWhileAnotherProcessStores()
{
    fill(m_location, QStringLiteral("old"), 3000); // enough for the copy to take a while
    QProcess writer;
    // RELIABILITY_DESK names a helper program, started here in writer mode on this database with
    // the tag "live"; it prints one line per row it stores.
    writer.start(QStringLiteral(RELIABILITY_DESK),
                 {QStringLiteral("writer"), m_location.sqlitePath, QStringLiteral("live"), QStringLiteral("0")});
    QVERIFY(writer.waitForStarted());
    int lastBooking = -1;
    int lastPayment = -1;
    const auto readReports = [&] {
        // Each line is "booking N" or "payment N"; any first word other than "booking" counts as a
        // payment, and the last number of each kind is kept.
        while (writer.canReadLine()) {
            const QList<QByteArray> words = writer.readLine().trimmed().split(' ');
            (words.value(0) == "booking" ? lastBooking : lastPayment) = words.value(1).toInt();
        }
    };
    // Waits until booking 100 is reported, so the backup starts with the writer in full flow; 30
    // seconds without output fails, showing the writer's error output.
    while (lastBooking < 100) {
        QVERIFY2(writer.waitForReadyRead(30000), writer.readAllStandardError().constData());
        readReports();
    }
    // Every booking the writer was told about is committed before this point.
    const int committedBooking = lastBooking;
    const int committedPayment = lastPayment;
    // The outcome is checked only after the writer has been killed and waited for.
    const backup::Outcome outcome = backup::backupNow(m_location);
    // The writer was not stopped by the backup: it goes on storing.
    while (lastBooking < committedBooking + 50) {
        QVERIFY2(writer.waitForReadyRead(30000), writer.readAllStandardError().constData());
        readReports();
    }
    writer.kill();
    writer.waitForFinished();
    QVERIFY2(outcome.ok(), qPrintable(reports::backupOutcomeText(outcome)));

    // The copy listed first in outcome.written; checkBackupFile returns an empty string for a
    // backup it accepts.
    const QString copy = outcome.written.first();
    QCOMPARE(backup::checkBackupFile(m_location, copy), QString());
    const RawDb db(data::parseLocation(copy));
    // Each booking 0 to committedBooking must appear exactly once, with the style, age and contact
    // the writer used; later ones may or may not be in the copy.
    for (int i = 0; i <= committedBooking; ++i) {
        const data::Booking b = expectedBooking(QStringLiteral("live"), i);
        QSqlQuery row = db.run(
            QStringLiteral("SELECT \"Style\", \"Age\", \"Contact\" FROM \"Booking\" WHERE \"Name\" = ?"), {b.name});
        QVERIFY2(row.next(), qPrintable(b.name));
        QCOMPARE(row.value(0).toString(), b.style);
        QCOMPARE(row.value(1).toInt(), int(*b.age));
        QCOMPARE(row.value(2).toString(), b.contact);
        QVERIFY(!row.next());
    }
    // Each payment up to the last one reported before the backup appears exactly once.
    for (int i = 0; i <= committedPayment; ++i) {
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM \"Payment\" WHERE \"Name\" = ?"),
                          {expectedPayment(QStringLiteral("live"), i).name})
                     .toInt(),
                 1);
    }
    // And all 3000 rows stored before the writer started are in the copy.
    QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM \"Booking\" WHERE \"Name\" LIKE 'old-%'")).toInt(), 3000);
}

// A database holding 500 raw rows, the book and one awkward booking is backed up, changed and
// restored; the result must match the first snapshot field for field.
void BackupTest::roundTripGivesBackEveryRow()
{
    fill(m_location, QStringLiteral("r"), 500);
    fillBook(m_location);
    // A name holding a quote and SQL text, an age of -32768 and escaped non-ASCII contact text
    // must all come back unchanged.
    data::addBooking(QStringLiteral("O'Brien; DROP TABLE Booking; --"), QStringLiteral("Hair Spa"), -32768,
                     QStringLiteral("\u0645\u0631\u062d\u0628\u0627 \U0001F600"));
    const Snapshot before = snapshot(m_location);
    const backup::Outcome made = backup::backupNow(m_location, kNow);
    QVERIFY2(made.ok(), qPrintable(reports::backupOutcomeText(made)));
    QCOMPARE(QFileInfo(made.written.first()).fileName(), QStringLiteral("Vudado-20260615-120000.db"));
    // 0x0077 covers Qt's group and other permission bits: the copy and its folder must be open to
    // their owner only.
    QCOMPARE(QFileInfo(made.written.first()).permissions() & 0x0077, QFileDevice::Permissions());
    QCOMPARE(QFileInfo(primary()).permissions() & 0x0077, QFileDevice::Permissions());
    QCOMPARE(snapshotOf(made.written.first()), before);

    // A day's changes: new rows, deleted rows, a changed password, a status.
    QVERIFY(
        data::setStatus(data::nextOrLatestBooking(QStringLiteral("Book 0"))->id, data::Status::Done, data::DeskUser(3))
            .ok());
    data::addBooking(QStringLiteral("late"), QStringLiteral("Shave"), 40, QStringLiteral("1"));
    data::addPayment(QStringLiteral("late"), QStringLiteral("200"), QStringLiteral("4000"));
    // Exactly one booking, r-7, goes; the restore must bring it back.
    QCOMPARE(data::deleteBookings(QStringLiteral("r-7")), 1);
    // Every password changes, yet no row is added or removed.
    RawDb(m_location).run(QStringLiteral("UPDATE \"users\" SET \"password\" = 'changed'"));
    const Snapshot changed = snapshot(m_location);
    QVERIFY(changed != before);

    // A minute after kNow, so the restore runs at a stamp different from that of the backup it
    // restores.
    const backup::RestoreResult restored = backup::restore(m_location, made.written.first(), kNow.addSecs(60));
    QVERIFY2(restored.ok, qPrintable(restored.message));
    QCOMPARE(snapshot(m_location), before);
    // The data as it was before the restore is kept.
    QVERIFY(QFileInfo::exists(restored.safetyBackup));
    // The data as it stood before the restore, r-7 missing and passwords changed, is what
    // safetyBackup holds; the message gives its path with native separators.
    QCOMPARE(snapshotOf(restored.safetyBackup), changed);
    QVERIFY(restored.message.contains(QDir::toNativeSeparators(restored.safetyBackup)));
    // The desks use the restored database as before.
    data::addBooking(QStringLiteral("after"), QStringLiteral("Shave"), 41, QStringLiteral("2"));
    // r-7 is back from the backup, and a booking added after the restore is stored and found.
    QVERIFY(data::findFirstBooking(QStringLiteral("r-7")).has_value());
    QVERIFY(data::findFirstBooking(QStringLiteral("after")).has_value());
}

// Each row names a way to spoil the candidate and a text the refusal must carry; an empty text is
// contained in every message, so those rows check only the general wording.
void BackupTest::refusesWhatIsNotAWholeBackup_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("not a database") << "text"
                                    << "not a database";
    QTest::newRow("empty file") << "empty"
                                << "no table";
    QTest::newRow("another program's database") << "other"
                                                << "not a salon database";
    QTest::newRow("a table without its fields") << "fields"
                                                << "no field \"Card_no\"";
    QTest::newRow("truncated backup") << "truncated"
                                      << "";
    QTest::newRow("corrupted backup") << "corrupted"
                                      << "";
}

// Copies a good backup to candidate.db, spoils it as the row says, and requires restore to refuse
// it, leaving the data, the backups and the test folder as they were.
void BackupTest::refusesWhatIsNotAWholeBackup()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    fill(m_location, QStringLiteral("x"), 300);
    const backup::Outcome made = backup::backupNow(m_location, kNow);
    QVERIFY2(made.ok(), qPrintable(reports::backupOutcomeText(made)));
    const QString candidate = dir().filePath(QStringLiteral("candidate.db"));
    QFile::copy(made.written.first(), candidate);
    QFile file(candidate);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    // text: the copy's bytes are replaced by two lines of plain text.
    if (kind == u"text") {
        file.resize(0);
        file.write("Bookings for Saturday:\nRavi 10:00\n");
    } else if (kind == u"empty") {
        file.resize(0);
    } else if (kind == u"truncated") {
        // Cut to half its size, for example 1,000,000 bytes down to 500,000.
        file.resize(size / 2);
    } else if (kind == u"corrupted") {
        // Starts at half the size rounded down to a multiple of 4096, for example 1,000,000 / 2 =
        // 500,000, giving 122 * 4096 = 499,712, and overwrites 4096 bytes there with one repeated
        // byte.
        file.seek(size / 2 / 4096 * 4096);
        file.write(QByteArray(4096, '\xa5'));
    }
    file.close();
    // These kinds replace the copy with a new database of a few tables: other has only users and
    // Booking, and fields adds a Payment table lacking Card_no.
    if (kind == u"other" || kind == u"fields") {
        QFile::remove(candidate);
        const RawDb other(data::parseLocation(candidate));
        other.run(QStringLiteral("CREATE TABLE users (username TEXT, password TEXT)"));
        other.run(QStringLiteral("CREATE TABLE Booking (Name TEXT, Style TEXT, Age INTEGER, Contact TEXT)"));
        if (kind == u"fields")
            other.run(QStringLiteral("CREATE TABLE Payment (Name TEXT, Amount TEXT)"));
    }

    const Snapshot before = snapshot(m_location);
    // Captured with the candidate already written, so a file the restore leaves behind in the test
    // folder shows up as a new name.
    const auto folderBefore = folderState(dir().path());
    const auto backupsBefore = folderState(primary());
    const backup::RestoreResult result = backup::restore(m_location, candidate, kNow.addSecs(60));
    QVERIFY(!result.ok);
    // Every refusal must say nothing was changed, name the candidate's path and give the row's
    // reason.
    QVERIFY2(result.message.contains(QStringLiteral("nothing was changed")), qPrintable(result.message));
    QVERIFY2(result.message.contains(candidate), qPrintable(result.message));
    QVERIFY2(result.message.contains(why), qPrintable(result.message));
    QCOMPARE(snapshot(m_location), before);
    QCOMPARE(folderState(primary()), backupsBefore); // no safety backup either: nothing was touched
    auto folderAfter = folderState(dir().path());
    // The lock file beside the database is left out of both sides; the remaining names, and the
    // bytes of Vudado.db, must match.
    folderAfter.remove(QStringLiteral("Vudado.db.lock"));
    auto expected = folderBefore;
    expected.remove(QStringLiteral("Vudado.db.lock"));
    QCOMPARE(folderAfter.keys(), expected.keys());
    QCOMPARE(folderAfter.value(QStringLiteral("Vudado.db")), expected.value(QStringLiteral("Vudado.db")));
}

void BackupTest::damagedCopyIsRefused_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("a letter of a booking's name") << "name";
    QTest::newRow("a byte of the file's header") << "header";
    QTest::newRow("the file's last byte") << "last";
}

// One byte of the copy changed after it was written and before it is checked:
// the backup is refused, the copy deleted, the earlier backups left alone.
void BackupTest::damagedCopyIsRefused()
{
    QFETCH(QString, where);
    fill(m_location, QStringLiteral("d"), 300);
    // A first good backup, then ten more rows, which the backups taken later hold.
    const backup::Outcome earlier = backup::backupNow(m_location, kNow);
    QVERIFY2(earlier.ok(), qPrintable(reports::backupOutcomeText(earlier)));
    fill(m_location, QStringLiteral("e"), 10);
    // The names in the folder before the damaged attempt; the same names must remain after it.
    const auto backupsBefore = backupsIn(primary());

    QString damaged;
    // The hook gets the path of each copy once written and before it is checked, and flips one bit
    // of one byte in place.
    backup::setCopyWrittenHook([&](const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return;
        const QByteArray bytes = file.readAll();
        qint64 at = -1;
        if (where == u"name")
            at = bytes.indexOf(QByteArrayLiteral("d-150")) + 2;
        else if (where == u"header")
            at = 44; // the schema format number
        else
            at = bytes.size() - 1;
        // indexOf gives -1 when the text is absent, so at is 1; below 2 the hook changes nothing,
        // damaged stays empty and the check after the backup fails.
        if (at < 2)
            return;
        file.seek(at);
        file.write(QByteArray(1, char(bytes.at(at) ^ 0x04)));
        // Recorded only once a byte has really been changed.
        damaged = path;
    });
    const backup::Outcome outcome = backup::backupNow(m_location, kNow.addDays(1));
    // Cleared at once, so later backups in this test are written undamaged.
    backup::setCopyWrittenHook({});
    QVERIFY(!damaged.isEmpty());
    QVERIFY2(!outcome.ok(), qPrintable(reports::backupOutcomeText(outcome)));
    // A single failure, giving the reason the copy was deleted; the copy is gone and the folder
    // lists the same backups as before.
    QCOMPARE(outcome.failures.size(), 1);
    QVERIFY2(outcome.failures.first().contains(QStringLiteral("the copy was deleted because")),
             qPrintable(outcome.failures.first()));
    QVERIFY(!QFileInfo::exists(damaged));
    QCOMPARE(backupsIn(primary()), backupsBefore);

    // Undamaged, the same backup is taken and holds every row.
    const Snapshot now = snapshot(m_location);
    // Two days after kNow, a stamp of its own; the copy must match the data and pass
    // checkBackupFile.
    const backup::Outcome next = backup::backupNow(m_location, kNow.addDays(2));
    QVERIFY2(next.ok(), qPrintable(reports::backupOutcomeText(next)));
    QCOMPARE(snapshotOf(next.written.first()), now);
    QCOMPARE(backup::checkBackupFile(m_location, next.written.first()), QString());
}

// Makes the copy too big for a file-size limit: the failure must name the folder and the system's
// EFBIG text, leave the earlier backup whole and no partial file, and stay in the status until a
// later backup succeeds.
void BackupTest::diskFillsDuringBackup()
{
    fill(m_location, QStringLiteral("small"), 10);
    const backup::Outcome earlier = backup::backupNow(m_location, kNow);
    QVERIFY2(earlier.ok(), qPrintable(reports::backupOutcomeText(earlier)));
    fill(m_location, QStringLiteral("big"), 3000); // now several MB: the copy cannot fit
    // The state file records the failure; every other file stays as it is.
    const auto withoutState = [](QMap<QString, QByteArray> files) {
        files.removeIf([](const auto& file) { return file.key().endsWith(QStringLiteral("-backups.json")); });
        return files;
    };
    const auto backupsBefore = withoutState(folderState(primary()));
    const QByteArray earlierBytes = hashOf(earlier.written.first());

    backup::Outcome outcome;
    {
        // The limit, 256 * 1024 = 262,144 bytes, lasts only for this block, so the later backup
        // runs without it.
        const FileSizeLimit limit(256 * 1024);
        outcome = backup::backupNow(m_location, kNow.addDays(1));
    }
    QVERIFY(!outcome.ok());
    QVERIFY(outcome.written.isEmpty());
    QCOMPARE(outcome.failures.size(), 1);
    const QString message = outcome.failures.first();
    QVERIFY2(message.contains(QDir::toNativeSeparators(primary())), qPrintable(message));
    // strerror(EFBIG) is the system's text for a file grown past the allowed size; the message
    // must carry it.
    QVERIFY2(message.contains(QString::fromLocal8Bit(strerror(EFBIG))), qPrintable(message));
    // The earlier backup is as it was and nothing half-written is left.
    QCOMPARE(hashOf(earlier.written.first()), earlierBytes);
    // Still exactly one backup in the folder, the earlier one.
    QCOMPARE(backupsIn(primary()), QStringList{QFileInfo(earlier.written.first()).fileName()});
    QCOMPARE(withoutState(folderState(primary())), backupsBefore);
    // The failure is recorded for the takings screen; the desk keeps working.
    const backup::Status status = backup::lastStatus(m_location);
    QVERIFY(status.failedAt.has_value());
    QCOMPARE(status.failure, message);
    // lastBackup stays at kNow, the earlier success, not the failed attempt a day later.
    QCOMPARE(status.lastBackup, std::optional(kNow));
    // The status line shown to the user carries the failure's message.
    QVERIFY(reports::backupStatusLine(status).contains(message));
    data::addBooking(QStringLiteral("still working"), QStringLiteral("Shave"), 20, QStringLiteral("x"));

    // With room again, the next backup works and clears the failure.
    const backup::Outcome next = backup::backupNow(m_location, kNow.addDays(2));
    QVERIFY2(next.ok(), qPrintable(reports::backupOutcomeText(next)));
    // A successful backup clears failedAt.
    QVERIFY(!backup::lastStatus(m_location).failedAt.has_value());
}

void BackupTest::secondFolderFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("cause");
    QTest::newRow("unplugged stick") << "missing"
                                     << "does not exist";
    QTest::newRow("a file, not a folder") << "file"
                                          << "not a folder";
}

void BackupTest::secondFolderFaults()
{
    QFETCH(QString, fault);
    QFETCH(QString, cause);
    fill(m_location, QStringLiteral("s"), 10);
    // media/STICK inside the test folder; for missing, neither media nor STICK is made.
    const QString stick = dir().filePath(QStringLiteral("media/STICK"));
    if (fault == u"file") {
        // For file, media is made and STICK created as an empty file, closed when the unnamed
        // QFile goes.
        QDir().mkpath(dir().filePath(QStringLiteral("media")));
        QFile(stick).open(QIODevice::WriteOnly);
    }
    // Sets the second folder to the stick for this function only; init clears it for the next.
    const EnvironmentVariable second(backup::kBackupDirEnv, stick.toLocal8Bit());
    const backup::Outcome outcome = backup::backupNow(m_location, kNow);
    QVERIFY(!outcome.ok());
    QCOMPARE(outcome.written.size(), 1); // backups/ got its copy
    QVERIFY(outcome.written.first().startsWith(primary()));
    // One failure, naming the stick's path with native separators and the row's cause.
    QCOMPARE(outcome.failures.size(), 1);
    QVERIFY2(outcome.failures.first().contains(QDir::toNativeSeparators(stick)), qPrintable(outcome.failures.first()));
    QVERIFY2(outcome.failures.first().contains(cause), qPrintable(outcome.failures.first()));
    QCOMPARE(QFileInfo(stick).isDir(), false); // an unplugged stick's folder is never made
    const backup::Status status = backup::lastStatus(m_location);
    // The primary copy alone counts as a backup: lastBackup is kNow despite the failure.
    QCOMPARE(status.lastBackup, std::optional(kNow));
    QVERIFY(reports::backupStatusLine(status).contains(QDir::toNativeSeparators(stick)));

    // Plugged in again: both get their copy.
    QFile::remove(stick);
    // The file is removed and a real folder made in its place.
    QVERIFY(QDir().mkpath(stick));
    // Five seconds later, so both copies get a new stamp.
    const backup::Outcome again = backup::backupNow(m_location, kNow.addSecs(5));
    QVERIFY2(again.ok(), qPrintable(reports::backupOutcomeText(again)));
    QCOMPARE(again.written.size(), 2);
    QCOMPARE(backupsIn(stick).size(), 1);
    // list covers both folders: two copies in backups/ and one on the stick make three, and its
    // first entry has the newest stamp, kNow plus 5 s.
    QCOMPARE(backup::list(m_location).size(), 3);
    QCOMPARE(backup::list(m_location).first().time, kNow.addSecs(5));
}

// A desk holding the database's lock in shared mode makes restore refuse; once the lock is
// released, the same restore succeeds.
void BackupTest::restoreRefusedWhileADeskIsOpen()
{
    fill(m_location, QStringLiteral("d"), 20);
    const backup::Outcome made = backup::backupNow(m_location, kNow);
    QVERIFY2(made.ok(), qPrintable(reports::backupOutcomeText(made)));
    data::addBooking(QStringLiteral("newer"), QStringLiteral("Shave"), 20, QStringLiteral("x"));
    const Snapshot current = snapshot(m_location);
    {
        // While desk holds the lock nothing may change: the data stays as current, and no further
        // backup appears, the folder still holding the one.
        const backup::DeskLock desk(m_location, backup::DeskLock::Mode::Shared);
        QVERIFY(desk.held());
        const backup::RestoreResult refused = backup::restore(m_location, made.written.first(), kNow.addSecs(9));
        QVERIFY(!refused.ok);
        QVERIFY2(refused.message.contains(QStringLiteral("open at a desk")), qPrintable(refused.message));
        QCOMPARE(snapshot(m_location), current);
        QCOMPARE(backupsIn(primary()).size(), 1);
    }
    // The lock ended with the block; the restored data lacks the booking added after the backup.
    const backup::RestoreResult done = backup::restore(m_location, made.written.first(), kNow.addSecs(10));
    QVERIFY2(done.ok, qPrintable(done.message));
    QVERIFY(!data::findFirstBooking(QStringLiteral("newer")).has_value());
}

void BackupTest::automaticBackupEvery12HoursWhenChanged()
{
    // No database yet: nothing to back up.
    QCOMPARE(backup::automaticBackup(m_location, kNow).what, backup::Automatic::Unchanged);
    fill(m_location, QStringLiteral("a"), 10);
    // at(h) asks for an automatic backup h hours after kNow and returns what it decided.
    const auto at = [&](qint64 hours) { return backup::automaticBackup(m_location, kNow.addSecs(hours * 3600)).what; };
    QCOMPARE(at(0), backup::Automatic::Made);
    QCOMPARE(backupsIn(primary()), QStringList{QStringLiteral("Vudado-20260615-120000.db")});
    data::addBooking(QStringLiteral("b"), QStringLiteral("Shave"), 20, QStringLiteral("x"));
    // One and eleven hours after the last backup are too soon even with a new booking; exactly
    // twelve hours is due.
    QCOMPARE(at(1), backup::Automatic::NotDue);
    QCOMPARE(at(11), backup::Automatic::NotDue);
    QCOMPARE(at(12), backup::Automatic::Made);
    // Eighteen hours after hour 12, but nothing changed since then, so no backup.
    QCOMPARE(at(30), backup::Automatic::Unchanged);
    // A changed password changes no count: still a change.
    RawDb(m_location).run(QStringLiteral("UPDATE \"users\" SET \"password\" = 'new' WHERE \"username\" = 'clerk'"));
    QCOMPARE(at(31), backup::Automatic::Made);
    // A cancellation.
    QCOMPARE(data::deleteBookings(QStringLiteral("a-3")), 1);
    // Thirteen hours after hour 31, due and changed; backups at hours 0, 12, 31 and 44 make four
    // files.
    QCOMPARE(at(44), backup::Automatic::Made);
    QCOMPARE(backupsIn(primary()).size(), 4);
    QCOMPARE(backup::lastStatus(m_location).lastBackup, std::optional(kNow.addSecs(44 * 3600)));

    // A "Back up now" counts as the last backup too.
    data::addBooking(QStringLiteral("c"), QStringLiteral("Shave"), 20, QStringLiteral("x"));
    QVERIFY(backup::backupNow(m_location, kNow.addSecs(50 * 3600)).ok());
    // One hour after the manual backup at hour 50, with nothing changed since: when both apply,
    // NotDue is reported, not Unchanged.
    QCOMPARE(at(51), backup::Automatic::NotDue);

    // The book: a barber and his bookings are a change, and so is a booking
    // whose status changed in place, with no row added or deleted.
    fillBook(m_location);
    // Fourteen hours after hour 50, with the book added: Made.
    QCOMPARE(at(64), backup::Automatic::Made);
    QCOMPARE(at(77), backup::Automatic::Unchanged);
    QVERIFY(
        data::setStatus(data::nextOrLatestBooking(QStringLiteral("Book 0"))->id, data::Status::Done, data::DeskUser(3))
            .ok());
    // One hour after the check at hour 77 but fourteen after the backup at hour 64: spacing counts
    // from the last backup, not from the last check.
    QCOMPARE(at(78), backup::Automatic::Made);
    // A refund only adds a row of its own: a change too.
    const qint64 refunded =
        RawDb(m_location).value(QStringLiteral("SELECT MAX(\"payment_id\") FROM \"Refund\"")).toLongLong();
    QVERIFY(data::refundPayment({refunded, 100, {}, QStringLiteral("one more"), 1}).ok());
    // Thirteen hours after hour 78: Made.
    QCOMPARE(at(91), backup::Automatic::Made);

    // An automatic backup left unfinished by a killed process is noticed.
    QVERIFY(!backup::automaticBackupInterrupted(m_location));
    // A process that exits at once, so the pid it had belongs to no running process once it is
    // waited for.
    QProcess gone;
    gone.start(QStringLiteral("true"));
    QVERIFY(gone.waitForStarted());
    const qint64 gonePid = gone.processId();
    QVERIFY(gone.waitForFinished());
    // The state file lies in the backups folder as a hidden file named after the database.
    const QString state = QDir(primary()).filePath(QStringLiteral(".Vudado.db-backups.json"));
    QFile file(state);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    // Marks an automatic backup as begun at kNow by that finished process; the rest of the state
    // file is written back as read.
    json.insert(QStringLiteral("pendingSince"), kNow.toString(Qt::ISODate));
    json.insert(QStringLiteral("pendingPid"), gonePid);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(json).toJson());
    file.close();
    QVERIFY(backup::automaticBackupInterrupted(m_location));
}

// The automatic backup is made when backups/ got its copy: the writer says so.
// A second folder whose name starts like backups/ ("backups-usb") getting the
// only copy is a failure, as any other second folder's is.
void BackupTest::automaticBackupGoesByWhatItWrote()
{
    fill(m_location, QStringLiteral("u"), 10);
    QCOMPARE(backup::automaticBackup(m_location, kNow).what, backup::Automatic::Made);
    // A second folder whose path begins with the primary's: the primary plus -usb.
    const QString second = primary() + QStringLiteral("-usb");
    QVERIFY(QDir().mkpath(second));
    const EnvironmentVariable secondFolder(backup::kBackupDirEnv, second.toLocal8Bit());
    data::addBooking(QStringLiteral("later"), QStringLiteral("Shave"), 20, QStringLiteral("x"));

    backup::AutomaticResult result;
    {
        // For this call only, the primary folder cannot be written into, even by root; permissions
        // and ids come back at the block's end.
        const UnwritableFolder full(primary(), dir().path());
        result = backup::automaticBackup(m_location, kNow.addSecs(13 * 3600));
    }
    QCOMPARE(result.outcome.written.size(), 1);
    // The trailing slash makes the check exact: a bare prefix test on the primary's path would
    // match this folder too.
    QVERIFY(result.outcome.written.first().startsWith(second + u'/'));
    QVERIFY(!result.outcome.primaryWritten);
    QCOMPARE(result.outcome.failures.size(), 1);
    // The failure names the primary folder followed by " failed".
    QVERIFY2(result.outcome.failures.first().contains(QDir::toNativeSeparators(primary()) + QStringLiteral(" failed")),
             qPrintable(result.outcome.failures.first()));
    QCOMPARE(result.what, backup::Automatic::Failed);
    // lastBackup stays at kNow, the automatic backup of hour 0, since backups/ got no copy.
    QCOMPARE(backup::lastStatus(m_location).lastBackup, std::optional(kNow));
}

void BackupTest::restoreTakesOnlyWhatTheSchemaMakes_data()
{
    QTest::addColumn<QStringList>("changes"); // made to a copy of a backup
    QTest::addColumn<QStringList>("named");   // what the refusal names; empty: the copy is restored
    // A table, a trigger copying each payment's card number into it, and a view on that table;
    // each of the three must be named.
    QTest::newRow("a trigger copying every card, its table and a view")
        << QStringList{QStringLiteral("CREATE TABLE \"cards\" (\"number\" TEXT)"),
                       QStringLiteral("CREATE TRIGGER \"copy_cards\" AFTER INSERT ON \"Payment\" BEGIN INSERT INTO "
                                      "\"cards\" VALUES (NEW.\"Card_no\"); END"),
                       QStringLiteral("CREATE VIEW \"all_cards\" AS SELECT * FROM \"cards\"")}
        << QStringList{QStringLiteral("the table \"cards\""), QStringLiteral("the trigger \"copy_cards\""),
                       QStringLiteral("the view \"all_cards\"")};
    // A column added to Payment and an index on it; both must be named.
    QTest::newRow("a column and an index of its own")
        << QStringList{QStringLiteral("ALTER TABLE \"Payment\" ADD COLUMN \"cvv\" TEXT"),
                       QStringLiteral("CREATE INDEX \"Payment_cvv\" ON \"Payment\" (\"cvv\")")}
        << QStringList{QStringLiteral("the column \"cvv\" of the table \"Payment\""),
                       QStringLiteral("the index \"Payment_cvv\"")};
    // A backup made by the first release: its tables as they were then, no
    // version recorded; what it holds is part of what this release makes.
    QTest::newRow("a backup of the first release") << QStringList{QStringLiteral("FIRST RELEASE")} << QStringList{};
    // A backup made before customers were kept: its triggers are the ones the
    // upgrade re-makes, and its bookings get their customers when a desk next
    // opens the restored database.
    QTest::newRow("a backup of the release before customers")
        << QStringList{QStringLiteral("RELEASE 7")} << QStringList{};
}

// A restore lets in only what this application's schema makes; a copy of a
// backup that carries more is refused, naming each object, and nothing is
// replaced or written (not even the backup of the data as it is).
void BackupTest::restoreTakesOnlyWhatTheSchemaMakes()
{
    QFETCH(QStringList, changes);
    QFETCH(QStringList, named);
    fill(m_location, QStringLiteral("o"), 20);
    const backup::Outcome made = backup::backupNow(m_location, kNow);
    QVERIFY2(made.ok(), qPrintable(reports::backupOutcomeText(made)));
    const QString candidate = dir().filePath(QStringLiteral("candidate.db"));
    // The two rows whose single entry names a release build the candidate from scratch instead of
    // copying the backup.
    if (changes == QStringList{QStringLiteral("FIRST RELEASE")}) {
        // A first-release database written by hand: users with a unique index on username, Booking
        // and Payment with created_at defaults, one booking and no version recorded.
        const RawDb old(data::parseLocation(candidate));
        old.run(QStringLiteral("CREATE TABLE \"users\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"username\" "
                               "TEXT, \"password\" TEXT, \"recovery\" TEXT)"));
        old.run(QStringLiteral("CREATE UNIQUE INDEX \"users_username\" ON \"users\" (\"username\")"));
        old.run(QStringLiteral("CREATE TABLE \"Booking\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Name\" TEXT, "
                               "\"Style\" TEXT, \"Age\" INTEGER, \"Contact\" TEXT, \"created_at\" TEXT NOT NULL "
                               "DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')))"));
        old.run(QStringLiteral("CREATE INDEX \"Booking_Name\" ON \"Booking\" (\"Name\")"));
        old.run(QStringLiteral("CREATE TABLE \"Payment\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Name\" TEXT, "
                               "\"Amount\" TEXT, \"Card_no\" TEXT, \"created_at\" TEXT NOT NULL DEFAULT "
                               "(strftime('%Y-%m-%d %H:%M:%f', 'now')))"));
        old.run(QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"Style\") VALUES ('From 2024', 'Shave')"));
    } else if (changes == QStringList{QStringLiteral("RELEASE 7")}) {
        // buildVersion makes the candidate at schema version 7; then two bookings for one name
        // with contacts that differ only in spaces and hyphens.
        buildVersion(data::parseLocation(candidate), 7);
        const RawDb old(data::parseLocation(candidate));
        for (const char* contact : {"07700 900123", "07700-900-123"})
            old.run(QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"Style\", \"Contact\") VALUES (?, ?, ?)"),
                    {QStringLiteral("Sam Lee"), QStringLiteral("Shave"), QString::fromLatin1(contact)});
    } else {
        // Every other row copies the backup and runs its statements on the copy.
        QVERIFY(QFile::copy(made.written.first(), candidate));
        const RawDb copy(data::parseLocation(candidate));
        for (const QString& change : changes)
            copy.run(change);
    }

    const Snapshot before = snapshot(m_location);
    // A refusal must leave the database file's bytes unchanged, not just its rows.
    const QByteArray databaseBytes = hashOf(m_location.sqlitePath);
    const auto backupsBefore = folderState(primary());
    const backup::RestoreResult result = backup::restore(m_location, candidate, kNow.addSecs(60));
    // A row with nothing to name expects the candidate to be restored.
    if (named.isEmpty()) {
        QVERIFY2(result.ok, qPrintable(result.message));
        // (This process has brought the database to its schema before; the
        // next desk to open it brings the restored one up to date.)
        QCOMPARE(RawDb(m_location).value(QStringLiteral("SELECT \"Style\" FROM \"Booking\"")).toString(),
                 QStringLiteral("Shave"));
        if (changes == QStringList{QStringLiteral("RELEASE 7")}) {
            data::forgetSchema(m_location); // as a desk starting on the restored file
            // Searching "sam lee" in lower case finds a single customer, and both bookings, the
            // two lowest ids, belong to it.
            const QList<data::CustomerMatch> sam = data::customersNamed(QStringLiteral("sam lee"));
            QCOMPARE(sam.size(), 1);
            const qint64 id =
                RawDb(m_location).value(QStringLiteral("SELECT MIN(\"id\") FROM \"Booking\"")).toLongLong();
            QCOMPARE(data::customerOfBooking(id), std::optional(sam.first().id));
            QCOMPARE(data::customerOfBooking(id + 1), std::optional(sam.first().id));
        }
        return;
    }
    QVERIFY(!result.ok);
    QVERIFY2(result.message.contains(QStringLiteral("nothing was changed")), qPrintable(result.message));
    QVERIFY2(result.message.contains(candidate), qPrintable(result.message));
    // Each named object must appear in the message; a failure prints the object and the whole
    // message.
    for (const QString& object : named)
        QVERIFY2(result.message.contains(object), qPrintable(object + u'\n' + result.message));
    QCOMPARE(snapshot(m_location), before);
    QCOMPARE(hashOf(m_location.sqlitePath), databaseBytes);
    QCOMPARE(folderState(primary()), backupsBefore);
}

// Each row gives the backend, the version the backup is built at, statements run before the backup
// and the text the refusal must contain.
void BackupTest::restoreRefusesChangedDefinitions_data()
{
    QTest::addColumn<bool>("postgres");
    QTest::addColumn<int>("version");         // of the backup; 0: this release's
    QTest::addColumn<QStringList>("changes"); // made to the data before its backup is taken
    QTest::addColumn<QString>("named");       // what the refusal names; empty: the backup is restored
    // The ending of the message for an object that exists but is defined otherwise.
    const QString differs = QStringLiteral(" differs from this release's");
    // Both audit triggers dropped; the message names the first one as missing.
    QTest::newRow("sqlite: the audit trail's triggers dropped")
        << false << 0
        << QStringList{QStringLiteral("DROP TRIGGER \"audit_no_delete\""),
                       QStringLiteral("DROP TRIGGER \"audit_no_update\"")}
        << QStringLiteral("the trigger \"audit_no_delete\" is missing");
    // Made again with WHEN 0, so its RAISE never fires.
    QTest::newRow("sqlite: a payment's guard made to pass everything")
        << false << 0
        << QStringList{QStringLiteral("DROP TRIGGER \"Payment_kept_update\""),
                       QStringLiteral("CREATE TRIGGER \"Payment_kept_update\" BEFORE UPDATE OF \"Card_no\" ON "
                                      "\"Payment\" WHEN 0 BEGIN SELECT RAISE(ABORT, 'never'); END")}
        << QStringLiteral("the trigger \"Payment_kept_update\"") + differs;
    QTest::newRow("sqlite: the day's index made UNIQUE")
        << false << 0
        << QStringList{QStringLiteral("DROP INDEX \"Booking_day\""),
                       QStringLiteral("CREATE UNIQUE INDEX \"Booking_day\" ON \"Booking\" (\"day\", \"barber_id\", "
                                      "\"start_min\")")}
        << QStringLiteral("the index \"Booking_day\"") + differs;
    // writable_schema lets Payment's stored CREATE text be edited in place, changing the method
    // column's default from 'card' to 'cash' without any ALTER.
    QTest::newRow("sqlite: a column's default changed")
        << false << 0
        << QStringList{QStringLiteral("PRAGMA writable_schema = ON"),
                       QStringLiteral("UPDATE \"sqlite_master\" SET \"sql\" = replace(\"sql\", 'DEFAULT ''card''', "
                                      "'DEFAULT ''cash''') WHERE \"name\" = 'Payment'")}
        << QStringLiteral("the column \"method\" of the table \"Payment\"") + differs;
    // Removes AND "amount_minor" < 0 from the CHECK in Refund's stored text; the table as a whole
    // is named.
    QTest::newRow("sqlite: a refund's CHECK dropped")
        << false << 0
        << QStringList{QStringLiteral("PRAGMA writable_schema = ON"),
                       QStringLiteral("UPDATE \"sqlite_master\" SET \"sql\" = replace(\"sql\", "
                                      "'AND \"amount_minor\" < 0', '') WHERE \"name\" = 'Refund'")}
        << QStringLiteral("the table \"Refund\"") + differs;
    // A release-7 database with no change, which the restore must accept.
    QTest::newRow("sqlite: an unchanged backup of release 7") << false << 7 << QStringList{} << QString();
    // The function replaced by one that returns OLD.
    QTest::newRow("postgres: the audit trail's function made to return")
        << true << 0
        << QStringList{QStringLiteral("CREATE OR REPLACE FUNCTION \"audit_append_only\"() RETURNS trigger "
                                      "LANGUAGE plpgsql AS $$ BEGIN RETURN OLD; END $$")}
        << QStringLiteral("the function \"audit_append_only()\"") + differs;
    // The function replaced by one that returns NEW.
    QTest::newRow("postgres: the stored rows' function made to return")
        << true << 0
        << QStringList{QStringLiteral("CREATE OR REPLACE FUNCTION \"salon_refuse_change\"() RETURNS trigger "
                                      "LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$")}
        << QStringLiteral("the function \"salon_refuse_change()\"") + differs;
    QTest::newRow("postgres: the audit trail's trigger dropped")
        << true << 0 << QStringList{QStringLiteral("DROP TRIGGER \"audit_no_delete\" ON \"audit\"")}
        << QStringLiteral("the trigger \"audit_no_delete\" of the table \"audit\" is missing");
    QTest::newRow("postgres: a payment's guard redefined")
        << true << 0
        << QStringList{QStringLiteral("DROP TRIGGER \"Payment_kept_delete\" ON \"Payment\""),
                       QStringLiteral("CREATE TRIGGER \"Payment_kept_delete\" BEFORE DELETE ON \"Payment\" FOR EACH "
                                      "ROW WHEN (false) EXECUTE FUNCTION \"salon_refuse_change\"()")}
        << QStringLiteral("the trigger \"Payment_kept_delete\" of the table \"Payment\"") + differs;
    QTest::newRow("postgres: a column's default changed")
        << true << 0
        << QStringList{QStringLiteral("ALTER TABLE \"Payment\" ALTER COLUMN \"method\" SET DEFAULT 'cash'")}
        << QStringLiteral("the column \"method\" of the table \"Payment\"") + differs;
    // The Booking constraint dropped; the message names it as missing.
    QTest::newRow("postgres: a barber in two places at once")
        << true << 0
        << QStringList{QStringLiteral("ALTER TABLE \"Booking\" DROP CONSTRAINT \"Booking_one_place_at_a_time\"")}
        << QStringLiteral("the constraint \"Booking_one_place_at_a_time\" of the table \"Booking\" is missing");
    QTest::newRow("postgres: payments open to TRUNCATE")
        << true << 0 << QStringList{QStringLiteral("DROP TRIGGER \"Payment_no_truncate\" ON \"Payment\"")}
        << QStringLiteral("the trigger \"Payment_no_truncate\" of the table \"Payment\" is missing");
}

// A restore compares what the backup defines with what this release's steps
// make at the backup's own version: a guard dropped or redefined, a column's
// default or a constraint changed is refused, named, with nothing replaced;
// an unchanged backup of an earlier version is restored.
void BackupTest::restoreRefusesChangedDefinitions()
{
    QFETCH(bool, postgres);
    QFETCH(int, version);
    QFETCH(QStringList, changes);
    QFETCH(QString, named);
    // SQLite rows use the test folder's database; PostgreSQL rows switch to one of their own.
    data::Location location = m_location;
    // XDG_DATA_HOME is set only for PostgreSQL rows and restored when the function returns.
    std::optional<EnvironmentVariable> dataHome;
    if (postgres) {
        const QString url = qEnvironmentVariable("BELMARRO_TEST_PG_URL");
        if (url.isEmpty())
            QSKIP("BELMARRO_TEST_PG_URL is not set (tools/with-postgres.sh)");
        const QString name = QStringLiteral("belmarro_backup_changed");
        salon::test::withRawDb(data::parseLocation(url), [&](RawDb& server) {
            // Dropped and made again, so each row starts from an empty database.
            server.run(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
            server.run(QStringLiteral("CREATE DATABASE %1").arg(name));
        });
        // The server's URL with its path replaced by this row's database name.
        QUrl ownUrl(url);
        ownUrl.setPath(u'/' + name);
        location = data::parseLocation(ownUrl.toString());
        data::forgetSchema(location); // made again for this row
        // With test mode off, QStandardPaths follows XDG_DATA_HOME, which puts this row's backups
        // inside the test folder.
        dataHome.emplace("XDG_DATA_HOME", dir().filePath(QStringLiteral("data")).toLocal8Bit());
        QStandardPaths::setTestModeEnabled(false);
    }
    // In a thread of its own, whose end closes the connection the data layer
    // keeps on PostgreSQL.
    std::unique_ptr<QThread> filler(QThread::create([&] {
        // A version above 0 builds that version's schema; otherwise today's schema gets 20 rows
        // tagged c.
        if (version > 0)
            buildVersion(location, version);
        else
            fill(location, QStringLiteral("c"), 20);
        // 'Kept', styled Shave, goes into the backup, and the row's changes are made after it,
        // before the backup.
        salon::test::withRawDb(location, [&](RawDb& db) {
            db.run(QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"Style\") VALUES ('Kept', 'Shave')"));
            for (const QString& change : changes)
                db.run(change);
        });
    }));
    // Started and waited for, so the thread and its connection are gone before the backup begins.
    filler->start();
    filler->wait();
    const backup::Outcome made = backup::backupNow(location, kNow);
    QVERIFY2(made.ok(), qPrintable(reports::backupOutcomeText(made)));
    // After the backup Kept becomes Trim, so the style read after the restore tells whether the
    // data was replaced: Shave if restored, Trim if refused.
    salon::test::withRawDb(location, [](RawDb& db) {
        db.run(QStringLiteral("UPDATE \"Booking\" SET \"Style\" = 'Trim' WHERE \"Name\" = 'Kept'"));
    });
    const Snapshot before = snapshot(location);
    // On PostgreSQL the restore waits until no other session is on the database.
    if (postgres)
        waitForNoSessions(location);
    const backup::RestoreResult result = backup::restore(location, made.written.first(), kNow.addSecs(60));
    const QString style = salon::test::withRawDb(location, [](RawDb& db) {
        return db.value(QStringLiteral("SELECT \"Style\" FROM \"Booking\" WHERE \"Name\" = 'Kept'")).toString();
    });
    // Turned back on before any check below can return early, so later tests run in test mode.
    if (postgres)
        QStandardPaths::setTestModeEnabled(true);
    if (named.isEmpty()) {
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(style, QStringLiteral("Shave"));
        return;
    }
    QVERIFY2(!result.ok, qPrintable(result.message));
    QVERIFY2(result.message.contains(QStringLiteral("nothing was changed")), qPrintable(result.message));
    QVERIFY2(result.message.contains(named), qPrintable(named + u'\n' + result.message));
    QCOMPARE(style, QStringLiteral("Trim"));
    QCOMPARE(snapshot(location), before);
}

void BackupTest::postgresRoundTrip()
{
    const QString url = qEnvironmentVariable("BELMARRO_TEST_PG_URL");
    if (url.isEmpty())
        QSKIP("BELMARRO_TEST_PG_URL is not set (tools/with-postgres.sh)");
    // A database of its own, so that other tests' sessions on the server do
    // not count as desks.
    const QString name = QStringLiteral("belmarro_backup_test");
    // Run as written, not prepared: PostgreSQL prepares no DROP or CREATE DATABASE.
    salon::test::withRawDb(data::parseLocation(url), [&](RawDb& server) {
        server.run(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
        server.run(QStringLiteral("CREATE DATABASE %1").arg(name));
    });
    QUrl ownUrl(url);
    ownUrl.setPath(u'/' + name);
    const data::Location pg = data::parseLocation(ownUrl.toString());
    // PostgreSQL backups go under XDG_DATA_HOME, pointed into the test folder; test mode off lets
    // QStandardPaths read it.
    const EnvironmentVariable dataHome("XDG_DATA_HOME", dir().filePath(QStringLiteral("data")).toLocal8Bit());
    QStandardPaths::setTestModeEnabled(false);
    // For example, the test folder's data/<application name>/backups.
    QCOMPARE(backup::primaryFolder(pg),
             dir().filePath(QStringLiteral("data/%1/backups")).arg(QCoreApplication::applicationName()));

    // In a thread of its own, whose end closes the connection the data layer
    // keeps: no session of this test stays on the database.
    std::unique_ptr<QThread> filler(QThread::create([&] {
        fill(pg, QStringLiteral("p"), 300);
        fillBook(pg);
    }));
    filler->start();
    filler->wait();
    const Snapshot before = snapshot(pg);
    const backup::Outcome made = backup::backupNow(pg, kNow);
    QVERIFY2(made.ok(), qPrintable(reports::backupOutcomeText(made)));
    // A PostgreSQL backup is a .dump file with the same stamp as on SQLite.
    QCOMPARE(QFileInfo(made.written.first()).fileName(), QStringLiteral("Vudado-20260615-120000.dump"));
    QCOMPARE(backup::checkBackupFile(pg, made.written.first()), QString());

    {
        // A raw connection stands in for a desk: it deletes p-3 and alters every password, then
        // stays connected during the restore.
        const RawDb desk(pg);
        desk.run(QStringLiteral("DELETE FROM \"Booking\" WHERE \"Name\" = 'p-3'"));
        desk.run(QStringLiteral("UPDATE \"users\" SET \"password\" = 'changed'"));
        // While a desk is connected, the restore is refused.
        const backup::RestoreResult refused = backup::restore(pg, made.written.first(), kNow.addSecs(30));
        QVERIFY(!refused.ok);
        QVERIFY2(refused.message.contains(QStringLiteral("connected")), qPrintable(refused.message));
    }
    // The block has ended and the desk's connection with it.
    const Snapshot changed = snapshot(pg);
    QVERIFY(changed != before);
    waitForNoSessions(pg);
    const backup::RestoreResult restored = backup::restore(pg, made.written.first(), kNow.addSecs(60));
    QVERIFY2(restored.ok, qPrintable(restored.message));
    QCOMPARE(snapshot(pg), before);
    // The backup the restore wrote before replacing anything is itself accepted by
    // checkBackupFile.
    QCOMPARE(backup::checkBackupFile(pg, restored.safetyBackup), QString());

    // A truncated dump is refused with nothing changed.
    const QString truncated = dir().filePath(QStringLiteral("truncated.dump"));
    QFile::copy(made.written.first(), truncated);
    // Cut to half its size.
    QFile(truncated).resize(QFileInfo(truncated).size() / 2);
    waitForNoSessions(pg);
    // Ninety seconds after kNow, a stamp of its own.
    const backup::RestoreResult refused = backup::restore(pg, truncated, kNow.addSecs(90));
    QVERIFY(!refused.ok);
    QVERIFY2(refused.message.contains(QStringLiteral("nothing was changed")), qPrintable(refused.message));
    QCOMPARE(snapshot(pg), before);
    QStandardPaths::setTestModeEnabled(true);
}

// On PostgreSQL the dump's list of contents is read before anything is
// replaced: a function, a trigger and a table of someone else's are refused
// and named, and the desk's data stays as it is.
void BackupTest::postgresRestoreRefusesForeignObjects()
{
    const QString url = qEnvironmentVariable("BELMARRO_TEST_PG_URL");
    if (url.isEmpty())
        QSKIP("BELMARRO_TEST_PG_URL is not set (tools/with-postgres.sh)");
    const QString name = QStringLiteral("belmarro_backup_foreign");
    salon::test::withRawDb(data::parseLocation(url), [&](RawDb& server) {
        server.run(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
        server.run(QStringLiteral("CREATE DATABASE %1").arg(name));
    });
    QUrl ownUrl(url);
    ownUrl.setPath(u'/' + name);
    const data::Location pg = data::parseLocation(ownUrl.toString());
    const EnvironmentVariable dataHome("XDG_DATA_HOME", dir().filePath(QStringLiteral("data")).toLocal8Bit());
    QStandardPaths::setTestModeEnabled(false);

    std::unique_ptr<QThread> filler(QThread::create([&] { fill(pg, QStringLiteral("f"), 20); }));
    filler->start();
    filler->wait();
    // A table, a trigger function copying each new payment's card number into it, and the trigger,
    // all created before the backup so the dump carries them.
    const QStringList foreign{
        QStringLiteral("CREATE TABLE \"cards\" (\"number\" TEXT)"),
        QStringLiteral("CREATE FUNCTION \"copy_card\"() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN INSERT INTO "
                       "\"cards\" VALUES (NEW.\"Card_no\"); RETURN NEW; END $$"),
        QStringLiteral("CREATE TRIGGER \"copy_cards\" AFTER INSERT ON \"Payment\" FOR EACH ROW EXECUTE FUNCTION "
                       "\"copy_card\"()"),
    };
    salon::test::withRawDb(pg, [&](RawDb& db) {
        for (const QString& statement : foreign)
            db.run(statement);
    });
    const backup::Outcome made = backup::backupNow(pg, kNow);
    QVERIFY2(made.ok(), qPrintable(reports::backupOutcomeText(made)));
    // Removed after the backup, and one booking deleted, so the current data differs from the dump
    // and holds none of the three objects.
    salon::test::withRawDb(pg, [&](RawDb& db) {
        db.run(QStringLiteral("DROP TRIGGER \"copy_cards\" ON \"Payment\""));
        db.run(QStringLiteral("DROP FUNCTION \"copy_card\"()"));
        db.run(QStringLiteral("DROP TABLE \"cards\""));
        db.run(QStringLiteral("DELETE FROM \"Booking\" WHERE \"Name\" = 'f-3'"));
    });
    const Snapshot before = snapshot(pg);
    waitForNoSessions(pg);

    const backup::RestoreResult refused = backup::restore(pg, made.written.first(), kNow.addSecs(60));
    QVERIFY(!refused.ok);
    QVERIFY2(refused.message.contains(QStringLiteral("nothing was changed")), qPrintable(refused.message));
    // Names as the dump's list of contents gives them: kind, schema, the table for a trigger, then
    // the name.
    for (const QString& object :
         {QStringLiteral("FUNCTION public copy_card()"), QStringLiteral("TRIGGER public Payment copy_cards"),
          QStringLiteral("TABLE public cards")})
        QVERIFY2(refused.message.contains(object), qPrintable(object + u'\n' + refused.message));
    QCOMPARE(snapshot(pg), before);
    // No user trigger named copy_cards exists after the refusal; triggers the server makes for
    // itself are left out of the count.
    QCOMPARE(salon::test::withRawDb(
                 pg,
                 [](RawDb& db) {
                     return db
                         .value(QStringLiteral(
                             "SELECT COUNT(*) FROM pg_trigger WHERE NOT tgisinternal AND tgname = 'copy_cards'"))
                         .toInt();
                 }),
             0);
    QStandardPaths::setTestModeEnabled(true);
}

int main(int argc, char** argv)
{
    // Set before the application is made, so standard paths point at test locations; the
    // PostgreSQL tests turn it off while they run.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    BackupTest test;
    // Runs every private slot, with init and cleanup around each function and each data row.
    return QTest::qExec(&test, argc, argv);
}

#include "test_backup.moc"
