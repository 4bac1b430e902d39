#include "data/connection.h"

#include "base/files.h"
#include "data/customers.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

namespace salon::data {

namespace {

// Waits this long for another desk's write lock before giving up.
constexpr int kSqliteBusyTimeoutMs = 10000;
// libpq otherwise waits for an unreachable server without limit.
constexpr int kPostgresConnectTimeoutS = 10;

QString quoteOption(const QString& value)
{
    QString quoted = value;
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + quoted + u'\'';
}

// Locations whose tables this process has already created (or found).
std::mutex g_schemaMutex;
QSet<QString> g_schemaDone;

bool schemaDone(const QString& key)
{
    std::lock_guard lock(g_schemaMutex);
    return g_schemaDone.contains(key);
}

void markSchemaDone(const QString& key)
{
    std::lock_guard lock(g_schemaMutex);
    g_schemaDone.insert(key);
}

std::atomic<quint64> g_connectionCounter{0};

// A new database holds customers' names and contacts and the password hashes:
// it is created readable by its owner only. SQLite gives its -wal and -shm
// files the database file's permissions, so they follow. Another process may
// create the file at the same moment; then its file (and permissions) stand.
void createDatabaseFile(const Location& location)
{
    const base::Result<> created = base::createPrivateFile(location.sqlitePath);
    if (!created && created.failure().systemError != EEXIST)
        throw DatabaseError(
            errnum::CannotConnect,
            QStringLiteral("Cannot create the salon database at %1: %2").arg(location.display(), created.error()));
}

} // namespace

void forgetSchema(const Location& location)
{
    std::lock_guard lock(g_schemaMutex);
    g_schemaDone.remove(location.key());
}

PostgresParams postgresParams(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    // The URL as error messages show it: never with a password in it.
    QUrl shown = parsed;
    shown.setPassword(QString());
    QUrlQuery shownQuery(shown);
    shownQuery.removeAllQueryItems(QStringLiteral("password"));
    shown.setQuery(shownQuery);
    const auto refuse = [&](const QString& why) {
        return DatabaseError(errnum::BadLocation,
                             QStringLiteral("Cannot use the database URL %1: %2")
                                 .arg(parsed.isValid() ? shown.toString() : QStringLiteral("given"), why));
    };
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != u"postgresql" && scheme != u"postgres"))
        throw refuse(QStringLiteral("it is not a postgresql:// URL"));
    const QString passwordAdvice = QStringLiteral("a password must not be written in the URL or on the command "
                                                  "line; put it in ~/.pgpass or the PGPASSWORD environment variable");
    if (!parsed.password().isEmpty())
        throw refuse(passwordAdvice);
    if (!parsed.fragment().isEmpty())
        throw refuse(QStringLiteral("it has a #fragment"));

    PostgresParams params;
    params.host = parsed.host(QUrl::FullyDecoded);
    params.port = parsed.port(-1);
    params.user = parsed.userName(QUrl::FullyDecoded);
    QString path = parsed.path(QUrl::FullyDecoded);
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    params.database = path;

    QStringList options;
    bool timeoutGiven = false;
    const auto items = QUrlQuery(parsed).queryItems(QUrl::FullyDecoded);
    for (const auto& [key, value] : items) {
        if (key == u"password")
            throw refuse(passwordAdvice);
        if (key.isEmpty() ||
            !std::all_of(key.begin(), key.end(), [](QChar c) { return c.isLetterOrNumber() || c == u'_'; }))
            throw refuse(QStringLiteral("the query holds an unknown setting \"%1\"").arg(key));
        if (value.contains(u';'))
            throw refuse(QStringLiteral("the setting \"%1\" holds a semicolon").arg(key));
        if (key == u"host") {
            params.host = value;
        } else if (key == u"port") {
            bool ok = false;
            params.port = value.toInt(&ok);
            if (!ok)
                throw refuse(QStringLiteral("the port \"%1\" is not a number").arg(value));
        } else if (key == u"dbname") {
            params.database = value;
        } else if (key == u"user") {
            params.user = value;
        } else {
            timeoutGiven = timeoutGiven || key == u"connect_timeout";
            options << key + u'=' + quoteOption(value);
        }
    }
    if (!timeoutGiven)
        options << QStringLiteral("connect_timeout=%1").arg(kPostgresConnectTimeoutS);
    // Keeps "relation already exists, skipping" notices of the schema step off
    // the console.
    if (!std::any_of(items.begin(), items.end(), [](const auto& item) { return item.first == u"options"; }))
        options << QStringLiteral("options='-c client_min_messages=warning'");
    params.options = options.join(u';');
    return params;
}

void configureDatabase(QSqlDatabase& db, const Location& location)
{
    if (location.kind == Location::Kind::Sqlite) {
        db.setDatabaseName(location.sqlitePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyTimeoutMs));
        return;
    }
    const PostgresParams params = postgresParams(location.url);
    db.setHostName(params.host);
    if (params.port >= 0)
        db.setPort(params.port);
    db.setDatabaseName(params.database);
    db.setUserName(params.user);
    db.setConnectOptions(params.options);
}

