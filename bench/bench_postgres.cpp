// The salon's table operations (data/salon_db.h) on PostgreSQL, each beside the
// same statements on one libpq connection that stays open for the whole run:
// the bound that connection set-up can at best approach. The server is the one
// BELMARRO_TEST_PG_URL names (tools/start-postgres.sh); every table holds N
// rows before the run (N from --sizes=...).
//
// The account operations' Argon2id work is left out here (the SQLite run
// reports it): "find an account (no such name)" is the SQL part of a login.

#include "bench/bench_common.h"
#include "bench/desk_sql.h"

#include "data/salon_db.h"
#include "data/schema.h"
#include "data/settings.h"

#include <QCoreApplication>
#include <QString>

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace db = salon::data;

namespace {

// What the data layer sends for each operation besides bench/desk_sql.h's
// statements: before a payment, the till's lock shared with the day close, and
// the clock.
constexpr const char* kTillLock = R"(SELECT pg_advisory_xact_lock_shared(7262011))";
// Milliseconds since the epoch by the server's own clock_timestamp(), rounded and cast to BIGINT.
// It takes no values and is run inside the reference payment's transaction.
constexpr const char* kClock = R"(SELECT CAST(ROUND(EXTRACT(EPOCH FROM clock_timestamp()) * 1000) AS BIGINT))";
using namespace bench::desk;

// One libpq connection with the statements prepared once.
class Raw {
public:
    // With withStatements false the connection is left bare, for benchDatabase(), which queries
    // the server before the bench database and its tables exist. Preparing has the server check
    // each statement against its tables, so main() builds the full Raw only after ensureSchema().
    explicit Raw(const std::string& url, bool withStatements = true)
        : m_conn(PQconnectdb(url.c_str()))
    {
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw std::runtime_error(std::string("connect: ") + PQerrorMessage(m_conn));
        if (!withStatements)
            return;
        // Each statement is prepared once under the name that run() later passes. The number is
        // how many values that statement takes in run().
        prepare("accounts", kSelectAccount, 3);
        prepare("customer", kSelectCustomer, 2);
        prepare("new customer", kInsertCustomer, 5);
        prepare("booking", kInsertBooking, 7);
        prepare("seed booking", kSeedBooking, 5);
        prepare("first", kSelectFirstBooking, 1);
        prepare("delete", kDeleteBookings, 1);
        prepare("audit", kInsertAudit, 5);
        prepare("till lock", kTillLock, 0);
        prepare("clock", kClock, 0);
        prepare("close", kSelectClose, 1);
        prepare("payment", kInsertPayment, 13);
    }
    // PQfinish closes the connection, and with it go the statements prepared on that session.
    ~Raw() { PQfinish(m_conn); }
    // Not copyable: two copies would both PQfinish the same connection.
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    // Runs a statement and returns its row count (or rows affected).
    int exec(const char* sql)
    {
        // PQexec accepts several statements in one string, as fill() uses, and returns the result
        // of the last one.
        Result result(PQexec(m_conn, sql));
        return checked(result.get(), sql);
    }
    // Runs a prepared statement by name. Lengths and formats are left null, so every value goes as
    // NUL-terminated text, with nullptr sent as SQL NULL. The final 0 asks for text results.
    int run(const char* statement, std::initializer_list<const char*> values, std::string* first = nullptr)
    {
        std::vector<const char*> params(values);
        Result result(
            PQexecPrepared(m_conn, statement, static_cast<int>(params.size()), params.data(), nullptr, nullptr, 0));
        // checked() throws before any row is read, and the Result still frees the PGresult on the
        // way out.
        const int count = checked(result.get(), statement);
        // Read every field, as the data layer does.
        for (int r = 0; r < PQntuples(result.get()); ++r)
            for (int c = 0; c < PQnfields(result.get()); ++c)
                benchmark::DoNotOptimize(std::string(PQgetvalue(result.get(), r, c)));
        // The first row's first field, for the next statement.
        if (first && PQntuples(result.get()) > 0 && PQnfields(result.get()) > 0)
            *first = PQgetvalue(result.get(), 0, 0);
        // For a SELECT this is the rows returned; for INSERT or DELETE it is the rows affected.
        // The callers compare it with 0, 1 or 3.
        return count;
    }

private:
    // Deleter so that every PGresult is released with PQclear, including when checked() throws.
    struct Clear {
        void operator()(PGresult* result) const { PQclear(result); }
    };
    using Result = std::unique_ptr<PGresult, Clear>;

