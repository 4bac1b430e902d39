#pragma once

#include "data/dialect.h"
#include "data/error.h"
#include "data/settings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <QVariantList>

#include <memory>
#include <optional>

namespace salon::data {

// The parts of a PostgreSQL URL that QPSQL takes as separate settings.
struct PostgresParams {
    QString host; // a name, an address or a socket folder ("/var/run/postgresql")
    int port = -1;
    QString database;
    QString user;
    QString options; // further libpq keywords, in QPSQL's "key='value';..." form
};

// Splits "postgresql://user@host:port/dbname?key=value". Throws DatabaseError
// for a URL carrying a password or one it does not understand.
PostgresParams postgresParams(const QString& url);

// Points a freshly added QSqlDatabase at `location` with the connect options the
// salon uses (busy timeout on SQLite; connect timeout on PostgreSQL).
void configureDatabase(QSqlDatabase& db, const Location& location);

// "Cannot open the salon database at LOCATION: driver text" with the driver's
// code as number when it is numeric, `fallback` otherwise.
DatabaseError databaseError(const QString& lead, const Location& location, const QSqlError& error, int fallback);

// Forgets that this process has brought the database at `location` to this
// release's schema, so that the next connection looks again (after a restore
// put another database in its place).
void forgetSchema(const Location& location);

struct Session;

// One table operation's connection. SQLite: opened here and closed by the
// destructor. PostgreSQL: taken from (and given back to) this thread's idle
// connection when one to the same location is kept, else opened here. A
// connection that saw a failure is never given back. Opening also creates the
// tables, or migrates them to this release's schema (schema.h), the first time
// this process uses the location (or when the SQLite file is missing).
class Connection {
public:
    enum class Source {
        PoolOrNew,
        New,
        // A connection of its own that only reads the database as it finds it:
        // nothing is created or migrated, a SQLite file is opened read-only (a
        // missing one is refused) and a PostgreSQL session is read-only. Its
        // caller reads whatever schema version the database is at.
        ReadOnly,
        // A connection of its own on which nothing is created, migrated or
        // checked, never kept for another operation: for making a reference
        // of the schema (schema.h). A SQLite location whose path is
        // ":memory:" is an empty database in memory.
        Scratch,
    };
    explicit Connection(const Location& location, Source source = Source::PoolOrNew);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const Dialect& dialect() const { return *m_dialect; }

    // A prepared statement, kept for as long as the connection lives.
    QSqlQuery& prepare(const QString& sql);
    // Runs a prepared statement with its bound values; throws on failure.
    void exec(QSqlQuery& query);
    // Runs a statement without values (BEGIN, COMMIT, pragmas).
    void exec(const QString& sql);

    // Whether a failure of this operation may be retried on a fresh connection:
    // the connection was an idle one and its very first statement failed, so
    // nothing was written and the server most likely dropped it.
    bool retryable() const { return m_reused && m_failedAt == 1; }
    // Keeps the connection from going back to the idle slot.
    void discard() { m_healthy = false; }

private:
    [[noreturn]] void fail(const QSqlError& error);

    Location m_location;
    const Dialect* m_dialect;
    std::unique_ptr<Session> m_session;
    bool m_reused = false;
    bool m_readOnly = false;
    bool m_scratch = false;
    bool m_healthy = true;
    bool m_opening = true; // still setting up: failures read "Cannot open"
    int m_statements = 0;
    int m_failedAt = 0;
};

// A write transaction: BEGIN IMMEDIATE on SQLite, BEGIN on PostgreSQL. Rolls
// back unless committed; a connection whose rollback was needed because of an
// exception is discarded.
class WriteTransaction {
public:
    explicit WriteTransaction(Connection& connection);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void commit();
    void rollback();

private:
    Connection& m_connection;
    bool m_open = true;
};

// Runs `op` on a connection to the configured location. A PostgreSQL idle
// connection the server dropped is replaced once, transparently.
template <class Op>
auto withConnection(Op&& op)
{
    const Location where = data::location();
    {
        Connection connection(where);
        try {
            return op(connection);
        } catch (const DatabaseError&) {
            connection.discard();
            if (!connection.retryable())
                throw;
        } catch (...) {
            connection.discard();
            throw;
        }
    }
    Connection fresh(where, Connection::Source::New);
    try {
        return op(fresh);
    } catch (...) {
        fresh.discard();
        throw;
    }
}

// The two ways every table operation reaches the database. Values travel only
// as bound parameters, in the order of the statement's placeholders.

// Runs one statement that changes rows in a write transaction of its own and
// returns how many rows it changed.
int write(const QString& sql, const QVariantList& values);

// Runs one statement once for each set of values, all in one write
// transaction, and returns how many rows they changed together.
int writeEach(const QString& sql, const QList<QVariantList>& valueSets);

// Runs a query and returns its first row, or nothing when it has none.
std::optional<QVariantList> readRow(const QString& sql, const QVariantList& values);

// Runs a query and returns every row it gives, in order.
QList<QVariantList> readRows(const QString& sql, const QVariantList& values);

// Runs one INSERT ... RETURNING "id" in a write transaction of its own and
// returns the id of the row it stored.
qint64 insert(const QString& sql, const QVariantList& values);

// The same on a connection already open, for several statements in one go or
// in the caller's transaction.
int change(Connection& connection, const QString& sql, const QVariantList& values);
std::optional<QVariantList> readRow(Connection& connection, const QString& sql, const QVariantList& values);
QList<QVariantList> readRows(Connection& connection, const QString& sql, const QVariantList& values);
qint64 insert(Connection& connection, const QString& sql, const QVariantList& values);
// Runs one statement and returns the query standing before its first row,
// for a caller that steps through many rows itself; it finishes the query.
QSqlQuery& run(Connection& connection, const QString& sql, const QVariantList& values);

} // namespace salon::data