DatabaseError databaseError(const QString& lead, const Location& location, const QSqlError& error, int fallback)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("unknown error");
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    return DatabaseError(numeric ? code : fallback, QStringLiteral("%1 at %2: %3").arg(lead, location.display(), text));
}

// An open QSqlDatabase with the statements prepared on it. Normally the
// statements go first, so nothing refers to the connection when it is removed.
// A broken connection goes first instead: once its driver is gone, QPSQL no
// longer tries (and warns about failing) to DEALLOCATE each statement on a
// connection the server has already dropped.
struct Session {
    QString name;
    QString key;
    QSqlDatabase db;
    std::vector<std::pair<QString, std::unique_ptr<QSqlQuery>>> statements;
    bool broken = false;

    ~Session()
    {
        if (!broken)
            statements.clear();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        statements.clear();
    }
};

namespace {

// The PostgreSQL connection this thread keeps open between operations. A
// QSqlDatabase may only be used by the thread that opened it, hence one slot per
// thread; the thread's exit closes it.
thread_local std::unique_ptr<Session> t_idle;

} // namespace

Connection::Connection(const Location& location, Source source)
    : m_location(location)
    , m_dialect(&Dialect::of(location.kind))
    , m_readOnly(source == Source::ReadOnly)
    , m_scratch(source == Source::Scratch)
{
    const QString key = location.key();
    const bool postgres = location.kind == Location::Kind::Postgres;
    if (postgres && source == Source::PoolOrNew && t_idle && t_idle->key == key) {
        m_session = std::move(t_idle);
        m_reused = true;
        m_opening = false; // open already: a failure from here on is one of use
        return;
    }

    const bool scratch = source == Source::Scratch;
    bool needSchema = !m_readOnly && !scratch && !schemaDone(key);
    if (!postgres && !scratch) {
        // Keep QSQLITE from quietly creating a file in a folder nobody meant; a
        // file that went away (deleted while the app runs) gets its tables back.
        const QFileInfo file(location.sqlitePath);
        if (!file.exists()) {
            if (m_readOnly)
                throw DatabaseError(errnum::CannotConnect,
                                    QStringLiteral("Cannot open the salon database at %1: there is no database there")
                                        .arg(location.display()));
            if (!file.absoluteDir().exists())
                throw DatabaseError(errnum::BadLocation,
                                    QStringLiteral("Cannot open the salon database at %1: the folder %2 does not exist")
                                        .arg(location.display(), QDir::toNativeSeparators(file.absolutePath())));
            createDatabaseFile(location);
            needSchema = true;
        } else if (!m_readOnly && !file.isWritable()) {
            // SQLite would open it read-only and create its shared-memory file
            // with the same read-only permissions; left behind, that file keeps
            // every later write failing even once the database is writable again.
            throw DatabaseError(
                errnum::CannotConnect,
                QStringLiteral("Cannot open the salon database at %1: the file is read-only").arg(location.display()));
        }
    }

    m_session = std::make_unique<Session>();
    m_session->name = QStringLiteral("belmarro-%1").arg(++g_connectionCounter);
    m_session->key = key;
    m_session->db = QSqlDatabase::addDatabase(QString::fromLatin1(m_dialect->driver), m_session->name);
    if (!m_session->db.isValid())
        throw DatabaseError(
            errnum::CannotConnect,
            QStringLiteral("Cannot open the salon database at %1: the Qt SQL driver %2 is not installed")
                .arg(location.display(), QString::fromLatin1(m_dialect->driver)));
    configureDatabase(m_session->db, location);
    if (m_readOnly && !postgres)
        m_session->db.setConnectOptions(m_session->db.connectOptions() + QStringLiteral(";QSQLITE_OPEN_READONLY"));
    if (!m_session->db.open())
        throw databaseError(QStringLiteral("Cannot open the salon database"), location, m_session->db.lastError(),
                            errnum::CannotConnect);
    for (const QString& statement : m_dialect->connectionSetup)
        exec(statement);
    if (m_readOnly && postgres)
        exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    if (needSchema) {
        migrate(*this, m_location);
        markSchemaDone(key);
        // A forgetting that another desk's reading kept from wiping the
        // file's old texts is finished here when no desk holds it any more.
        finishPendingScrub(*this);
    }
    m_statements = 0;
    m_opening = false;
}

Connection::~Connection()
{
    if (!m_session)
        return;
    if (m_healthy && !m_readOnly && !m_scratch && m_location.kind == Location::Kind::Postgres)
        t_idle = std::move(m_session);
    else
        m_session->broken = !m_healthy;
}

QSqlQuery& Connection::prepare(const QString& sql)
{
    for (auto& [text, query] : m_session->statements) {
        if (text == sql)
            return *query;
    }
    auto query = std::make_unique<QSqlQuery>(m_session->db);
    query->setForwardOnly(m_dialect->forwardOnlyQueries);
    ++m_statements;
    if (!query->prepare(sql)) {
        m_failedAt = m_statements;
        fail(query->lastError());
    }
    --m_statements;
    m_session->statements.emplace_back(sql, std::move(query));
    return *m_session->statements.back().second;
}

