// Customers the desk knows, on SQLite with 100,000 customers and 1,000,000
// bookings: the suggestions for a typed beginning of a name or a number,
// beside the same SQL on the sqlite3 C API on the same file (its own
// connection opened and closed, every column of every row read); and the
// schema's step that builds the customers from 1,000,000 bookings of the
// previous release (version 7 to 8).

#include "bench/bench_common.h"
#include "bench/sqlite_raw.h"

#include "data/connection.h"
#include "data/customers.h"
#include "data/schema.h"
#include "data/settings.h"

#include <QCoreApplication>
#include <QDate>
#include <QString>

#include <sqlite3.h>
#include <sys/resource.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <unordered_set>

namespace fs = std::filesystem;
namespace db = salon::data;

namespace {

constexpr long kCustomers = 100000;
constexpr long kBookings = 1000000;

using bench::sqlite::RawDb;
using bench::sqlite::Stmt;

// The statement data/customers.cpp sends to SQLite for a typed beginning
// (suggestionsSql), for `column`: a range scan of the key's prefix index,
// each customer with the day of his latest visit.
std::string suggestionsSql(const std::string& column)
{
    const std::string prefix = "substr(\"c\".\"" + column + "\", 1, 64)";
    return R"(SELECT "c"."id", "c"."name", "c"."contact", "c"."age", (SELECT MAX("b"."day") FROM "Booking" AS "b" )"
           R"(WHERE "b"."customer_id" = "c"."id" AND "b"."status" IN ('arrived', 'done')) FROM "customers" AS "c" )"
           "WHERE " +
           prefix + " >= ? AND " + prefix + " < ? AND substr(\"c\".\"" + column +
           R"(", 1, ?) = ? AND "c"."erased_at" IS NULL ORDER BY )" + prefix + R"(, "c"."id" LIMIT ?)";
}

// The reference: the same statement, its own connection, every column read.
long refSuggestions(const std::string& path, const std::string& sql, const std::string& key)
{
    RawDb raw(path);
    Stmt select(raw, sql);
    select.text(1, key).text(2, key + "\xF4\x8F\xBF\xBF").integer(3, static_cast<sqlite3_int64>(key.size()));
    select.text(4, key).integer(5, db::kSuggestionLimit);
    long cells = 0;
    while (select.step()) {
        for (int c = 0; c < 5; ++c)
            cells += sqlite3_column_bytes(select.get(), c) >= 0 ? 1 : 0;
        benchmark::DoNotOptimize(sqlite3_column_text(select.get(), 1));
    }
    return cells;
}

const char* const kFirstNames[] = {"Sam",   "Tom",    "Ali",   "Ben",   "Raj",   "Leo",   "Max",   "Dan",
                                   "Joe",   "Luca",   "Omar",  "Ravi",  "Jack",  "Noah",  "Liam",  "Adam",
                                   "Zain",  "Ivan",   "Hugo",  "Finn",  "Kai",   "Eli",   "Theo",  "Oscar",
                                   "Harry", "George", "Jacob", "Ethan", "Mason", "Samir", "Yusuf", "Pavel"};
const char* const kSurnames[] = {"Lee",   "Smith", "Khan",  "Patel",  "Jones",  "Brown", "Taylor", "Wilson",
                                 "Evans", "Ahmed", "Singh", "Walker", "White",  "Green", "Hall",   "Wood",
                                 "Clark", "Lewis", "Young", "King",   "Wright", "Hill",  "Scott",  "Moore",
                                 "Baker", "Adams", "Nowak", "Rossi",  "Costa",  "Ali",   "Murphy", "Kelly"};

std::string nameOf(long customer)
{
    constexpr long first = sizeof kFirstNames / sizeof *kFirstNames;
    constexpr long last = sizeof kSurnames / sizeof *kSurnames;
    return std::string(kFirstNames[customer % first]) + " " + kSurnames[(customer / first) % last];
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
}

std::string digitsOf(long customer)
{
    return std::to_string(900000 + customer); // 900000 to 999999
}

std::string stamp(long booking)
{
    const QDateTime at = QDateTime(QDate(2023, 1, 1), QTime(9, 0), Qt::UTC).addSecs(booking * 90);
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
}

void removeDatabase(const fs::path& path)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(path.string() + suffix);
}

