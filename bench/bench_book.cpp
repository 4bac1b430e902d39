// The appointment book (data/book.h).
//
// On SQLite:
//   - the day sheet's data (daySheet) for a day of 8 barbers with 36 bookings
//     each, in a database of 1,000,000 bookings over three years, beside the
//     same three statements run on the sqlite3 C API on the same file with the
//     same settings (its own connection opened and closed, synchronous=FULL,
//     every column of every row read);
//   - storing a booking (book: the barber's hours, the clash, the insert and
//     its change record) beside storing the same rows without the checks,
//     through the same connection and write transaction, at 1,000 and
//     1,000,000 bookings.
// On SQLite and, when BELMARRO_TEST_PG_URL names a server, PostgreSQL:
//   - two processes storing 500 bookings each into the same two barbers'
//     slots at the same moment: how many overlapping bookings are stored.
//
// Runs itself as the two desks: bench_book --desk=N --location=... (see
// runDesk).

#include "bench/bench_common.h"
#include "bench/sqlite_raw.h"

#include "data/book.h"
#include "data/connection.h"
#include "data/schema.h"
#include "data/settings.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QUrl>

#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;
namespace db = salon::data;

namespace {

// --- the statements of data/book.cpp's daySheet, as the reference sends them -----
//
// The barbers' revision, the barbers with that weekday's hours, and the day's
// bookings (the rest of the day's stamp is counted from them).

#define DETAILS                                                                                                        \
    R"(SELECT "b"."id", "b"."Name", "b"."Style", "b"."Age", "b"."Contact", "b"."day", "b"."start_min", )"              \
    R"("b"."end_min", "b"."barber_id", "r"."name", "b"."status", "b"."overbooked", "b"."last_change", )"               \
    R"(EXISTS (SELECT 1 FROM "Payment" AS "p" WHERE "p"."booking_id" = "b"."id") )"                                    \
    R"(FROM "Booking" AS "b" LEFT JOIN "barbers" AS "r" ON "r"."id" = "b"."barber_id" )"
constexpr const char* kSheetBookings = DETAILS R"(WHERE "b"."day" = ? ORDER BY "b"."start_min", "b"."id")";
#undef DETAILS
constexpr const char* kSheetBarbers =
    R"(SELECT "r"."id", "r"."name", "r"."active", "h"."weekday", "h"."start_min", "h"."end_min", )"
    R"("h"."break_start", "h"."break_end" FROM "barbers" AS "r" LEFT JOIN "barber_hours" AS "h" ON )"
    R"("h"."barber_id" = "r"."id" AND "h"."weekday" = ? WHERE "r"."active" OR EXISTS (SELECT 1 FROM "Booking" )"
    R"(AS "b" WHERE "b"."day" = ? AND "b"."barber_id" = "r"."id") ORDER BY "r"."id")";
constexpr const char* kBarbersRevision = R"(SELECT COUNT(*) + COALESCE(SUM("revision"), 0) FROM "barbers")";

// The rows book() stores, without its checks.
const QString kInsertBooking = QStringLiteral(
    "INSERT INTO \"Booking\" (\"Name\", \"name_key\", \"Style\", \"Age\", \"Contact\", \"desk_account_id\", \"day\", "
    "\"start_min\", \"end_min\", \"barber_id\", \"status\", \"overbooked\") "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'booked', (? = 1)) RETURNING \"id\"");
const QString kRecordChange = QStringLiteral(
    "INSERT INTO \"booking_changes\" (\"booking_id\", \"desk_account_id\", \"status\", \"day\", \"start_min\", "
    "\"end_min\", "
    "\"barber_id\", \"overbooked\") VALUES (?, CAST(? AS BIGINT), ?, ?, ?, ?, ?, (? = 1)) RETURNING \"id\"");

// Bookings that overlap another of the same barber while both hold their slot.
const QString kOverlaps = QStringLiteral(
    "SELECT COUNT(*) FROM \"Booking\" AS \"a\" JOIN \"Booking\" AS \"b\" ON \"a\".\"id\" < \"b\".\"id\" AND "
    "\"a\".\"barber_id\" = \"b\".\"barber_id\" AND \"a\".\"day\" = \"b\".\"day\" AND \"a\".\"start_min\" < "
    "\"b\".\"end_min\" AND \"b\".\"start_min\" < \"a\".\"end_min\" WHERE \"a\".\"status\" IN ('booked', 'arrived', "
    "'done') AND \"b\".\"status\" IN ('booked', 'arrived', 'done')");

