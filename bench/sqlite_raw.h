#pragma once

// The reference side of the benchmarks: the same SQL as the data layer's, run
// on the sqlite3 C API with nothing in between. Every failure throws
// std::runtime_error with SQLite's own text.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bench::sqlite {

inline void check(int rc, sqlite3* handle, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + (handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc)));
}

// A database file opened for reading and writing, as a desk opens it.
class RawDb {
public:
    explicit RawDb(const std::string& path)
    {
        check(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr), m_db, "open");
        sqlite3_busy_timeout(m_db, 10000);
        exec("PRAGMA synchronous=FULL");
    }
    ~RawDb() { sqlite3_close(m_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const std::string& sql)
    {
        check(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr), m_db, sql.c_str());
    }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// One prepared statement; the binders return it, so that a statement reads
// Stmt(db, sql).text(1, name).integer(2, age).run().
class Stmt {
public:
    Stmt(RawDb& db, const std::string& sql)
        : m_db(db.handle())
    {
        check(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &m_stmt, nullptr), m_db, sql.c_str());
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& text(int index, const std::string& value)
    {
        check(sqlite3_bind_text(m_stmt, index, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT), m_db,
              "bind");
        return *this;
    }
    Stmt& integer(int index, sqlite3_int64 value)
    {
        check(sqlite3_bind_int64(m_stmt, index, value), m_db, "bind");
        return *this;
    }
    Stmt& null(int index)
    {
        check(sqlite3_bind_null(m_stmt, index), m_db, "bind");
        return *this;
    }

    // Moves to the next row; false when there is none.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        check(rc, m_db, "step");
        return rc == SQLITE_ROW;
    }
    void reset() { sqlite3_reset(m_stmt); }
    sqlite3_stmt* get() const { return m_stmt; }
    // Runs a statement that gives no rows, ready to run again.
    void run()
    {
        step();
        reset();
    }

    std::string column(int index) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
        return text ? std::string(text) : std::string();
    }
    // Reads every column of the row it stands on by its type, as the data
    // layer does; returns how many cells.
    long readRow() const
    {
        long cells = 0;
        const int columns = sqlite3_column_count(m_stmt);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(m_stmt, c)) {
            case SQLITE_INTEGER:
                benchmark::DoNotOptimize(sqlite3_column_int64(m_stmt, c));
                break;
            case SQLITE_FLOAT:
                benchmark::DoNotOptimize(sqlite3_column_double(m_stmt, c));
                break;
            case SQLITE_TEXT:
                benchmark::DoNotOptimize(sqlite3_column_text(m_stmt, c));
                break;
            default:
                break;
            }
            ++cells;
        }
        return cells;
    }
    // Reads every column of every row left; returns how many cells.
    long drain()
    {
        long cells = 0;
        while (step())
            cells += readRow();
        return cells;
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// What the data layer sent to SQLite while `operation` ran: each statement as
// it began to run, its bound values written in, grouped by the connection that
// ran it (in the order the connections were opened). Every connection the
// process opens meanwhile is traced, through SQLite's automatic extensions, so
// a reference replays exactly what the data layer does today instead of a copy
// of its SQL that goes stale. Throws when nothing was seen (the SQL driver not
// on this SQLite library).
template <typename Operation>
std::vector<std::vector<std::string>> statementsOf(Operation&& operation)
{
    struct Trace {
        std::vector<std::vector<std::string>> connections; // in the order they were opened
        std::map<sqlite3*, size_t> open;                   // a handle to its list while it is open
    };
    static Trace* active = nullptr;
    static const auto onStatement = [](unsigned, void*, void* p, void*) -> int {
        if (!active) // a traced connection that outlived the capture
            return 0;
        auto* statement = static_cast<sqlite3_stmt*>(p);
        const auto found = active->open.find(sqlite3_db_handle(statement));
        char* sql = sqlite3_expanded_sql(statement);
        // A trigger's statements are announced as "-- name"; they run as part
        // of the statement that fired them.
        if (found != active->open.end() && sql && std::string_view(sql).substr(0, 2) != "--")
            active->connections[found->second].emplace_back(sql);
        sqlite3_free(sql);
        return 0;
    };
    // Runs as each connection opens; a handle's address may be reused by a
    // later connection, which then gets a list of its own.
    static const auto onOpen = [](sqlite3* db, char**, const sqlite3_api_routines*) -> int {
        if (active) {
            active->open[db] = active->connections.size();
            active->connections.emplace_back();
            sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onStatement, nullptr);
        }
        return SQLITE_OK;
    };
    Trace trace;
    active = &trace;
    using EntryPoint = void (*)();
    const auto stop = [] {
        sqlite3_cancel_auto_extension(reinterpret_cast<EntryPoint>(+onOpen));
        active = nullptr;
    };
    sqlite3_auto_extension(reinterpret_cast<EntryPoint>(+onOpen));
    try {
        operation();
    } catch (...) {
        stop();
        throw;
    }
    stop();
    std::vector<std::vector<std::string>> statements;
    for (std::vector<std::string>& list : trace.connections) {
        if (!list.empty())
            statements.push_back(std::move(list));
    }
    if (statements.empty())
        throw std::runtime_error("no SQLite statement was seen: does the SQL driver use this SQLite library?");
    return statements;
}

// Replays what statementsOf() saw: a connection of its own for each of the
// data layer's, each statement prepared, run to its end and every column of
// every row read. Returns how many cells.
inline long replay(const std::string& path, const std::vector<std::vector<std::string>>& connections)
{
    long cells = 0;
    for (const std::vector<std::string>& statements : connections) {
        RawDb raw(path);
        for (const std::string& sql : statements)
            cells += Stmt(raw, sql).drain();
    }
    return cells;
}

} // namespace bench::sqlite
