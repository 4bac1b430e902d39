// A backup of a large SQLite database beside `sqlite3 DB "VACUUM INTO 'copy'"`
// run as a process on the same file, and the longest wait of another
// process's booking commits while the backup runs.
//
//     bench_backup [--rows=1000000] [--fixtures=DIR] [--runs=3]
//     bench_backup --writer=DB      (the other desk: stores bookings until
//                                    killed, printing each commit's start and
//                                    end in steady-clock nanoseconds)

#include "backup/backup.h"
#include "bench/bench_common.h"
#include "data/salon_db.h"
#include "data/schema.h"
#include "data/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <sqlite3.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

// Passed to posix_spawnp below so that the sqlite3 process gets this process's environment, PATH
// included.
extern char** environ;

namespace {

using namespace salon;

// The writer's commit times and the backup's start and end are all taken with this, and they are
// compared directly in main.
long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(bench::Clock::now().time_since_epoch()).count();
}

// Any setup or run failure ends the whole bench with exit code 1, so no result row is printed from
// partial data.
[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "bench_backup: %s\n", what.c_str());
    std::exit(1);
}

void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK)
        die(std::string(sql) + ": " + (error ? error : "?"));
}

// The database of `rows` bookings and payments, made once with the schema the
// data layer makes and kept for later runs.
QString fixture(const QString& folder, long rows)
{
    QDir().mkpath(folder);
    // Fixtures are kept by row count: --rows=1000 gives backup-1000.db, reused by later runs.
    const QString path = QDir(folder).filePath(QStringLiteral("backup-%1.db").arg(rows));
    if (QFile::exists(path))
        return path;
    // The file is built under a ".building" name and renamed only at the end, so an interrupted
    // build never leaves a file that the exists check above would take as finished; a leftover one
    // is removed first.
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    data::setLocation(data::parseLocation(building));
    // The data layer creates its schema in the building file; the rows then go in through a raw
    // connection with prepared statements.
    data::ensureSchema();
    std::fprintf(stderr, "bench_backup: writing %ld bookings and payments to %s...\n", rows, qPrintable(path));
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(building).constData(), &db) != SQLITE_OK)
        die("cannot open the fixture");
    // All rows go in one transaction instead of one commit each.
    exec(db, "BEGIN");
    sqlite3_stmt* booking = nullptr;
    sqlite3_stmt* payment = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Booking (Name, Style, Age, Contact) VALUES (?, ?, ?, ?)", -1, &booking,
                       nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Payment (Name, Amount, Card_no) VALUES (?, ?, ?)", -1, &payment, nullptr);
    // Styles and amounts go round in fours by index: row 5 gets "Hair Spa" and "380".
    const char* styles[] = {"Haircut", "Hair Spa", "Shave", "Combo(Haircut+spa+shave)"};
    const char* amounts[] = {"200", "380", "100", "500"};
    for (long i = 0; i < rows; ++i) {
        const std::string name = "Customer " + std::to_string(i);
        // The number keeps seven digits: row 5 gives "+1 555 1000005". Ages run from 16 to 85,
        // card endings from 1000 to 9999.
        const std::string contact = "+1 555 " + std::to_string(1000000 + i % 9000000);
        sqlite3_bind_text(booking, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(booking, 2, styles[i % 4], -1, SQLITE_STATIC);
        sqlite3_bind_int(booking, 3, static_cast<int>(16 + i % 70));
        sqlite3_bind_text(booking, 4, contact.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(booking) != SQLITE_DONE)
            die("insert booking");
        // Reset lets the prepared statement run again; every parameter is bound afresh on the next
        // row.
        sqlite3_reset(booking);
        const std::string card = "************" + std::to_string(1000 + i % 9000);
        sqlite3_bind_text(payment, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(payment, 2, amounts[i % 4], -1, SQLITE_STATIC);
        sqlite3_bind_text(payment, 3, card.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(payment) != SQLITE_DONE)
            die("insert payment");
        sqlite3_reset(payment);
    }
    sqlite3_finalize(booking);
    sqlite3_finalize(payment);
    exec(db, "COMMIT");
    // The checkpoint writes the WAL into the main file and empties it, so the plain file copy in
    // main gets every row without the -wal file.
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
    QFile::rename(building, path);
    return path;
}

// sqlite3 DB "VACUUM INTO 'copy'" as a process of its own.
void referenceVacuum(const QString& database, const QString& copy)
{
    const std::string db = QFile::encodeName(database).toStdString();
    const std::string sql = "VACUUM INTO '" + QFile::encodeName(copy).toStdString() + "'";
    const char* argv[] = {"sqlite3", db.c_str(), sql.c_str(), nullptr};
    pid_t pid = 0;
    // posix_spawnp looks sqlite3 up on PATH; a non-zero exit or a death by signal below ends the
    // bench.
    if (posix_spawnp(&pid, "sqlite3", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        die("cannot start sqlite3 (Debian package sqlite3)");
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die("sqlite3 VACUUM INTO failed");
}

void removeBackups(const QString& folder)
{
    QDir dir(folder);
    // Hidden files are included, so a backup's hidden temporary file is removed too.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
}

// Runs until the parent kills it, printing one "start end" line per stored booking; it never
// returns.
int runWriter(const QString& database)
{
    data::setLocation(data::parseLocation(database));
    for (long i = 0;; ++i) {
        const long long start = nowNs();
        data::addBooking(QStringLiteral("Walk-in %1").arg(i), QStringLiteral("Shave"), 30, QStringLiteral("555-0100"));
        std::printf("%lld %lld\n", start, nowNs());
        // Each line is flushed at once, so the parent has whole lines up to the moment of the
        // kill.
        std::fflush(stdout);
    }
}

struct Commit {
    long long start;
    long long end;
};

std::vector<Commit> parseCommits(const QByteArray& output)
{
    std::vector<Commit> commits;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Lines without exactly two fields are skipped, the empty piece after the last "\n" among
        // them.
        if (fields.size() == 2)
            commits.push_back({fields[0].toLongLong(), fields[1].toLongLong()});
    }
    return commits;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string writer = bench::argValue(argc, argv, "--writer", "");
    // The writer is this same program started again with --writer.
    if (!writer.empty())
        return runWriter(QString::fromStdString(writer));

    const long rows = std::stol(bench::argValue(argc, argv, "--rows", "1000000"));
    const int runs = std::stoi(bench::argValue(argc, argv, "--runs", "3"));
    const QString fixtures = QString::fromStdString(bench::argValue(argc, argv, "--fixtures", "bench-fixtures"));
    const QString source = fixture(fixtures, rows);
    // A copy of its own: the writer below adds rows to it.
    const QString database = QDir(fixtures).filePath(QStringLiteral("backup-run.db"));
    // The run copy and any old -wal and -shm are removed first: QFile::copy does not overwrite,
    // and an old journal must not be paired with the fresh copy.
    for (const char* extra : {"", "-wal", "-shm"})
        QFile::remove(database + QLatin1String(extra));
    if (!QFile::copy(source, database))
        die("cannot copy the fixture");
    const data::Location location = data::parseLocation(database);
    const QString oursFolder = QDir(fixtures).filePath(QStringLiteral("backups-ours"));
    const QString refFolder = QDir(fixtures).filePath(QStringLiteral("backups-ref"));
    QDir().mkpath(oursFolder);
    QDir().mkpath(refFolder);
    removeBackups(oursFolder);
    removeBackups(refFolder);

    // Ours and the reference alternately, each going first in turn.
    std::vector<double> ours;
    std::vector<double> ref;
    QDateTime stamp = QDateTime::currentDateTime();
    for (int run = 0; run < runs; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            // Run 0 does ours first and then the reference; run 1 starts with the reference,
            // because (0 == 0) == (1 % 2 == 0) is false.
            if ((turn == 0) == (run % 2 == 0)) {
                // Each of our backups gets a timestamp one second later than the one before.
                stamp = stamp.addSecs(1);
                const auto start = bench::Clock::now();
                const salon::backup::Outcome outcome = salon::backup::backupTo(location, oursFolder, stamp);
                ours.push_back(bench::msSince(start));
                if (!outcome.ok())
                    die(outcome.failures.join(u'\n').toStdString());
                // Both folders are emptied after each backup, so every run starts from an empty
                // folder.
                removeBackups(oursFolder);
            } else {
                const QString copy = QDir(refFolder).filePath(QStringLiteral("copy.db"));
                ref.push_back(bench::timeMs([&] { referenceVacuum(database, copy); }));
                removeBackups(refFolder);
            }
        }
        // Both vectors have an entry here, since each run does both turns.
        std::fprintf(stderr, "bench_backup: run %d: ours %.0f ms, sqlite3 %.0f ms\n", run + 1, ours.back(), ref.back());
    }
    const std::string size = bench::fmtCount(rows) + " + " + bench::fmtCount(rows);
    // The medians of the runs are compared, so one slow run does not decide the row.
    bench::ratioRow(
        "backup of the bookings and payments (online backup, CRC read-back, quick check, sync, rename) vs sqlite3 "
        "VACUUM INTO as a process",
        size, bench::median(ours), bench::median(ref), 1.2);

    // Another desk stores bookings the whole time; one more backup runs
    // in the middle of it.
    QProcess desk;
    desk.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer=") + database});
    if (!desk.waitForStarted())
        die("cannot start the writer");
    // Two seconds of commits before the backup and one second after give the commit times without
    // a backup.
    QThread::msleep(2000);
    const long long backupStart = nowNs();
    const salon::backup::Outcome outcome = salon::backup::backupTo(location, oursFolder, stamp.addSecs(1));
    const long long backupEnd = nowNs();
    QThread::msleep(1000);
    desk.kill();
    desk.waitForFinished();
    if (!outcome.ok())
        die(outcome.failures.join(u'\n').toStdString());
    removeBackups(oursFolder);
    double during = 0;
    double otherwise = 0;
    int commitsDuring = 0;
    for (const Commit& commit : parseCommits(desk.readAllStandardOutput())) {
        const double ms = double(commit.end - commit.start) / 1e6;
        // A commit counts as during the backup when the two intervals touch: one from 5 to 7 ms
        // against a backup from 6 to 20 ms counts.
        if (commit.end >= backupStart && commit.start <= backupEnd) {
            during = std::max(during, ms);
            ++commitsDuring;
        } else {
            otherwise = std::max(otherwise, ms);
        }
    }
    std::fprintf(stderr,
                 "bench_backup: %d commits during the %.0f ms backup, longest %.1f ms; longest otherwise %.1f ms\n",
                 commitsDuring, double(backupEnd - backupStart) / 1e6, during, otherwise);
    // The row says "yes" only when at least one commit overlapped the backup and the longest of
    // them took under 100 ms; no overlapping commit gives "NO".
    bench::row("longest booking commit of another process during that backup (reference: longest without a backup)",
               size, bench::fmtMs(during), bench::fmtMs(otherwise), "-", "< 100 ms",
               commitsDuring > 0 && during < 100 ? "yes" : "NO");
    // The run database goes with its -wal, -shm and .lock files; the cached fixture stays for
    // later runs.
    for (const char* extra : {"", "-wal", "-shm", ".lock"})
        QFile::remove(database + QLatin1String(extra));
    return 0;
}
