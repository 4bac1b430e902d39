#include "tests/support/raw_db.h"

#include "data/connection.h"
#include "data/dialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>

#include <atomic>
#include <stdexcept>

namespace salon::test {

namespace {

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

} // namespace salon::test