// The fixture's barbers work 08:00–20:00; a booking is 20 minutes (Shaving),
// so a barber has 36 a day.
constexpr int kOpen = 8 * 60;
constexpr int kClose = 20 * 60;
constexpr int kLength = 20;
constexpr int kPerBarber = (kClose - kOpen) / kLength;
constexpr int kActiveBarbers = 8;
constexpr int kAllBarbers = 26; // 18 of them former barbers, made inactive
const QDate kFirstDay(2024, 1, 1);
// The book's clock, before every day of the fixtures: no start is in the past.
const QDateTime kNow(QDate(2023, 12, 31), QTime(8, 0));

using bench::sqlite::RawDb;
using bench::sqlite::Stmt;

std::string isoDay(const QDate& day)
{
    return day.toString(Qt::ISODate).toStdString();
}

// The reference: the sheet's three statements, every column of every row read.
long refSheet(const std::string& path, const QDate& day)
{
    const std::string text = isoDay(day);
    RawDb raw(path);
    long cells = 0;
    {
        Stmt revision(raw, kBarbersRevision);
        while (revision.step())
            cells += revision.readRow();
    }
    {
        Stmt barbers(raw, kSheetBarbers);
        barbers.integer(1, day.dayOfWeek()).text(2, text);
        while (barbers.step())
            cells += barbers.readRow();
    }
    Stmt bookings(raw, kSheetBookings);
    bookings.text(1, text);
    while (bookings.step())
        cells += bookings.readRow();
    return cells;
}

// For counting instructions (valgrind --tool=callgrind with
// --toggle-collect=*sheetLoop*): the day sheet `runs` times, ours and the
// reference each in a function of its own.
[[gnu::noinline]] void oursSheetLoop(const QDate& day, int runs)
{
    for (int i = 0; i < runs; ++i)
        benchmark::DoNotOptimize(db::daySheet(day));
}

[[gnu::noinline]] void refSheetLoop(const std::string& path, const QDate& day, int runs)
{
    for (int i = 0; i < runs; ++i)
        benchmark::DoNotOptimize(refSheet(path, day));
}

// The processor time `fn` takes, in milliseconds.
template <class Fn>
double cpuMsOf(Fn&& fn)
{
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    const double start = now();
    fn();
    return now() - start;
}

// --- the fixtures --------------------------------------------------------------------

struct Fixture {
    std::string path;
    QDate sheetDay; // 8 barbers × 36 bookings
};

