#pragma once

// The reference side of the benchmarks: the same SQL as the data layer's, run
// on the sqlite3 C API with nothing in between. Every failure throws
// std::runtime_error with SQLite's own text.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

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

} // namespace bench::sqlite
