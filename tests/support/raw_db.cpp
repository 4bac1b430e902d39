/*
 * Opens a test's own named Qt SQL connection beside the data layer and runs statements on it,
 * turning every failure into std::runtime_error with the statement and the driver's text. value(),
 * column() and row() all go through run() and read the first column, every first column, or the
 * whole first row. buildVersion() rebuilds a database as an old schema release left it, through a
 * data-layer connection that is discarded instead of handed back to the pool.
 */
#include "tests/support/raw_db.h"

#include "data/connection.h"
#include "data/dialect.h"
#include "data/schema.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace salon::test {

namespace {

// Numbers each RawDb's connection name, so that RawDbs alive at the same time never share one Qt
// connection; the first is test-raw-1.
std::atomic<int> g_connections{0};

[[noreturn]] void fail(const QString& what, const QSqlError& error)
{
    throw std::runtime_error((what + QStringLiteral(": ") + error.text()).toStdString());
}

} // namespace

RawDb::RawDb(const data::Location& location)
    : m_name(QStringLiteral("test-raw-%1").arg(++g_connections))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(data::Dialect::of(location.kind).driver), m_name);
    data::configureDatabase(db, location);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        // The handle is let go before removeDatabase(), which warns while a copy of the connection
        // is still in use; the error was copied out first.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        fail(QStringLiteral("cannot open ") + location.display(), error);
    }
}

RawDb::~RawDb()
{
    QSqlDatabase::removeDatabase(m_name);
}

QSqlQuery RawDb::run(const QString& sql, const QVariantList& values) const
{
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    bool done = false;
    if (values.isEmpty()) {
        done = query.exec(sql);
    } else {
        done = query.prepare(sql);
        for (const QVariant& value : values)
            query.addBindValue(value);
        // A failed prepare skips exec(), and its error is the one reported.
        done = done && query.exec();
    }
    if (!done)
        fail(sql, query.lastError());
    return query;
}

QVariant RawDb::value(const QString& sql, const QVariantList& values) const
{
    QSqlQuery query = run(sql, values);
    return query.next() ? query.value(0) : QVariant();
}

QVariantList RawDb::column(const QString& sql, const QVariantList& values) const
{
    QSqlQuery query = run(sql, values);
    QVariantList column;
    while (query.next())
        column << query.value(0);
    return column;
}

QVariantList RawDb::row(const QString& sql, const QVariantList& values) const
{
    QSqlQuery query = run(sql, values);
    QVariantList row;
    if (query.next()) {
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
    }
    return row;
}

bool refuses(const data::Location& location, const QString& sql)
{
    try {
        RawDb(location).run(sql);
    } catch (const std::runtime_error&) {
        return true;
    }
    return false;
}

void buildVersion(const data::Location& location, int version)
{
    // A connection of the data layer's own that is never handed back to its
    // pool, so that nothing of this database's making stays open.
    struct OwnConnection : data::Connection {
        explicit OwnConnection(const data::Location& where)
            : Connection(where, Source::New)
        {
        }
        ~OwnConnection() { discard(); }
    };
    {
        const OwnConnection firstUse(location);
    }
    if (location.kind == data::Location::Kind::Sqlite) {
        // The -wal and -shm files go too, so that the new empty file is not read together with an
        // old write-ahead log.
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(location.sqlitePath + QLatin1String(suffix));
        QFile file(location.sqlitePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        const RawDb db(location);
        db.run(QStringLiteral("DROP SCHEMA \"public\" CASCADE"));
        db.run(QStringLiteral("CREATE SCHEMA \"public\""));
    }
    OwnConnection connection(location);
    // Version 0 is built as version 1 and then loses its version table.
    data::migrate(connection, location, std::max(version, 1));
    if (version == 0)
        RawDb(location).run(QStringLiteral("DROP TABLE \"schema_version\""));
    data::forgetSchema(location); // the next connection brings it up to date
}

} // namespace salon::test