// `total` bookings over as many days as they need (about 912 a day among 26
// barbers), except the day in the middle, which has the 8 active barbers' 36
// each. Every booking has its change record; done bookings before the sheet's
// day are paid. Made once by the data layer (its schema), filled with the raw
// API in one transaction, kept in `cacheDir`.
Fixture prepareFixture(const fs::path& cacheDir, long total)
{
    const long sheetBookings = kActiveBarbers * kPerBarber;
    const long perDay = 912;
    const long days = std::max<long>(3, (total - sheetBookings + perDay - 1) / perDay + 1);
    const long sheetIndex = days / 2;
    Fixture fixture{(cacheDir / ("book-" + std::to_string(total) + ".db")).string(), kFirstDay.addDays(sheetIndex)};
    fs::create_directories(cacheDir);
    if (fs::exists(fixture.path))
        return fixture;
    const fs::path building = cacheDir / "building-book.db";
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(building.string() + suffix);
    db::setLocation(db::parseLocation(QString::fromStdString(building.string())));
    db::ensureSchema();
    {
        RawDb raw(building.string());
        raw.exec("PRAGMA synchronous=OFF");
        raw.exec("BEGIN IMMEDIATE");
        Stmt barber(raw, R"(INSERT INTO "barbers" ("id", "name", "name_key", "active") VALUES (?, ?, ?, ?))");
        Stmt hours(raw, R"(INSERT INTO "barber_hours" ("barber_id", "weekday", "start_min", "end_min") )"
                        R"(VALUES (?, ?, ?, ?))");
        for (int id = 1; id <= kAllBarbers; ++id) {
            const std::string name = "Barber " + std::to_string(id);
            barber.integer(1, id).text(2, name).text(3, "barber " + std::to_string(id));
            barber.integer(4, id <= kActiveBarbers ? 1 : 0).run();
            for (int weekday = 1; weekday <= 7; ++weekday)
                hours.integer(1, id).integer(2, weekday).integer(3, kOpen).integer(4, kClose).run();
        }
        Stmt booking(raw, R"(INSERT INTO "Booking" ("id", "Name", "name_key", "Style", "Age", "Contact", )"
                          R"("desk_account_id", "created_at", "day", "start_min", "end_min", "barber_id", "status", )"
                          R"("overbooked", "last_change") VALUES (?, ?, ?, 'Shaving', 30, '0700 900 123', 1, ?, )"
                          R"(?, ?, ?, ?, ?, 0, ?))");
        Stmt change(raw,
                    R"(INSERT INTO "booking_changes" ("id", "booking_id", "at", "desk_account_id", "status", "day", )"
                    R"("start_min", "end_min", "barber_id") VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?))");
        Stmt payment(raw,
                     R"(INSERT INTO "Payment" ("Name", "Amount", "Card_no", "booking_id", "service", )"
                     R"("desk_account_id", "created_at") VALUES (?, '80', '************1111', ?, 'Shaving', 1, ?))");
        sqlite3_int64 id = 0;
        long left = total;
        for (long d = 0; d < days && left > 0; ++d) {
            const bool sheet = d == sheetIndex;
            const long others = total - sheetBookings;
            const long otherDays = days - 1;
            const long otherIndex = d < sheetIndex ? d : d - 1;
            long count = sheet ? sheetBookings : others / otherDays + (otherIndex < others % otherDays ? 1 : 0);
            count = std::min(count, left);
            left -= count;
            const int barbers = sheet ? kActiveBarbers : kAllBarbers;
            const QDate date = kFirstDay.addDays(d);
            const std::string day = isoDay(date);
            const std::string stamp = day + " 07:30:00.000";
            for (long k = 0; k < count; ++k) {
                ++id;
                const int barberId = static_cast<int>(k % barbers) + 1;
                const int start = kOpen + static_cast<int>(k / barbers) * kLength;
                const char* status = k % 10 == 0      ? "cancelled"
                                     : k % 10 == 1    ? "no-show"
                                     : d < sheetIndex ? "done"
                                                      : "booked";
                const std::string name = "Customer " + std::to_string(id % 50000);
                booking.integer(1, id)
                    .text(2, name)
                    .text(3, "customer " + std::to_string(id % 50000))
                    .text(4, stamp)
                    .text(5, day)
                    .integer(6, start)
                    .integer(7, start + kLength)
                    .integer(8, barberId)
                    .text(9, status)
                    .integer(10, id)
                    .run();
                change.integer(1, id)
                    .integer(2, id)
                    .text(3, stamp)
                    .text(4, status)
                    .text(5, day)
                    .integer(6, start)
                    .integer(7, start + kLength)
                    .integer(8, barberId)
                    .run();
                if (std::string(status) == "done" || (sheet && k % 3 == 0))
                    payment.text(1, name).integer(2, id).text(3, stamp).run();
            }
        }
        raw.exec("COMMIT");
        raw.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    fs::rename(building, fixture.path);
    for (const char* suffix : {"-wal", "-shm"})
        fs::remove(building.string() + suffix);
    return fixture;
}

// --- storing with and without the checks ------------------------------------------

// Fresh slots, one after another, for the 8 active barbers from the day after
// everything already booked.
class Slots {
public:
    explicit Slots(const QDate& firstDay)
        : m_first(firstDay)
    {
    }
    db::Appointment next()
    {
        const long k = m_next++;
        db::Appointment a;
        a.name = QStringLiteral("Walk-in %1").arg(k);
        a.service = QStringLiteral("Shaving");
        a.age = 30;
        a.contact = QStringLiteral("0700 900 123");
        a.barberId = k % kActiveBarbers + 1;
        const long j = k / kActiveBarbers;
        a.day = m_first.addDays(j / kPerBarber);
        a.start = kOpen + static_cast<int>(j % kPerBarber) * kLength;
        return a;
    }

private:
    QDate m_first;
    long m_next = 0;
};

// The same rows as book() stores, through the same connection and write
// transaction, without reading the barber's hours or looking for a clash.
void storeUnchecked(const db::Appointment& a)
{
    db::withConnection([&](db::Connection& connection) {
        db::WriteTransaction transaction(connection);
        const QString day = a.day.toString(Qt::ISODate);
        const QList<QVariantList> inserted =
            db::readRows(connection, kInsertBooking,
                         {a.name, a.name.toLower(), a.service, static_cast<int>(a.age), a.contact, qint64(1), day,
                          a.start, a.start + kLength, *a.barberId, 0});
        db::readRows(connection, kRecordChange,
                     {inserted.value(0).value(0), qint64(1), QStringLiteral("booked"), day, a.start, a.start + kLength,
                      *a.barberId, 0});
        transaction.commit();
    });
}

QDate dayAfterEverything()
{
    const auto row = db::readRow(QStringLiteral("SELECT MAX(\"day\") FROM \"Booking\""), {});
    return row ? row->value(0).toDate().addDays(1) : kFirstDay;
}

// --- two desks at once ----------------------------------------------------------------

constexpr int kDeskBookings = 500;

// The desk's i-th booking: both desks go through the same slots of the two
// barbers, the second desk every third one 10 minutes later, across two of
// the first desk's.
db::Appointment deskSlot(int desk, int i, qint64 barberA, qint64 barberB, const QDate& firstDay)
{
    db::Appointment a;
    a.name = QStringLiteral("Desk %1 customer %2").arg(desk).arg(i);
    a.service = QStringLiteral("Shaving");
    a.age = 30;
    a.contact = QStringLiteral("0700");
    a.barberId = i % 2 == 0 ? barberA : barberB;
    const int j = i / 2;
    a.day = firstDay.addDays(j / kPerBarber);
    a.start = kOpen + (j % kPerBarber) * kLength + (desk == 1 && i % 3 == 0 ? 10 : 0);
    return a;
}

// One desk (a process of its own): waits for the moment both start, stores
// its 500 bookings and writes "stored clashes otherRefusals failures ms".
int runDesk(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int desk = std::stoi(bench::argValue(argc, argv, "--desk", "0"));
    const qint64 barberA = std::stoll(bench::argValue(argc, argv, "--barber-a", "1"));
    const qint64 barberB = std::stoll(bench::argValue(argc, argv, "--barber-b", "2"));
    const QDate firstDay =
        QDate::fromString(QString::fromStdString(bench::argValue(argc, argv, "--first-day", "")), Qt::ISODate);
    const long long startAt = std::stoll(bench::argValue(argc, argv, "--start-at", "0"));
    db::setLocation(db::parseLocation(QString::fromStdString(bench::argValue(argc, argv, "--location", ""))));
    db::setBookClock([] { return kNow; });
    db::dayStamp(firstDay); // connected and ready before the start
    std::this_thread::sleep_until(std::chrono::system_clock::time_point(std::chrono::milliseconds(startAt)));
    int stored = 0, clashes = 0, other = 0, failures = 0;
    const auto start = bench::Clock::now();
    for (int i = 0; i < kDeskBookings; ++i) {
        try {
            const db::BookOutcome outcome = db::book(deskSlot(desk, i, barberA, barberB, firstDay), db::DeskUser(desk));
            if (outcome.ok())
                ++stored;
            else if (outcome.refusal == db::Refusal::Clash)
                ++clashes;
            else
                ++other;
        } catch (const db::DatabaseError& error) {
            std::fprintf(stderr, "desk %d: %s\n", desk, qPrintable(error.description()));
            ++failures;
        }
    }
    const double ms = bench::msSince(start);
    std::ofstream(bench::argValue(argc, argv, "--out", "/dev/null"))
        << stored << ' ' << clashes << ' ' << other << ' ' << failures << ' ' << ms << '\n';
    return 0;
}

std::string selfPath()
{
    return fs::read_symlink("/proc/self/exe").string();
}

struct DeskResult {
    int stored = 0, clashes = 0, other = 0, failures = 0;
    double ms = 0;
};

// Two desk processes into a fresh database at `location`; prints the rows.
void twoDesks(const std::string& engine, const QString& location, const fs::path& work)
{
    db::setLocation(db::parseLocation(location));
    db::setBookClock([] { return kNow; });
    db::ensureSchema();
    const db::BookOutcome a = db::addBarber(QStringLiteral("Ali"));
    const db::BookOutcome b = db::addBarber(QStringLiteral("Ben"));
    db::WeekHours hours = db::salonHours();
    for (db::DayHours& day : hours)
        day.open = {kOpen, kClose};
    if (!a.ok() || !b.ok() || !db::setBarberHours(a.id, hours).ok() || !db::setBarberHours(b.id, hours).ok())
        throw std::runtime_error("the two barbers could not be added");
    const QDate firstDay = kFirstDay;
    const long long startAt =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count() +
        2000;
    std::vector<pid_t> pids;
    std::vector<std::string> outs;
    for (int desk = 0; desk < 2; ++desk) {
        outs.push_back((work / ("desk-" + std::to_string(desk) + ".txt")).string());
        fs::remove(outs.back());
        std::vector<std::string> args{selfPath(),
                                      "--desk=" + std::to_string(desk),
                                      "--location=" + location.toStdString(),
                                      "--barber-a=" + std::to_string(a.id),
                                      "--barber-b=" + std::to_string(b.id),
                                      "--first-day=" + isoDay(firstDay),
                                      "--start-at=" + std::to_string(startAt),
                                      "--out=" + outs.back()};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start a desk");
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("a desk failed");
    }
    DeskResult total;
    double longest = 0;
    for (const std::string& out : outs) {
        DeskResult r;
        std::ifstream(out) >> r.stored >> r.clashes >> r.other >> r.failures >> r.ms;
        total.stored += r.stored;
        total.clashes += r.clashes;
        total.other += r.other;
        total.failures += r.failures;
        longest = std::max(longest, r.ms);
    }
    const long overlaps = db::readRow(kOverlaps, {})->value(0).toLongLong();
    const long rows = db::readRow(QStringLiteral("SELECT COUNT(*) FROM \"Booking\""), {})->value(0).toLongLong();
    const std::string size = "2 desks x 500";
    const bool whole = total.failures == 0 && rows == total.stored && total.other == 0;
    bench::row(engine + ": two desks storing 500 bookings each into the same 2 barbers' slots at once: overlaps stored",
               size, std::to_string(overlaps), "-", "-", "= 0", overlaps == 0 && whole ? "yes" : "NO");
    bench::row(engine + ": the same, bookings stored (the rest refused as clashes)", size,
               std::to_string(total.stored) + " stored", std::to_string(total.clashes) + " refused", "-", "-",
               whole ? "-" : "NO");
    bench::row(engine + ": the same, database failures seen by a desk", size, std::to_string(total.failures), "-", "-",
               "= 0", total.failures == 0 ? "yes" : "NO");
    bench::row(engine + ": the same, time of the slower desk", size, bench::fmtMs(longest), "-", "-", "-", "-");
}

// A database of its own on the server BELMARRO_TEST_PG_URL names, made anew.
QString freshPostgres(const QString& serverUrl, const QString& name)
{
    {
        QSqlDatabase server = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-server"));
        db::configureDatabase(server, db::parseLocation(serverUrl));
        if (!server.open())
            throw std::runtime_error("cannot reach " + serverUrl.toStdString() + ": " +
                                     server.lastError().text().toStdString());
        QSqlQuery query(server);
        for (const QString& sql : {QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name),
                                   QStringLiteral("CREATE DATABASE \"%1\"").arg(name)}) {
            if (!query.exec(sql))
                throw std::runtime_error(query.lastError().text().toStdString());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-server"));
    QUrl url(serverUrl);
    url.setPath(u'/' + name);
    return url.toString();
}

} // namespace

int main(int argc, char** argv)
{
    if (!bench::argValue(argc, argv, "--desk", "").empty())
        return runDesk(argc, argv);
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    const fs::path cacheDir = bench::argValue(argc, argv, "--fixtures", "bench-fixtures");
    // --parts=sheet,store,desks picks some; --min-time=SECONDS per pair.
    const std::string parts = bench::argValue(argc, argv, "--parts", "sheet,store,desks");
    const auto part = [&](const char* name) { return parts.find(name) != std::string::npos; };
    const double minTime = std::stod(bench::argValue(argc, argv, "--min-time", "2"));
    db::setBookClock([] { return kNow; });

    // The day sheet, at a million bookings.
    std::fprintf(stderr, "fixture: 1,000,000 bookings over three years...\n");
    const Fixture million = prepareFixture(cacheDir, 1000000);
    db::setLocation(db::parseLocation(QString::fromStdString(million.path)));
    db::ensureSchema();
    const db::DaySheet sample = db::daySheet(million.sheetDay);
    if (sample.barbers.size() != kActiveBarbers || sample.bookings.size() != kActiveBarbers * kPerBarber)
        throw std::runtime_error("the fixture's day does not hold 8 barbers with 36 bookings each");
    if (const int runs = std::stoi(bench::argValue(argc, argv, "--sheet-loops", "0")); runs > 0) {
        oursSheetLoop(million.sheetDay, runs);
        refSheetLoop(million.path, million.sheetDay, runs);
        return 0;
    }
    bench::PairResult sheet;
    benchmark::RegisterBenchmark("day sheet's data",
                                 [&](benchmark::State& state) {
                                     bench::runPair(
                                         state,
                                         {[&] { benchmark::DoNotOptimize(db::daySheet(million.sheetDay)); },
                                          [&] { benchmark::DoNotOptimize(refSheet(million.path, million.sheetDay)); },
                                          {}},
                                         sheet);
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(minTime);
    if (part("sheet"))
        bench::runRegistered();
    const std::string sheetSize = "8 barbers x 36 of 1,000,000 bookings";
    if (part("sheet"))
        bench::row("SQLite: the day sheet's data", sheetSize, bench::fmtMs(sheet.oursMs), "-", "-", "< 10 ms",
                   sheet.oursMs < 10 ? "yes" : "NO");
    if (part("sheet")) {
        bench::ratioRow("SQLite: the day sheet's data vs the same SQL", sheetSize, sheet.oursMs, sheet.refMs, 2.0);
        // The processor time of each, which a busy machine changes less than
        // the time on the clock: 50 runs of each, in turns of 10.
        double oursCpu = 0;
        double refCpu = 0;
        for (int turn = 0; turn < 5; ++turn) {
            oursCpu += cpuMsOf([&] { oursSheetLoop(million.sheetDay, 10); });
            refCpu += cpuMsOf([&] { refSheetLoop(million.path, million.sheetDay, 10); });
        }
        bench::ratioRow("SQLite: the day sheet's data vs the same SQL, processor time", sheetSize, oursCpu / 50,
                        refCpu / 50, 2.0);
        // What the sheet reads every few seconds to see another desk's change.
        std::vector<double> stamps;
        for (int i = 0; i < 50; ++i)
            stamps.push_back(bench::timeMs([&] { benchmark::DoNotOptimize(db::dayStamp(million.sheetDay)); }));
        bench::row("SQLite: the day's stamp (the sheet's look for another desk's change)", sheetSize,
                   bench::fmtMs(bench::median(stamps)), "-", "-", "-", "-");
    }

    // Storing a booking with its checks and without, at 1,000 and 1,000,000.
    benchmark::ClearRegisteredBenchmarks();
    for (long size : {1000L, 1000000L}) {
        if (!part("store"))
            break;
        const Fixture fixture = size == 1000000 ? million : prepareFixture(cacheDir, size);
        db::setLocation(db::parseLocation(QString::fromStdString(fixture.path)));
        db::ensureSchema();
        Slots fresh{dayAfterEverything()};
        bench::PairResult store;
        benchmark::RegisterBenchmark(
            ("store a booking, " + std::to_string(size)).c_str(),
            [&](benchmark::State& state) {
                bench::runPair(state,
                               {[&] {
                                    const db::BookOutcome outcome = db::book(fresh.next(), db::DeskUser(1));
                                    if (!outcome.ok())
                                        throw std::runtime_error(outcome.message.toStdString());
                                },
                                [&] { storeUnchecked(fresh.next()); },
                                {}},
                               store);
            })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(minTime);
        bench::runRegistered();
        benchmark::ClearRegisteredBenchmarks();
        bench::ratioRow("SQLite: store a booking with its checks vs the same rows without", bench::fmtCount(size),
                        store.oursMs, store.refMs, 1.5);
    }

    // Two desks at once.
    if (!part("desks"))
        return 0;
    const fs::path work = cacheDir / "two-desks";
    fs::create_directories(work);
    const fs::path file = work / "two-desks.db";
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(file.string() + suffix);
    twoDesks("SQLite", QString::fromStdString(file.string()), work);
    const QString serverUrl = qEnvironmentVariable("BELMARRO_TEST_PG_URL");
    if (!serverUrl.isEmpty())
        twoDesks("PostgreSQL", freshPostgres(serverUrl, QStringLiteral("belmarro_bench_book")), work);
    else
        bench::row("PostgreSQL: two desks (BELMARRO_TEST_PG_URL is not set; skipped)", "-", "-", "-", "-", "-", "-");
    return 0;
}
