// The salon's table operations (data/salon_db.h) on SQLite, each beside the same
// statements done with the sqlite3 C API on the same file with the same
// settings: its own connection opened and closed, busy timeout, synchronous=FULL
// on a WAL database, BEGIN IMMEDIATE around writes. Every table holds N rows
// before the run (N from --sizes=1000,10000,...).
//
// Account operations hash or verify an Argon2id password on purpose; their
// references do the same libsodium call, "find an account (no such name)"
// shows the SQL part alone, and the hash has a row of its own.

#include "bench/bench_common.h"
#include "bench/desk_sql.h"
#include "bench/sqlite_raw.h"

#include "data/password.h"
#include "data/salon_db.h"
#include "data/schema.h"
#include "data/settings.h"

#include <QCoreApplication>
#include <QString>

#include <sodium.h>
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
namespace db = salon::data;

namespace {

// The fixture's statements, the account ones the references send too and the
// rest of the references' (bench/desk_sql.h).
constexpr const char* kAccountExists = R"(SELECT 1 FROM "users" WHERE "username_key" = ?)";
// The data layer's fixture fill binds a null recovery value in the fourth slot (see the fill
// loop), while refAddAccount binds an Argon2id hash there. Both bind the plain username first and
// its refKey form second.
constexpr const char* kInsertAccount =
    R"(INSERT INTO "users" ("username", "username_key", "password", "recovery") VALUES (?, ?, ?, ?))";
// The fixture's payment rows fill only these three columns. The timed reference payment uses
// kInsertPayment, which has thirteen parameters.
constexpr const char* kFixturePayment = R"(INSERT INTO "Payment" ("Name", "Amount", "Card_no") VALUES (?, ?, ?))";
using namespace bench::desk;

// The same password is used for the fixture accounts' shared hash, for every lookup and for every
// new account. Because of that, any "user-N" fixture account verifies with it.
constexpr const char* kPassword = "correct horse";
// Only the data layer's addAccount receives this dashed code. refAddAccount hashes the same
// sixteen letters without the dashes, so both sides hash a value of the same length.
constexpr const char* kRecoveryCode = "ABCD-EFGH-JKMN-PQRS";

using bench::sqlite::RawDb;
using bench::sqlite::Stmt;

// Produces libsodium's self-contained hash string, which carries the parameters and a fresh random
// salt. Two calls on the same secret therefore give different strings, and each costs one full
// interactive-limit Argon2id run.
std::string argon2Hash(const std::string& secret)
{
    // crypto_pwhash_STRBYTES includes room for the terminating NUL, so the buffer converts
    // straight to std::string on return.
    char out[crypto_pwhash_STRBYTES];
    // A nonzero return becomes an exception, which ends whichever fixture build or benchmark asked
    // for the hash.
    if (crypto_pwhash_str(out, secret.c_str(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("crypto_pwhash_str failed");
    return out;
}

// --- the reference operations ---

bool refFindAccount(const std::string& path, const std::string& username, const std::string& password)
{
    // The connection and statement live in the inner block so that both are closed before the slow
    // verify runs. As a result, the reference never holds the database open during hashing.
    std::string stored;
    {
        RawDb raw(path);
        Stmt select(raw, kSelectAccount);
        // The three bindings follow kSelectAccount's placeholders in order: the typed name, its
        // refKey form, and the typed name again.
        select.text(1, username).text(2, refKey(username)).text(3, username);
        // A missing row returns before any hashing. This is why "find an account (no such name)"
        // measures the SQL work alone.
        if (!select.step())
            return false;
        // Column 1 of the selected row is taken as the stored hash string that the verify below
        // reads.
        stored = select.column(1);
    }
    // crypto_pwhash_str_verify returns 0 only when the password matches the stored hash.
    if (crypto_pwhash_str_verify(stored.c_str(), password.c_str(), password.size()) != 0)
        return false;
    // The rehash check runs against the same interactive limits. Its result is kept alive so the
    // call is not optimised away and its cost stays in the timing.
    benchmark::DoNotOptimize(crypto_pwhash_str_needs_rehash(stored.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                            crypto_pwhash_MEMLIMIT_INTERACTIVE));
    return true;
}

bool refAddAccount(const std::string& path, const std::string& username)
{
    // Both hashes are made before the connection opens, so the write lock is never held during the
    // two Argon2id runs.
    const std::string passwordHash = argon2Hash(kPassword);
    const std::string codeHash = argon2Hash("ABCDEFGHJKMNPQRS");
    RawDb raw(path);
    // BEGIN IMMEDIATE takes the write lock at once, so the existence check and the insert see the
    // same table. A name whose key is already stored rolls back and returns false.
    raw.exec("BEGIN IMMEDIATE");
    {
        Stmt exists(raw, kAccountExists);
        exists.text(1, refKey(username));
        if (exists.step()) {
            raw.exec("ROLLBACK");
            return false;
        }
    }
    // This is a temporary statement: it is stepped once and finalised at the end of the full
    // expression, before COMMIT runs.
    Stmt(raw, kInsertAccount)
        .text(1, username)
        .text(2, refKey(username))
        .text(3, passwordHash)
        .text(4, codeHash)
        .step();
    raw.exec("COMMIT");
    return true;
}

// The function reuses a customer matched by name key and bare digits, or inserts a new one. It
// then inserts the booking linked to that customer, all in one write transaction.
void refAddBooking(const std::string& path, const std::string& name)
{
    const std::string key = refKey(name);
    RawDb raw(path);
    raw.exec("BEGIN IMMEDIATE");
    sqlite3_int64 customer = 0;
    {
        Stmt find(raw, kSelectCustomer);
        find.text(1, key).text(2, "0712345678");
        if (find.step()) {
            // Column 0 of the matching customer row is taken as that customer's id.
            customer = sqlite3_column_int64(find.get(), 0);
        } else {
            Stmt make(raw, kInsertCustomer);
            make.text(1, name).text(2, key).text(3, "0712 345 678").text(4, "0712345678").integer(5, 34);
            // The customer id is read from the row the insert itself returns. If the insert yields
            // no row, customer stays 0 and the booking is linked to 0.
            if (make.step())
                customer = sqlite3_column_int64(make.get(), 0);
        }
    }
    // Parameter 6 is bound null and parameter 7 carries the customer id found or made above.
    Stmt booking(raw, kInsertBooking);
    booking.text(1, name)
        .text(2, key)
        .text(3, "Haircut")
        .integer(4, 34)
        .text(5, "0712 345 678")
        .null(6)
        .integer(7, customer);
    booking.drain();
    raw.exec("COMMIT");
}

// This is a read only, with no transaction. It returns false when no booking has the name's key,
// and otherwise reads the first row's four columns.
bool refFindFirstBooking(const std::string& path, const std::string& name)
{
    RawDb raw(path);
    Stmt select(raw, kSelectFirstBooking);
    select.text(1, refKey(name));
    if (!select.step())
        return false;
    // Copying all four columns into strings makes the reference pay for reading every field, as a
    // caller using them would.
    const std::string fields[] = {select.column(0), select.column(1), select.column(2), select.column(3)};
    benchmark::DoNotOptimize(fields);
    return true;
}

// The function deletes every booking with the name's key and writes one audit row recording how
// many went, in one transaction. It returns the deleted count.
int refDeleteBookings(const std::string& path, const std::string& name)
{
    RawDb raw(path);
    raw.exec("BEGIN IMMEDIATE");
    Stmt(raw, kDeleteBookings).text(1, refKey(name)).step();
    // sqlite3_changes reports only the most recent statement on this connection. It must therefore
    // be read before the audit insert, which would otherwise report 1.
    const int count = sqlite3_changes(raw.handle());
    Stmt(raw, kInsertAudit)
        .text(1, nowText(db::Location::Kind::Sqlite))
        .text(2, "bench")
        .null(3)
        .text(4, "bookings cancelled")
        .text(5, std::to_string(count) + " booking(s) under \"" + name + "\"")
        .step();
    raw.exec("COMMIT");
    return count;
}

void refAddPayment(const std::string& path, const std::string& name)
{
    const std::string card = "4111111111111111";
    // All but the last four digits are replaced: the 16-digit number becomes twelve '*' followed
    // by "1111".
    const std::string masked = std::string(card.size() - 4, '*') + card.substr(card.size() - 4);
    RawDb raw(path);
    raw.exec("BEGIN IMMEDIATE");
    // Today's close row is read inside the same write transaction before the insert. The rows it
    // returns are discarded.
    Stmt(raw, kSelectClose).text(1, todayText()).drain();
    Stmt payment(raw, kInsertPayment);
    // The values are bound positionally to kInsertPayment's thirteen placeholders. Positions 4-6,
    // 10, 11 and 13 are null.
    payment.text(1, name)
        .text(2, "25")
        .text(3, masked)
        .null(4)
        .null(5)
        .null(6)
        .text(7, "card")
        .integer(8, 2500)
        .integer(9, 0)
        .null(10)
        .null(11)
        .text(12, nowText(db::Location::Kind::Sqlite))
        .null(13);
    payment.drain();
    raw.exec("COMMIT");
}

// --- fixtures ---

std::string bookingName(long i)
{
    // Integer division gives each name two consecutive rows. For example, i = 500 and i = 501 both
    // give "Customer 250".
    return "Customer " + std::to_string(i / 2);
} // two bookings a name

// A database of `rows` rows in every table, made once by the data layer (its
// schema) and filled with the raw API in one transaction; kept in `cacheDir`
// between runs (one per schema version) and copied afresh for each run.
std::string prepareFixture(const fs::path& cacheDir, long rows, const std::string& storedHash)
{
    fs::create_directories(cacheDir);
    // The name carries the schema version and the row count, for example
    // tables-v<version>-10000.db. A schema change therefore builds a new fixture instead of
    // reusing an old one.
    const fs::path cached =
        cacheDir / ("tables-v" + std::to_string(db::schemaVersion()) + "-" + std::to_string(rows) + ".db");
    if (!fs::exists(cached)) {
        // The fixture is built under a separate name and renamed only when complete. An
        // interrupted build thus never appears under the cached name, and its leftovers are
        // removed on the next try.
        const fs::path building = cacheDir / ("building-" + std::to_string(rows) + ".db");
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(building.string() + suffix);
        // This points the data layer's global location at the new file so that ensureSchema
        // creates the real tables there. Each benchmark later resets the location to its own work
        // copy.
        db::setLocation(db::parseLocation(QString::fromStdString(building.string())));
        db::ensureSchema();
        {
            RawDb raw(building.string());
            raw.exec("PRAGMA synchronous=OFF");
            raw.exec("BEGIN IMMEDIATE");
            Stmt user(raw, kInsertAccount);
            Stmt booking(raw, kSeedBooking);
            Stmt payment(raw, kFixturePayment);
            static const char* const styles[] = {"Haircut", "Beard trim", "Shave", "Haircut and beard"};
            // Each i adds one account, one booking and one payment, so every filled table ends
            // with exactly `rows` rows.
            for (long i = 0; i < rows; ++i) {
                const std::string userName = "user-" + std::to_string(i);
                // Every fixture account shares storedHash, so the fill costs one Argon2id hash in
                // total rather than one per row.
                user.text(1, userName).text(2, refKey(userName)).text(3, storedHash).null(4).step();
                // reset lets the same prepared statement step again with the next row's bindings.
                user.reset();
                booking.text(1, bookingName(i))
                    .text(2, refKey(bookingName(i)))
                    .text(3, styles[i % 4])
                    .integer(4, static_cast<int>(18 + i % 60))
                    .text(5, "07" + std::to_string(10000000 + i))
                    .step();
                booking.reset();
                payment.text(1, "Customer " + std::to_string(i)).text(2, "25").text(3, "************1111").step();
                payment.reset();
            }
            raw.exec("COMMIT");
            // The TRUNCATE checkpoint copies the WAL into the main file and empties it. The
            // renamed file is then complete by itself, and its -wal and -shm leftovers can be
            // deleted.
            raw.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        fs::rename(building, cached);
        for (const char* suffix : {"-wal", "-shm"})
            fs::remove(building.string() + suffix);
    }
    // Benchmarks only ever write to the work copy, never to the cached file. Each process
    // therefore starts from the cached rows, although writes do accumulate across the ops within
    // one process.
    const fs::path work = cacheDir / ("work-" + std::to_string(rows) + ".db");
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(work.string() + suffix);
    // copy_file throws by default if the target exists, which is why the old work file and its WAL
    // files are removed first.
    fs::copy_file(cached, work);
    return work.string();
}

struct Op {
    std::string name;
    // A slow op runs a fixed, small number of iterations instead of a minimum time (see main).
    bool slow; // hashes a password: few iterations
    // Called inside each benchmark with the work file's path and row count. It returns the
    // data-layer side, the reference side and an optional untimed setup.
    std::function<bench::Pair(const std::string& path, long rows)> make;
};

std::vector<Op> operations()
{
    // Each op works on the configured location; the benchmark sets it to `path`.
    static long counter = 0;
    // The counter is shared by every op and both sides and only ever grows. Each added account,
    // booking or payment therefore gets a name not yet used in the process, for example new-1
    // followed by ref-2.
    return {
        {"find an account (no such name)", false,
         [](const std::string& path, long) {
             // No fixture name is "nobody", so both sides stop after the lookup and no hash is
             // verified.
             return bench::Pair{[] {
                                    benchmark::DoNotOptimize(
                                        db::findAccount(QStringLiteral("nobody"), QString::fromLatin1(kPassword)));
                                },
                                [path] { benchmark::DoNotOptimize(refFindAccount(path, "nobody", kPassword)); },
                                {}};
         }},
        {"find an account (incl. Argon2id verify)", true,
         [](const std::string& path, long rows) {
             // rows / 2 picks an account from the middle of the table; for example, 10000 rows
             // give "user-5000".
             const std::string user = "user-" + std::to_string(rows / 2);
             return bench::Pair{[user] {
                                    if (!db::findAccount(QString::fromStdString(user), QString::fromLatin1(kPassword)))
                                        throw std::runtime_error("account not found");
                                },
                                [path, user] {
                                    if (!refFindAccount(path, user, kPassword))
                                        throw std::runtime_error("account not found (reference)");
                                },
                                {}};
         }},
        {"find an account typed in another case (incl. Argon2id verify)", true,
         [](const std::string& path, long rows) {
             // Fixture names are stored in lower case, so this row only succeeds when the lookup
             // ignores case. A miss throws rather than timing a failure.
             const std::string user = "USER-" + std::to_string(rows / 2);
             return bench::Pair{[user] {
                                    if (!db::findAccount(QString::fromStdString(user), QString::fromLatin1(kPassword)))
                                        throw std::runtime_error("account not found");
                                },
                                [path, user] {
                                    if (!refFindAccount(path, user, kPassword))
                                        throw std::runtime_error("account not found (reference)");
                                },
                                {}};
         }},
        {"add an account (incl. 2 Argon2id hashes)", true,
         [](const std::string& path, long) {
             return bench::Pair{
                 [] {
                     // A name already taken would mean a counter collision, so anything other than
                     // Added throws.
                     const QString name = QStringLiteral("new-%1").arg(++counter);
                     if (db::addAccount(name, QString::fromLatin1(kPassword), QString::fromLatin1(kRecoveryCode)) !=
                         db::AddAccountResult::Added)
                         throw std::runtime_error("name taken");
                 },
                 [path] {
                     // The "ref-" prefix keeps the reference's names apart from the data layer's
                     // "new-" names in the same users table.
                     if (!refAddAccount(path, "ref-" + std::to_string(++counter)))
                         throw std::runtime_error("name taken (reference)");
                 },
                 {}};
         }},
        {"add a booking", false,
         [](const std::string& path, long) {
             return bench::Pair{[] {
                                    // Each call uses a name never seen before, so on the reference
                                    // side the customer lookup misses and a new customer is
                                    // inserted every time.
                                    db::addBooking(QStringLiteral("Walk-in %1").arg(++counter),
                                                   QStringLiteral("Haircut"), 34, QStringLiteral("0712 345 678"));
                                },
                                [path] { refAddBooking(path, "Walk-in " + std::to_string(++counter)); },
                                {}};
         }},
        {"find the first booking under a name", false,
         [](const std::string& path, long rows) {
             // For example, 1000 rows give "Customer 250", which has two fixture bookings (rows
             // 500 and 501).
             const std::string name = bookingName(rows / 2);
             return bench::Pair{[name] {
                                    if (!db::findFirstBooking(QString::fromStdString(name)))
                                        throw std::runtime_error("booking not found");
                                },
                                [path, name] {
                                    if (!refFindFirstBooking(path, name))
                                        throw std::runtime_error("booking not found (reference)");
                                },
                                {}};
         }},
        {"find the first booking under a name typed in another case", false,
         [](const std::string& path, long rows) {
             std::string name = bookingName(rows / 2);
             // Only ASCII a-z are raised, leaving digits and spaces as they are.
             for (char& c : name)
                 c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); // "CUSTOMER 250"
             return bench::Pair{[name] {
                                    if (!db::findFirstBooking(QString::fromStdString(name)))
                                        throw std::runtime_error("booking not found");
                                },
                                [path, name] {
                                    if (!refFindFirstBooking(path, name))
                                        throw std::runtime_error("booking not found (reference)");
                                },
                                {}};
         }},
        {"delete the bookings under a name (3 rows)", false,
         [](const std::string& path, long) {
             // Before each timed delete, three bookings under the name (raw, untimed).
             return bench::Pair{[] {
                                    // Exactly three rows are expected: the ones the third member
                                    // stores before the call. Any other count throws.
                                    if (db::deleteBookings(QStringLiteral("Leaving")) != 3)
                                        throw std::runtime_error("delete count");
                                },
                                [path] {
                                    if (refDeleteBookings(path, "Leaving") != 3)
                                        throw std::runtime_error("delete count (reference)");
                                },
                                [path] {
                                    // The setup opens its own connection and inserts three rows
                                    // named "Leaving", keyed "leaving", in one transaction.
                                    RawDb raw(path);
                                    raw.exec("BEGIN IMMEDIATE");
                                    Stmt insert(raw, kSeedBooking);
                                    for (int i = 0; i < 3; ++i) {
                                        insert.text(1, "Leaving")
                                            .text(2, "leaving")
                                            .text(3, "Shave")
                                            .integer(4, 40)
                                            .text(5, "-")
                                            .step();
                                        insert.reset();
                                    }
                                    raw.exec("COMMIT");
                                }};
         }},
        {"delete the bookings under a name typed in another case (3 rows)", false,
         [](const std::string& path, long) {
             // Three bookings stored as "Leaving" before each timed delete of "LEAVING".
             return bench::Pair{[] {
                                    // Matching rows stored as "Leaving" from "LEAVING" relies on
                                    // the delete ignoring case. A count other than 3 throws.
                                    if (db::deleteBookings(QStringLiteral("LEAVING")) != 3)
                                        throw std::runtime_error("delete count");
                                },
                                [path] {
                                    if (refDeleteBookings(path, "LEAVING") != 3)
                                        throw std::runtime_error("delete count (reference)");
                                },
                                [path] {
                                    RawDb raw(path);
                                    raw.exec("BEGIN IMMEDIATE");
                                    Stmt insert(raw, kSeedBooking);
                                    for (int i = 0; i < 3; ++i) {
                                        insert.text(1, "Leaving")
                                            .text(2, "leaving")
                                            .text(3, "Shave")
                                            .integer(4, 40)
                                            .text(5, "-")
                                            .step();
                                        insert.reset();
                                    }
                                    raw.exec("COMMIT");
                                }};
         }},
        {"add a payment", false,
         [](const std::string& path, long) {
             return bench::Pair{[] {
                                    // Both sides pass the same 16-digit number, so the masking
                                    // work is the same on each.
                                    db::addPayment(QStringLiteral("Card %1").arg(++counter), QStringLiteral("25"),
                                                   QStringLiteral("4111111111111111"));
                                },
                                [path] { refAddPayment(path, "Card " + std::to_string(++counter)); },
                                {}};
         }},
    };
}

} // namespace

int main(int argc, char** argv)
{
    // benchmark::Initialize strips the flags it recognises from argc and argv before
    // QCoreApplication and this program's own argument parsing see them.
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    // sodium_init must succeed before any libsodium call; a negative result ends the program with
    // status 1.
    if (sodium_init() < 0)
        return 1;

    const std::vector<long> sizes = bench::parseSizes(argc, argv);
    const fs::path cacheDir = bench::argValue(argc, argv, "--fixtures", "bench-fixtures");
    // This hash is computed once and stored in every fixture account.
    const std::string storedHash = argon2Hash(kPassword);

    // The map is keyed by op name and row count. runPair fills an entry while its benchmark runs,
    // and the report after runRegistered reads it.
    std::map<std::pair<std::string, long>, bench::PairResult> results;
    const std::vector<Op> ops = operations();
    std::map<long, std::string> paths;
    // All fixtures are built or copied before any benchmark is registered, so none of that work
    // falls inside a timing.
    for (long rows : sizes) {
        std::fprintf(stderr, "fixture: %ld rows...\n", rows);
        paths[rows] = prepareFixture(cacheDir, rows, storedHash);
    }

    for (long rows : sizes) {
        for (const Op& op : ops) {
            // The path is captured by value. op and results are captured by reference, which works
            // because both outlive runRegistered in main.
            const std::string path = paths[rows];
            auto* registered = benchmark::RegisterBenchmark(
                (op.name + "/" + std::to_string(rows)).c_str(), [&results, &op, path, rows](benchmark::State& state) {
                    // Every benchmark resets the global data location, because fixture building
                    // and earlier benchmarks may have left it pointing at another file.
                    db::setLocation(db::parseLocation(QString::fromStdString(path)));
                    db::ensureSchema(); // the process's first use of a file checks its tables once
                    const bench::Pair pair = op.make(path, rows);
                    bench::runPair(state, pair, results[{op.name, rows}]);
                });
            // With manual time, each iteration's duration is whatever the body reports through its
            // own timing in runPair.
            registered->UseManualTime()->Unit(benchmark::kMillisecond);
            // Slow ops run 3 iterations (2 at a million rows or more). The others run for at least
            // 0.5 s (0.3 s at a million rows or more).
            if (op.slow)
                registered->Iterations(rows >= 1000000 ? 2 : 3);
            else
                registered->MinTime(rows >= 1000000 ? 0.3 : 0.5);
        }
    }

    // The password hash alone: slow on purpose, so it has its own row.
    bench::PairResult hashResult;
    benchmark::RegisterBenchmark(
        "password hash (Argon2id, interactive)",
        [&hashResult](benchmark::State& state) {
            bench::runPair(state,
                           {[] { benchmark::DoNotOptimize(db::secret::hash(QString::fromLatin1(kPassword))); },
                            [] { benchmark::DoNotOptimize(argon2Hash(kPassword)); },
                            {}},
                           hashResult);
        })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);

    // Every benchmark registered above runs here; results and hashResult are filled only after
    // this call returns.
    bench::runRegistered();

    for (long rows : sizes) {
        for (const Op& op : ops) {
            const bench::PairResult& r = results[{op.name, rows}];
            // Each op at each size gets one row comparing ours with the reference, with 1.5 passed
            // as the ratio limit.
            bench::ratioRow("SQLite: " + op.name, bench::fmtCount(rows), r.oursMs, r.refMs, 1.5);
        }
    }
    // Scaling is reported only when at least two sizes are given. It divides ours at the last
    // parsed size by ours at the first; for example, 12 ms over 8 ms gives 1.5x, which passes the
    // 2.0x goal.
    if (sizes.size() > 1) {
        const long small = sizes.front();
        const long large = sizes.back();
        for (const Op& op : ops) {
            const double ours = results[{op.name, large}].oursMs;
            const double base = results[{op.name, small}].oursMs;
            const double ratio = ours / base;
            bench::row("SQLite scaling: " + op.name, bench::fmtCount(large) + " vs " + bench::fmtCount(small),
                       bench::fmtMs(ours), bench::fmtMs(base) + " (ours at " + bench::fmtCount(small) + ")",
                       bench::fmtRatio(ratio), "<= 2.0x", ratio <= 2.0 ? "yes" : "NO");
        }
    }
    // The hash row shows both times and their ratio with no pass or fail, since the cost is chosen
    // deliberately.
    bench::row("password hash (Argon2id, interactive; slow on purpose)", "-", bench::fmtMs(hashResult.oursMs),
               bench::fmtMs(hashResult.refMs), bench::fmtRatio(hashResult.oursMs / hashResult.refMs), "reported only",
               "-");
    return 0;
}