void Connection::exec(QSqlQuery& query)
{
    ++m_statements;
    if (!query.exec()) {
        m_failedAt = m_statements;
        fail(query.lastError());
    }
}

void Connection::exec(const QString& sql)
{
    ++m_statements;
    QSqlQuery query(m_session->db);
    query.setForwardOnly(m_dialect->forwardOnlyQueries);
    if (!query.exec(sql)) {
        m_failedAt = m_statements;
        fail(query.lastError());
    }
}

void Connection::fail(const QSqlError& error)
{
    m_healthy = false;
    const DatabaseError failure = databaseError(
        m_opening ? QStringLiteral("Cannot open the salon database") : QStringLiteral("Cannot use the salon database"),
        m_location, error, m_opening ? errnum::CannotConnect : errnum::StatementFailed);
    throw DatabaseError(failure.number(), failure.description(),
                        m_dialect->uniqueViolationCodes.contains(error.nativeErrorCode()), error.nativeErrorCode());
}

WriteTransaction::WriteTransaction(Connection& connection)
    : m_connection(connection)
{
    m_connection.exec(m_connection.dialect().beginWrite);
}

WriteTransaction::~WriteTransaction()
{
    if (!m_open)
        return;
    // Only reached while an exception leaves the operation: undo, and do not
    // keep a connection in an unknown state.
    m_connection.discard();
    try {
        m_connection.exec(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError&) {
        // The connection is being thrown away; its transaction goes with it.
    }
}

void WriteTransaction::commit()
{
    m_open = false;
    try {
        m_connection.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        m_connection.discard();
        try {
            m_connection.exec(QStringLiteral("ROLLBACK"));
        } catch (const DatabaseError&) {
        }
        throw;
    }
}

void WriteTransaction::rollback()
{
    m_open = false;
    m_connection.exec(QStringLiteral("ROLLBACK"));
}

namespace {

// Binds `values` to a prepared statement in placeholder order.
QSqlQuery& prepared(Connection& connection, const QString& sql, const QVariantList& values)
{
    QSqlQuery& query = connection.prepare(sql);
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(static_cast<int>(i), values.at(i));
    return query;
}

// The values of the row the query stands on.
QVariantList currentRow(const QSqlQuery& query, int columns)
{
    QVariantList row;
    row.reserve(columns);
    for (int i = 0; i < columns; ++i)
        row.append(query.value(i));
    return row;
}

} // namespace

QSqlQuery& run(Connection& connection, const QString& sql, const QVariantList& values)
{
    QSqlQuery& query = prepared(connection, sql, values);
    connection.exec(query);
    return query;
}

int change(Connection& connection, const QString& sql, const QVariantList& values)
{
    QSqlQuery& query = run(connection, sql, values);
    const int changed = query.numRowsAffected();
    query.finish();
    return changed;
}

std::optional<QVariantList> readRow(Connection& connection, const QString& sql, const QVariantList& values)
{
    QSqlQuery& query = run(connection, sql, values);
    std::optional<QVariantList> row;
    if (query.next())
        row = currentRow(query, query.record().count());
    query.finish();
    return row;
}

QList<QVariantList> readRows(Connection& connection, const QString& sql, const QVariantList& values)
{
    QSqlQuery& query = run(connection, sql, values);
    QList<QVariantList> rows;
    const int columns = query.record().count();
    while (query.next())
        rows.append(currentRow(query, columns));
    query.finish();
    return rows;
}

qint64 insert(Connection& connection, const QString& sql, const QVariantList& values)
{
    QSqlQuery& query = run(connection, sql, values);
    bool ok = false;
    const qint64 id = query.next() ? query.value(0).toLongLong(&ok) : 0;
    // SQLite keeps the statement open until it is reset; COMMIT needs it done.
    query.finish();
    if (!ok)
        throw DatabaseError(errnum::StatementFailed,
                            QStringLiteral("Cannot use the salon database at %1: the new row's id did not come back")
                                .arg(data::location().display()));
    return id;
}

int write(const QString& sql, const QVariantList& values)
{
    return withConnection([&](Connection& connection) {
        WriteTransaction transaction(connection);
        const int changed = change(connection, sql, values);
        transaction.commit();
        return changed;
    });
}

int writeEach(const QString& sql, const QList<QVariantList>& valueSets)
{
    return withConnection([&](Connection& connection) {
        WriteTransaction transaction(connection);
        int changed = 0;
        for (const QVariantList& values : valueSets)
            changed += change(connection, sql, values);
        transaction.commit();
        return changed;
    });
}

std::optional<QVariantList> readRow(const QString& sql, const QVariantList& values)
{
    return withConnection([&](Connection& connection) { return readRow(connection, sql, values); });
}

QList<QVariantList> readRows(const QString& sql, const QVariantList& values)
{
    return withConnection([&](Connection& connection) { return readRows(connection, sql, values); });
}

qint64 insert(const QString& sql, const QVariantList& values)
{
    return withConnection([&](Connection& connection) {
        WriteTransaction transaction(connection);
        const qint64 id = insert(connection, sql, values);
        transaction.commit();
        return id;
    });
}

} // namespace salon::data