    // `sql` in bench/desk_sql.h's form, `?` for each value.
    void prepare(const char* name, const char* sql, int params)
    {
        // numbered() turns desk_sql.h's form into the text the server is given. An error names the
        // original sql, so a failure points at the desk_sql.h constant.
        const std::string statement = numbered(sql);
        Result result(PQprepare(m_conn, name, statement.c_str(), params, nullptr));
        checked(result.get(), sql);
    }
    // Any status other than COMMAND_OK or TUPLES_OK ends the run with the connection's error
    // message. A null result reads as a fatal error in PQresultStatus.
    int checked(PGresult* result, const char* what)
    {
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw std::runtime_error(std::string(what) + ": " + PQerrorMessage(m_conn));
        if (status == PGRES_TUPLES_OK)
            return PQntuples(result);
        // PQcmdTuples gives the affected count as text, e.g. "3" for a DELETE of three rows. It is
        // empty for BEGIN, COMMIT, TRUNCATE or VACUUM, which count as 0.
        const char* affected = PQcmdTuples(result);
        return affected && *affected ? std::atoi(affected) : 0;
    }

    // Opened in the constructor and closed only in the destructor.
    PGconn* m_conn;
};

// The tests' database on that server must not be emptied under them: the
// benchmark fills a database of its own there, created when missing.
std::string benchDatabase(const std::string& serverUrl)
{
    const size_t query = serverUrl.find('?');
    const size_t slash = serverUrl.rfind('/', query);
    const std::string url = serverUrl.substr(0, slash + 1) + "belmarro_bench" +
                            (query == std::string::npos ? std::string() : serverUrl.substr(query));
    // The check runs on the database the server URL names, since belmarro_bench may not exist yet.
    // CREATE DATABASE is sent alone in its own PQexec, outside any transaction block.
    Raw server(serverUrl, false);
    if (server.exec("SELECT 1 FROM pg_database WHERE datname = 'belmarro_bench'") == 0)
        server.exec("CREATE DATABASE belmarro_bench");
    return url;
}

// Two neighbouring indices share a name, as in fill()'s 'Customer ' || (i / 2). For rows = 1000,
// bookingName(500) is "Customer 250", which rows 500 and 501 hold.
std::string bookingName(long i)
{
    return "Customer " + std::to_string(i / 2);
}

// ASCII-only upper case, byte by byte and independent of locale; any other characters pass through
// unchanged.
std::string upper(std::string name)
{
    for (char& c : name)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return name;
}

// Empties the tables and fills each with `rows` rows on the server itself.
void fill(Raw& raw, long rows)
{
    // rows goes into the SQL as text. generate_series(0, n - 1) yields exactly `rows` rows, and
    // none when rows is 0.
    const std::string n = std::to_string(rows);
    // One PQexec string runs as one implicit transaction, so SET LOCAL applies to the TRUNCATE and
    // ends with it. While the role is replica, ordinary triggers do not fire. Refund, DayClose and
    // DayReopen are left empty.
    raw.exec(
        R"(SET LOCAL session_replication_role = replica; TRUNCATE "users", "Booking", "Payment", "Refund", "DayClose", "DayReopen")");
    // Every account gets the same fixed hash text. No operation below looks up any of these names.
    raw.exec(("INSERT INTO \"users\" (\"username\", \"username_key\", \"password\") SELECT 'user-' || i, 'user-' || i, "
              "'$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHRzb21lc2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g' "
              "FROM generate_series(0, " +
              n + " - 1) AS i")
                 .c_str());
    // Names repeat in pairs, and name_key is their lower-case form, the key that "first" and
    // "delete" match. Style cycles over four values and age over 18 to 77.
    raw.exec(("INSERT INTO \"Booking\" (\"Name\", \"name_key\", \"Style\", \"Age\", \"Contact\") SELECT "
              "'Customer ' || (i / 2), 'customer ' || (i / 2), "
              "(ARRAY['Haircut', 'Beard trim', 'Shave', 'Haircut and beard'])[i % 4 + 1], 18 + i % 60, "
              "'07' || (10000000 + i) FROM generate_series(0, " +
              n + " - 1) AS i")
                 .c_str());
    // Only the name, amount and masked card columns are filled.
    raw.exec(("INSERT INTO \"Payment\" (\"Name\", \"Amount\", \"Card_no\") SELECT 'Customer ' || i, '25', "
              "'************1111' FROM generate_series(0, " +
              n + " - 1) AS i")
                 .c_str());
    // Each VACUUM goes in its own PQexec, outside a transaction. This refreshes statistics after
    // the bulk load, so the planner sees the real row counts before timing.
    raw.exec(R"(VACUUM ANALYZE "users")");
    raw.exec(R"(VACUUM ANALYZE "Booking")");
    raw.exec(R"(VACUUM ANALYZE "Payment")");
}

// The reference's cancelling of the three bookings under "Leaving".
void cancelReference(Raw& raw)
{
    // Mirrors the data layer's cancel: a delete by key and one audit row in a single transaction.
    const std::string now = nowText(db::Location::Kind::Postgres);
    raw.exec("BEGIN");
    const int count = raw.run("delete", {"leaving"});
    // Five values for the audit statement; the third goes as NULL.
    raw.run("audit", {now.c_str(), "bench", nullptr, "bookings cancelled", "3 booking(s) under \"Leaving\""});
    raw.exec("COMMIT");
    if (count != 3)
        throw std::runtime_error("delete count (reference)");
}

// A named operation plus a factory that, given the connection and table size, builds the pair. The
// third step is filled in only by the delete operations, to seed three "Leaving" bookings.
struct Op {
    std::string name;
    std::function<bench::Pair(Raw& raw, long rows)> make;
};

std::vector<Op> operations()
{
    // A single counter shared by every operation and both sides, kept across calls. Every added
    // booking and payment therefore gets a name not yet used in the run.
    static long counter = 0;
    return {
        {"find an account (no such name)",
         [](Raw& raw, long) {
             return bench::Pair{[] {
                                    benchmark::DoNotOptimize(
                                        db::findAccount(QStringLiteral("nobody"), QStringLiteral("correct horse")));
                                },
                                [&raw] {
                                    // The account statement takes the name three times.
                                    raw.run("accounts", {"nobody", "nobody", "nobody"});
                                },
                                {}};
         }},
        {"add a booking",
         [](Raw& raw, long) {
             return bench::Pair{[] {
                                    db::addBooking(QStringLiteral("Walk-in %1").arg(++counter),
                                                   QStringLiteral("Haircut"), 34, QStringLiteral("0712 345 678"));
                                },
                                [&raw] {
                                    // The customer is looked up by key and phone digits and
                                    // created only when none matches. Its id, taken from the first
                                    // field, links the booking. All of it runs in one transaction.
                                    const std::string name = "Walk-in " + std::to_string(++counter);
                                    raw.exec("BEGIN");
                                    const std::string key = refKey(name);
                                    std::string customer;
                                    if (raw.run("customer", {key.c_str(), "0712345678"}, &customer) == 0)
                                        raw.run("new customer",
                                                {name.c_str(), key.c_str(), "0712 345 678", "0712345678", "34"},
                                                &customer);
                                    raw.run("booking", {name.c_str(), key.c_str(), "Haircut", "34", "0712 345 678",
                                                        nullptr, customer.c_str()});
                                    raw.exec("COMMIT");
                                },
                                {}};
         }},
        {"find the first booking under a name",
         [](Raw& raw, long rows) {
             // A name that fill() put in, halfway through the table.
             const std::string name = bookingName(rows / 2);
             return bench::Pair{[name] {
                                    if (!db::findFirstBooking(QString::fromStdString(name)))
                                        throw std::runtime_error("booking not found");
                                },
                                [&raw, name] {
                                    const std::string key = refKey(name);
                                    if (raw.run("first", {key.c_str()}) != 1)
                                        throw std::runtime_error("booking not found (reference)");
                                },
                                {}};
         }},
        {"delete the bookings under a name (3 rows)",
         [](Raw& raw, long) {
             // Needs three "Leaving" bookings at each start; the third lambda seeds them with the
             // key "leaving".
             return bench::Pair{[] {
                                    if (db::deleteBookings(QStringLiteral("Leaving")) != 3)
                                        throw std::runtime_error("delete count");
                                },
                                [&raw] { cancelReference(raw); },
                                [&raw] {
                                    for (int i = 0; i < 3; ++i)
                                        raw.run("seed booking", {"Leaving", "leaving", "Shave", "40", "-"});
                                }};
         }},
        {"find the first booking under a name typed in another case",
         [](Raw& raw, long rows) {
             // The same booking typed in capitals, e.g. "CUSTOMER 250". refKey() must still map it
             // to a key that matches exactly one row, or the run throws.
             const std::string name = upper(bookingName(rows / 2));
             return bench::Pair{[name] {
                                    if (!db::findFirstBooking(QString::fromStdString(name)))
                                        throw std::runtime_error("booking not found");
                                },
                                [&raw, name] {
                                    const std::string key = refKey(name);
                                    if (raw.run("first", {key.c_str()}) != 1)
                                        throw std::runtime_error("booking not found (reference)");
                                },
                                {}};
         }},
        {"delete the bookings under a name typed in another case (3 rows)",
         [](Raw& raw, long) {
             return bench::Pair{[] {
                                    // "LEAVING" must still remove the three seeded under the key
                                    // "leaving".
                                    if (db::deleteBookings(QStringLiteral("LEAVING")) != 3)
                                        throw std::runtime_error("delete count");
                                },
                                [&raw] { cancelReference(raw); },
                                [&raw] {
                                    for (int i = 0; i < 3; ++i)
                                        raw.run("seed booking", {"Leaving", "leaving", "Shave", "40", "-"});
                                }};
         }},
        {"add a payment",
         [](Raw& raw, long) {
             // The data layer is given the full card number, while the reference inserts the
             // masked form directly.
             return bench::Pair{[] {
                                    db::addPayment(QStringLiteral("Card %1").arg(++counter), QStringLiteral("25"),
                                                   QStringLiteral("4111111111111111"));
                                },
                                [&raw] {
                                    const std::string name = "Card " + std::to_string(++counter);
                                    const std::string today = todayText();
                                    const std::string now = nowText(db::Location::Kind::Postgres);
                                    raw.exec("BEGIN");
                                    // Shared till lock, the server clock, the day's close for
                                    // `today`, then the insert. The transaction-level lock is held
                                    // until COMMIT.
                                    raw.run("till lock", {});
                                    raw.run("clock", {});
                                    raw.run("close", {today.c_str()});
                                    // The thirteen values of kInsertPayment, with nullptr for each
                                    // column sent as NULL; `now` is the twelfth.
                                    raw.run("payment",
                                            {name.c_str(), "25", "************1111", nullptr, nullptr, nullptr, "card",
                                             "2500", "0", nullptr, nullptr, now.c_str(), nullptr});
                                    raw.exec("COMMIT");
                                },
                                {}};
         }},
    };
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    // Without a server URL the run stops with exit code 2.
    const char* serverUrl = std::getenv("BELMARRO_TEST_PG_URL");
    if (!serverUrl || !*serverUrl) {
        std::fprintf(stderr, "BELMARRO_TEST_PG_URL is not set (eval \"$(tools/start-postgres.sh)\")\n");
        return 2;
    }
    // Both sides work on belmarro_bench from here on. ensureSchema() creates its tables before Raw
    // prepares against them.
    const std::string url = benchDatabase(serverUrl);
    db::setLocation(db::parseLocation(QString::fromStdString(url)));
    db::ensureSchema();
    Raw raw(url);

    const std::vector<long> sizes = bench::parseSizes(argc, argv);
    const std::vector<Op> ops = operations();
    // Keyed by operation name and size. The benchmark lambdas fill it, and it is read only after
    // every size has run.
    std::map<std::pair<std::string, long>, bench::PairResult> results;
    for (long rows : sizes) {
        // The tables are refilled for each size, so each size is a run of its own.
        std::fprintf(stderr, "filling PostgreSQL with %ld rows a table...\n", rows);
        fill(raw, rows);
        // The previous size's benchmarks are cleared, so runRegistered() runs only this size's,
        // against the tables just filled.
        benchmark::ClearRegisteredBenchmarks();
        for (const Op& op : ops) {
            auto* registered =
                benchmark::RegisterBenchmark(("postgres " + op.name + "/" + std::to_string(rows)).c_str(),
                                             [&results, &op, &raw, rows](benchmark::State& state) {
                                                 // The pair is rebuilt in each call of the benchmark
                                                 // function, so names such as bookingName(rows / 2)
                                                 // match the current size.
                                                 const bench::Pair pair = op.make(raw, rows);
                                                 bench::runPair(state, pair, results[{op.name, rows}]);
                                             });
            // Manual time is what runPair records. The largest tables get a shorter minimum time,
            // 0.3 s instead of 0.5 s.
            registered->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(rows >= 1000000 ? 0.3 : 0.5);
        }
        bench::runRegistered();
    }

    for (long rows : sizes) {
        for (const Op& op : ops) {
            const bench::PairResult& r = results[{op.name, rows}];
            // One row per operation and size, with 2.0 passed to ratioRow alongside the two
            // medians.
            bench::ratioRow("PostgreSQL: " + op.name + " (vs one open libpq connection)", bench::fmtCount(rows),
                            r.oursMs, r.refMs, 2.0);
        }
    }
    return 0;
}
