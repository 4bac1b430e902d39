// The day's takings. The report for one day from a SQLite database of
// 1,000,000 payments (and as many bookings) over 1,000 days, beside the same
// statements run on the sqlite3 C API on the same file (each of the report's
// connections opened and closed, every column of every row read): the
// statements are the ones the report sends, recorded as it runs; and writing
// the PDF of a day with 500 payments.

#include "bench/bench_common.h"
#include "bench/sqlite_raw.h"

#include "data/accounts.h"
#include "data/dialect.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/takings.h"
#include "reports/takings_pdf.h"

#include <QDir>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
namespace db = salon::data;

namespace {

// With 1,000 days of 1,000 rows each, the fixture holds 1,000,000 bookings and 1,000,000 payments.
// main checks a single day's counts against kPerDay.
constexpr long kDays = 1000;
constexpr long kPerDay = 1000;
const QDate kFirstDay(2024, 1, 1);

using bench::sqlite::check;
using bench::sqlite::RawDb;
using bench::sqlite::Stmt;

// Converts to UTC first, then writes the time with milliseconds. Every created_at in the fixture
// is stored as this text.
std::string stamp(const QDateTime& utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
}

// 1,000 days of 1,000 bookings and 1,000 payments each, spread over the day;
// every tenth booking is unpaid. Made once by the data layer (its schema),
// filled with the raw API in one transaction, kept in `cacheDir`.
std::string prepareFixture(const fs::path& cacheDir)
{
    fs::create_directories(cacheDir);
    // An existing cached file is reused as it is, without checking what it holds. Delete it to
    // rebuild after the layout or counts change.
    const fs::path cached = cacheDir / "takings-1000000-accounts.db";
    if (fs::exists(cached))
        return cached.string();
    // The database is built under another name and renamed only at the end. A run that stops
    // halfway therefore never leaves a file that passes for the finished fixture. Leftover journal
    // files from such a run are removed first.
    const fs::path building = cacheDir / "building-takings.db";
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(building.string() + suffix);
    // The data layer is pointed at the new file and creates its own schema there. The raw inserts
    // below therefore fill the same tables the report reads.
    db::setLocation(db::parseLocation(QString::fromStdString(building.string())));
    db::ensureSchema();
    // The two desk accounts the rows name, ids 1 and 2.
    for (const char* name : {"anna", "ben"})
        db::signUp(QString::fromLatin1(name), QStringLiteral("pw"), QString());
    {
        RawDb raw(building.string());
        // RawDb opens with synchronous=FULL, so it is turned off here for the bulk fill. BEGIN
        // IMMEDIATE takes the write lock before the first insert, and all million rows go into one
        // transaction.
        raw.exec("PRAGMA synchronous=OFF");
        raw.exec("BEGIN IMMEDIATE");
        Stmt booking(raw, R"(INSERT INTO "Booking" ("id", "Name", "Style", "Age", "Contact", "desk_account_id", )"
                          R"("created_at") VALUES (?, ?, ?, 30, '0700', ?, ?))");
        Stmt payment(raw, R"(INSERT INTO "Payment" ("Name", "Amount", "Card_no", "booking_id", "service", )"
                          R"("desk_account_id", "created_at") VALUES (?, ?, '************1111', ?, ?, ?, ?))");
        static const char* const services[] = {"Haircut", "Hair Spa", "Shaving", "Combo(Haircut+spa+shave)"};
        static const char* const prices[] = {"100", "200", "80", "380"};
        // The id keeps counting across days, so booking ids run from 1 to 1,000,000. id % 4 picks
        // the service and price, and 1 + id % 2 alternates desk accounts 1 and 2.
        sqlite3_int64 id = 0;
        for (long day = 0; day < kDays; ++day) {
            const QDateTime start(kFirstDay.addDays(day), QTime(0, 0));
            for (long i = 0; i < kPerDay; ++i) {
                ++id;
                // Rows are spaced 86 s apart. The last one, i = 999, is at 85,914,000 ms
                // (23:51:54), and its payment 30 s later is at 23:52:24, so every row stays inside
                // its own day.
                const std::string at = stamp(start.addMSecs(i * 86000));
                const std::string name = "Customer " + std::to_string(id);
                booking.integer(1, id)
                    .text(2, name)
                    .text(3, services[id % 4])
                    .integer(4, 1 + id % 2)
                    .text(5, at)
                    .step();
                // Reset clears the step but keeps the bindings. This is why every parameter is
                // bound again for each row.
                booking.reset();
                payment.text(1, name)
                    .text(2, prices[id % 4])
                    .text(4, services[id % 4])
                    .integer(5, 1 + id % 2)
                    .text(6, stamp(start.addMSecs(i * 86000 + 30000)));
                // Parameter 3 is booking_id. For ids 10, 20, 30 and so on it is bound to NULL, so
                // one payment in ten names no booking.
                if (id % 10 == 0)
                    check(sqlite3_bind_null(payment.get(), 3), raw.handle(), "bind");
                else
                    payment.integer(3, id);
                payment.step();
                payment.reset();
            }
        }
        raw.exec("COMMIT");
        // The checkpoint copies the log into the main file and truncates it. The file renamed
        // below then holds every row by itself.
        raw.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    fs::rename(building, cached);
    for (const char* suffix : {"-wal", "-shm"})
        fs::remove(building.string() + suffix);
    return cached.string();
}

// A day of `count` payments, built in memory for the PDF.
db::Takings dayOf(int count)
{
    db::Takings takings;
    takings.day = QDate(2026, 12, 13);
    static const char* const services[] = {"Haircut", "Hair Spa", "Shaving", "Combo(Haircut+spa+shave)"};
    static const qint64 prices[] = {100, 200, 80, 380};
    for (int i = 0; i < count; ++i) {
        db::TakingsPayment p;
        // Payments start at 08:00, one minute apart. With 500 payments the last is at 16:19.
        p.at = QDateTime(takings.day, QTime(8, 0)).addSecs(i * 60);
        p.customer = QStringLiteral("Customer %1, \"regular\"").arg(i);
        p.service = QString::fromLatin1(services[i % 4]);
        p.amount = QString::number(prices[i % 4]);
        p.counted = prices[i % 4];
        // 1000 + i % 9000 always gives four digits. For 500 payments the suffixes run from 1000 to
        // 1499.
        p.card = QStringLiteral("************%1").arg(1000 + i % 9000);
        p.deskUser = i % 2 ? QStringLiteral("anna") : QStringLiteral("ben");
        takings.paymentList.append(p);
        takings.takings += prices[i % 4];
    }
    takings.payments = count;
    // Each service is given count / 4 payments. For 500 that is 125 each: 12,500 + 25,000 + 10,000
    // + 47,500 = 95,000, which matches the takings summed in the loop.
    for (int s = 0; s < 4; ++s)
        takings.services.append({QString::fromLatin1(services[s]), count / 4, prices[s] * (count / 4)});
    takings.bookings = count;
    return takings;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The platform must be chosen before QGuiApplication reads it. A value already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const fs::path cacheDir = bench::argValue(argc, argv, "--fixtures", "bench-fixtures");
    std::fprintf(stderr, "fixture: %ld payments over %ld days...\n", kDays * kPerDay, kDays);
    const std::string path = prepareFixture(cacheDir);
    // The data layer is switched from the building file to the cached one before the report runs.
    db::setLocation(db::parseLocation(QString::fromStdString(path)));
    db::ensureSchema();

    // A day in the middle of the range.
    const QDate day = kFirstDay.addDays(kDays / 2);
    // Checks that the day in the middle of the range really holds kPerDay payments and bookings,
    // so a stale or damaged fixture stops the run.
    const db::Takings check = db::takingsOf(day);
    if (check.payments != kPerDay || check.bookings != kPerDay)
        throw std::runtime_error("the fixture's day does not hold 1,000 payments and bookings");
    // The report is run once with tracing to record the statements it sends, grouped per
    // connection. The reference side replays exactly these.
    const auto statements = bench::sqlite::statementsOf([day] { db::takingsOf(day); });
    // What the reference runs, for the log.
    for (const auto& connection : statements) {
        std::fprintf(stderr, "reference connection:\n");
        for (const std::string& sql : connection)
            std::fprintf(stderr, "  %.160s\n", sql.c_str());
    }

    bench::PairResult report;
    benchmark::RegisterBenchmark("takings report for one day",
                                 [&](benchmark::State& state) {
                                     bench::runPair(
                                         state,
                                         {[day] { benchmark::DoNotOptimize(db::takingsOf(day)); },
                                          [&] { benchmark::DoNotOptimize(bench::sqlite::replay(path, statements)); },
                                          {}},
                                         report);
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);

    // The temporary directory and the PDF inside it are removed when out goes out of scope, after
    // the benchmarks have run.
    QTemporaryDir out;
    const db::Takings pdfDay = dayOf(500);
    const QString pdfPath = QDir(out.path()).filePath(QStringLiteral("day.pdf"));
    std::vector<double> pdfTimes;
    benchmark::RegisterBenchmark("takings PDF, 500 payments",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) {
                                         // The write is timed by hand. SetIterationTime takes
                                         // seconds, and pdfTimes keeps the milliseconds for the
                                         // median below.
                                         const double ms = bench::timeMs([&] {
                                             const salon::base::Result<> written = salon::reports::writeTakingsPdf(
                                                 pdfDay, pdfPath, QDateTime::currentDateTime());
                                             // A failed write throws with the writer's own error
                                             // text instead of being timed as a success.
                                             if (!written)
                                                 throw std::runtime_error(written.error().toStdString());
                                         });
                                         pdfTimes.push_back(ms);
                                         state.SetIterationTime(ms / 1000.0);
                                     }
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(7);

    // Both registered benchmarks run here. This fills report and pdfTimes, which the rows below
    // read.
    bench::runRegistered();

    const std::string size = "1,000 of " + bench::fmtCount(kDays * kPerDay) + " payments";
    // The day's report passes when it takes under 50 ms.
    bench::row("SQLite: takings report for one day", size, bench::fmtMs(report.oursMs), "-", "-", "< 50 ms",
               report.oursMs < 50 ? "yes" : "NO");
    bench::ratioRow("SQLite: takings report for one day vs the same SQL", size, report.oursMs, report.refMs, 2.0);
    const double pdfMs = bench::median(pdfTimes);
    // The median of the seven PDF writes is compared with a limit of one second.
    bench::row("takings PDF (A4)", "500 payments", bench::fmtMs(pdfMs), "-", "-", "< 1 s", pdfMs < 1000 ? "yes" : "NO");
    return 0;
}
