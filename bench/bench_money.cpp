// The day close's figures: closeFigures() for one day of 1,000 payments in a
// SQLite database of 1,000,000 (cash and card, tips, change, refunds, and the
// closes of the earlier days), beside the same statements run on the sqlite3
// C API on the same file (each connection opened and closed, every column of
// every row read): the statements closeFigures() sends, recorded as it runs.

#include "bench/bench_common.h"
#include "bench/sqlite_raw.h"

#include "data/schema.h"
#include "data/settings.h"
#include "data/till.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
namespace db = salon::data;

namespace {

constexpr long kDays = 1000;
constexpr long kPerDay = 1000;
const QDate kFirstDay(2024, 1, 1);

using bench::sqlite::RawDb;

std::string dayText(const QDate& day)
{
    return day.toString(Qt::ISODate).toStdString();
}

// 1,000 days of 1,000 payments each, one every 86 seconds from midnight (UTC):
// one in three in cash with 10.00 of change, one in four with a tip of 2.50,
// one in fifty half refunded an hour later; every day before `measured` is
// closed. The schema is the data layer's; the rows come from one INSERT ...
// SELECT over a recursive count each. Kept in `cacheDir`.
std::string prepareFixture(const fs::path& cacheDir, const QDate& measured)
{
    fs::create_directories(cacheDir);
    const fs::path cached = cacheDir / "money-v7-1000000.db";
    if (fs::exists(cached))
        return cached.string();
    const fs::path building = cacheDir / "building-money.db";
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(building.string() + suffix);
    db::setLocation(db::parseLocation(QString::fromStdString(building.string())));
    db::ensureSchema();
    {
        RawDb raw(building.string());
        raw.exec("PRAGMA synchronous=OFF");
        raw.exec("BEGIN IMMEDIATE");
        raw.exec("INSERT INTO \"users\" (\"id\", \"username\") VALUES (1, 'olga'), (2, 'anna')");
        const std::string total = std::to_string(kDays * kPerDay);
        const std::string perDay = std::to_string(kPerDay);
        raw.exec(
            "WITH RECURSIVE \"n\"(\"i\") AS (SELECT 1 UNION ALL SELECT \"i\" + 1 FROM \"n\" WHERE \"i\" < " + total +
            "), \"p\"(\"i\", \"price\") AS (SELECT \"i\", CASE \"i\" % 4 WHEN 0 THEN 100 WHEN 1 THEN 200 WHEN 2 THEN "
            "80 "
            "ELSE 380 END FROM \"n\") "
            "INSERT INTO \"Payment\" (\"id\", \"Name\", \"Amount\", \"Card_no\", \"service\", \"desk_account_id\", "
            "\"method\", \"amount_minor\", \"tip_minor\", \"received_minor\", \"change_minor\", \"created_at\") "
            "SELECT \"i\", 'Customer ' || \"i\", CAST(\"price\" AS TEXT), CASE WHEN \"i\" % 3 = 0 THEN NULL ELSE "
            "'************1111' END, 'Haircut', 1 + \"i\" % 2, CASE WHEN \"i\" % 3 = 0 THEN 'cash' ELSE 'card' END, "
            "\"price\" * 100, CASE WHEN \"i\" % 4 = 1 THEN 250 ELSE 0 END, "
            "CASE WHEN \"i\" % 3 = 0 THEN \"price\" * 100 + CASE WHEN \"i\" % 4 = 1 THEN 250 ELSE 0 END + 1000 END, "
            "CASE WHEN \"i\" % 3 = 0 THEN 1000 END, "
            "strftime('%Y-%m-%d %H:%M:%f', julianday('" +
            dayText(kFirstDay) + "') + (\"i\" - 1) / " + perDay + " + ((\"i\" - 1) % " + perDay +
            ") * 86.0 / 86400.0) FROM \"p\"");
        raw.exec("INSERT INTO \"Refund\" (\"payment_id\", \"amount_minor\", \"method\", \"reason\", "
                 "\"desk_account_id\", \"created_at\") SELECT \"id\", -\"amount_minor\" / 2, \"method\", "
                 "'came back unhappy', 1, strftime('%Y-%m-%d %H:%M:%f', julianday(\"created_at\") + 1.0 / 24.0) "
                 "FROM \"Payment\" WHERE \"id\" % 50 = 0 ORDER BY \"id\"");
        const long closed = kFirstDay.daysTo(measured);
        raw.exec("WITH RECURSIVE \"d\"(\"k\") AS (SELECT 0 UNION ALL SELECT \"k\" + 1 FROM \"d\" WHERE \"k\" < " +
                 std::to_string(closed - 1) +
                 ") INSERT INTO \"DayClose\" (\"z_number\", \"day\", \"closed_at\", \"closed_by\", \"float_minor\", "
                 "\"counted_minor\", \"expected_cash_minor\", \"difference_minor\", \"kept_in_till_minor\", "
                 "\"last_payment_id\", \"last_refund_id\") SELECT \"k\" + 1, date('" +
                 dayText(kFirstDay) + "', '+' || \"k\" || ' days'), strftime('%Y-%m-%d %H:%M:%f', julianday('" +
                 dayText(kFirstDay) + "') + \"k\" + 0.9999), 1, 5000, 5000, 5000, 0, 5000, (\"k\" + 1) * " + perDay +
                 ", (SELECT COALESCE(MAX(\"id\"), 0) FROM \"Refund\" WHERE \"payment_id\" <= (\"k\" + 1) * " + perDay +
                 ") FROM \"d\"");
        raw.exec("COMMIT");
        raw.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    fs::rename(building, cached);
    for (const char* suffix : {"-wal", "-shm"})
        fs::remove(building.string() + suffix);
    return cached.string();
}

} // namespace

int main(int argc, char** argv)
{
    // The fixture's days are UTC days; so are the desk's here.
    setenv("TZ", "UTC", 1);
    tzset();
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);