// 100,000 customers, each with 10 of the 1,000,000 bookings, as this release
// stores them. Made once by the data layer (its schema) and filled with the
// raw API in one transaction; kept in `cacheDir` (one per schema version).
std::string customersFixture(const fs::path& cacheDir)
{
    fs::create_directories(cacheDir);
    const fs::path cached = cacheDir / ("customers-v" + std::to_string(db::schemaVersion()) + "-1000000.db");
    if (fs::exists(cached))
        return cached.string();
    const fs::path building = cacheDir / "building-customers.db";
    removeDatabase(building);
    db::setLocation(db::parseLocation(QString::fromStdString(building.string())));
    db::ensureSchema();
    {
        RawDb raw(building.string());
        raw.exec("PRAGMA synchronous=OFF");
        raw.exec("BEGIN IMMEDIATE");
        Stmt customer(raw, R"(INSERT INTO "customers" ("id", "name", "name_key", "contact", "contact_key", "age", )"
                           R"("created_at") VALUES (?, ?, ?, ?, ?, ?, ?))");
        for (long i = 0; i < kCustomers; ++i) {
            const std::string name = nameOf(i);
            customer.integer(1, i + 1)
                .text(2, name)
                .text(3, lower(name))
                .text(4, "07700 " + digitsOf(i))
                .text(5, "07700" + digitsOf(i))
                .integer(6, 18 + i % 60)
                .text(7, stamp(i))
                .step();
            customer.reset();
        }
        Stmt booking(raw, R"(INSERT INTO "Booking" ("Name", "name_key", "Style", "Age", "Contact", "created_at", )"
                          R"("day", "start_min", "end_min", "status", "customer_id") )"
                          R"(VALUES (?, ?, 'Haircut', 30, ?, ?, ?, 600, 630, 'done', ?))");
        for (long b = 0; b < kBookings; ++b) {
            const long i = b % kCustomers;
            const std::string name = nameOf(i);
            const std::string at = stamp(b);
            booking.text(1, name)
                .text(2, lower(name))
                .text(3, "07700 " + digitsOf(i))
                .text(4, at)
                .text(5, at.substr(0, 10))
                .integer(6, i + 1)
                .step();
            booking.reset();
        }
        raw.exec("COMMIT");
        raw.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    fs::rename(building, cached);
    removeDatabase(building);
    return cached.string();
}

// The data layer's own connection to a database, never handed back to its
// pool, so that nothing of the fixture's making stays open.
struct OwnConnection : db::Connection {
    explicit OwnConnection(const db::Location& where)
        : Connection(where, Source::New)
    {
    }
    ~OwnConnection() { discard(); }
};

// 1,000,000 bookings of 100,000 people as the previous release (schema
// version 7) stored them: names typed in either case, numbers written three
// ways, every twentieth person with no contact at all (his bookings then join
// the no-contact record of his name, with his namesakes').
std::string previousReleaseFixture(const fs::path& cacheDir)
{
    fs::create_directories(cacheDir);
    const fs::path cached = cacheDir / "customers-v7-1000000.db";
    if (fs::exists(cached))
        return cached.string();
    const fs::path building = cacheDir / "building-customers-v7.db";
    removeDatabase(building);
    {
        // The tables of version 7, made by the schema's own steps.
        const db::Location location = db::parseLocation(QString::fromStdString(building.string()));
        {
            const OwnConnection firstUse(location);
        }
        removeDatabase(building);
        std::FILE* empty = std::fopen(building.string().c_str(), "wb");
        if (!empty)
            throw std::runtime_error("cannot make " + building.string());
        std::fclose(empty);
        OwnConnection connection(location);
        db::migrate(connection, location, 7);
    }
    {
        RawDb raw(building.string());
        raw.exec("PRAGMA synchronous=OFF");
        raw.exec("BEGIN IMMEDIATE");
        Stmt booking(raw, R"(INSERT INTO "Booking" ("Name", "name_key", "Style", "Age", "Contact", "created_at", )"
                          R"("day", "start_min", "end_min", "status") )"
                          R"(VALUES (?, ?, 'Haircut', 30, ?, ?, ?, 600, 630, 'done'))");
        for (long b = 0; b < kBookings; ++b) {
            const long i = b % kCustomers;
            const std::string name = b % 3 == 0 ? upper(nameOf(i)) : nameOf(i);
            const std::string digits = digitsOf(i);
            const std::string at = stamp(b);
            booking.text(1, name).text(2, lower(name));
            if (i % 20 == 19)
                booking.null(3);
            else if (b % 3 == 1)
                booking.text(3, "07700-" + digits.substr(0, 3) + "-" + digits.substr(3));
            else if (b % 3 == 2)
                booking.text(3, "+44 7700 " + digits);
            else
                booking.text(3, "07700 " + digits);
            booking.text(4, at).text(5, at.substr(0, 10)).step();
            booking.reset();
        }
        raw.exec("COMMIT");
        raw.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    fs::rename(building, cached);
    removeDatabase(building);
    return cached.string();
}

// The customers the upgrade must make of previousReleaseFixture's bookings:
// one per name (letter case aside) and number; the bookings without a number
// join the namesake who has none.
long expectedCustomers()
{
    std::unordered_set<std::string> people;
    for (long b = 0; b < kBookings; ++b) {
        const long i = b % kCustomers;
        people.insert(lower(nameOf(i)) + '\x1f' + (i % 20 == 19 ? std::string() : "07700" + digitsOf(i)));
    }
    return static_cast<long>(people.size());
}

// The process's CPU time so far (user and system), in milliseconds.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// A fresh copy of `cached` to work on.
std::string workCopy(const std::string& cached, const fs::path& cacheDir, const char* name)
{
    const fs::path work = cacheDir / name;
    removeDatabase(work);
    fs::copy_file(cached, work);
    return work.string();
}

struct Typed {
    std::string label;
    db::SuggestBy by;
    QString typed;
    std::string key; // the key the reference binds: what the data layer makes of `typed`
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    const fs::path cacheDir = bench::argValue(argc, argv, "--fixtures", "bench-fixtures");

    std::fprintf(stderr, "fixture: %ld customers, %ld bookings...\n", kCustomers, kBookings);
    const std::string path = customersFixture(cacheDir);
    db::setLocation(db::parseLocation(QString::fromStdString(path)));
    db::ensureSchema();

    const std::vector<Typed> typed = {
        {"suggestions for a name's first letters (\"Sam\")", db::SuggestBy::Name, QStringLiteral("Sam"), "sam"},
        {"suggestions for a whole name (\"sam lee\")", db::SuggestBy::Name, QStringLiteral("sam lee"), "sam lee"},
        {"suggestions for a number's first digits (\"07700 9500\")", db::SuggestBy::Contact,
         QStringLiteral("07700 9500"), "077009500"},
        {"suggestions for a number in international form (\"+44 7700 95001\")", db::SuggestBy::Contact,
         QStringLiteral("+44 7700 95001"), "0770095001"},
    };
    std::vector<bench::PairResult> results(typed.size());
    for (size_t i = 0; i < typed.size(); ++i) {
        const Typed& t = typed[i];
        if (db::suggestCustomers(t.by, t.typed).isEmpty())
            throw std::runtime_error("no suggestion for " + t.label);
        const std::string sql = suggestionsSql(t.by == db::SuggestBy::Name ? "name_key" : "contact_key");
        benchmark::RegisterBenchmark(t.label.c_str(),
                                     [&, i, sql](benchmark::State& state) {
                                         bench::runPair(
                                             state,
                                             {[&t] { benchmark::DoNotOptimize(db::suggestCustomers(t.by, t.typed)); },
                                              [&, sql] { benchmark::DoNotOptimize(refSuggestions(path, sql, t.key)); },
                                              {}},
                                             results[i]);
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    }

    // The upgrade of the previous release's database: a fresh copy.
    std::fprintf(stderr, "fixture: %ld bookings of the previous release...\n", kBookings);
    const std::string previous = previousReleaseFixture(cacheDir);
    const long customersToMake = expectedCustomers();
    std::vector<double> upgradeTimes;
    std::vector<double> upgradeCpu;
    db::CustomersBuilt built;
    benchmark::RegisterBenchmark("upgrade: customers built from the bookings",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) {
                                         const std::string work = workCopy(previous, cacheDir, "work-upgrade.db");
                                         db::setLocation(db::parseLocation(QString::fromStdString(work)));
                                         const double cpuBefore = cpuMs();
                                         const double ms = bench::timeMs([] { db::ensureSchema(); });
                                         upgradeCpu.push_back(cpuMs() - cpuBefore);
                                         built = db::customersBuiltOnUpgrade().value_or(db::CustomersBuilt{});
                                         if (built.customers != customersToMake || built.bookings != kBookings)
                                             throw std::runtime_error("the upgrade made the wrong customers");
                                         upgradeTimes.push_back(ms);
                                         state.SetIterationTime(ms / 1000.0);
                                     }
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);

    bench::runRegistered();

    const std::string size = bench::fmtCount(kCustomers) + " customers, " + bench::fmtCount(kBookings) + " bookings";
    for (size_t i = 0; i < typed.size(); ++i) {
        const bench::PairResult& r = results[i];
        bench::row("SQLite: " + typed[i].label, size, bench::fmtMs(r.oursMs), "-", "-", "< 10 ms",
                   r.oursMs < 10 ? "yes" : "NO");
        bench::ratioRow("SQLite: " + typed[i].label + " vs the same SQL", size, r.oursMs, r.refMs, 2.0);
    }
    const double upgradeMs = bench::median(upgradeTimes);
    bench::row("SQLite: upgrade step 7 to 8 building the customers (" + bench::fmtCount(built.customers) + " made)",
               bench::fmtCount(kBookings) + " bookings", bench::fmtMs(upgradeMs), "-", "-", "< 30000 ms",
               upgradeMs < 30000 ? "yes" : "NO");
    const double upgradeCpuMs = bench::median(upgradeCpu);
    bench::row("SQLite: upgrade step 7 to 8, CPU time (the machine's load aside)",
               bench::fmtCount(kBookings) + " bookings", bench::fmtMs(upgradeCpuMs), "-", "-", "< 30000 ms",
               upgradeCpuMs < 30000 ? "yes" : "NO");
    return 0;
}