    // A day in the middle of the range.
    const QDate day = kFirstDay.addDays(kDays / 2);
    const fs::path cacheDir = bench::argValue(argc, argv, "--fixtures", "bench-fixtures");
    std::fprintf(stderr, "fixture: %ld payments over %ld days...\n", kDays * kPerDay, kDays);
    const double seedMs = bench::timeMs([&] { prepareFixture(cacheDir, day); });
    const std::string path = prepareFixture(cacheDir, day);
    std::fprintf(stderr, "fixture ready in %.0f ms\n", seedMs);
    db::setLocation(db::parseLocation(QString::fromStdString(path)));
    db::ensureSchema();

    const db::CloseFigures check = db::closeFigures(day);
    if (check.figures.payments() != kPerDay || check.figures.refunds() == 0 ||
        check.floatFrom != db::FloatSource::LastClose || check.close)
        throw std::runtime_error("the fixture's day does not hold 1,000 payments, refunds and an earlier close");
    const auto statements = bench::sqlite::statementsOf([day] { db::closeFigures(day); });
    if (bench::sqlite::replay(path, statements) < 12)
        throw std::runtime_error("the reference reads less than the day's figures");
    std::fprintf(stderr, "the day: %d payments, %d refunds, net %s, expected cash %s\n", check.figures.payments(),
                 check.figures.refunds(), qPrintable(db::formatMoney(check.figures.netMinor())),
                 qPrintable(db::formatMoney(check.expectedCashMinor)));

    bench::PairResult figures;
    benchmark::RegisterBenchmark("day close figures for one day",
                                 [&](benchmark::State& state) {
                                     bench::runPair(
                                         state,
                                         {[day] { benchmark::DoNotOptimize(db::closeFigures(day)); },
                                          [&] { benchmark::DoNotOptimize(bench::sqlite::replay(path, statements)); },
                                          {}},
                                         figures);
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);

    bench::runRegistered();

    const std::string size = "1,000 of " + bench::fmtCount(kDays * kPerDay) + " payments";
    bench::row("SQLite: day close figures for one day", size, bench::fmtMs(figures.oursMs), "-", "-", "< 20 ms",
               figures.oursMs < 20 ? "yes" : "NO");
    bench::ratioRow("SQLite: day close figures for one day vs the same SQL", size, figures.oursMs, figures.refMs, 2.0);
    return 0;
}
