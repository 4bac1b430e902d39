#pragma once

#include "data/connection.h"
#include "data/settings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <stdexcept>

namespace salon::reliability {

// The test's own connection beside the data layer, to look at what is stored.
// Opened by the constructor and closed again by the destructor, so that it
// holds no lock and no write-ahead log between checks.
class RawDb {
public:
    explicit RawDb(const data::Location& location)
        : m_name(QStringLiteral("reliability-raw-%1").arg(++counter()))
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QString::fromLatin1(data::Dialect::of(location.kind).driver), m_name);
        data::configureDatabase(db, location);
        if (!db.open())
            throw std::runtime_error("cannot open " + location.display().toStdString() + ": " +
                                     db.lastError().text().toStdString());
    }
    ~RawDb() { QSqlDatabase::removeDatabase(m_name); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Runs `sql` with `values` bound and returns the query standing before its
    // first row; throws with the database's text when it fails.
    QSqlQuery run(const QString& sql, const QVariantList& values = {}) const
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (!query.prepare(sql))
            throw std::runtime_error(sql.toStdString() + ": " + query.lastError().text().toStdString());
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (!query.exec())
            throw std::runtime_error(sql.toStdString() + ": " + query.lastError().text().toStdString());
        return query;
    }

    // The first column of the first row.
    QVariant value(const QString& sql, const QVariantList& values = {}) const
    {
        QSqlQuery query = run(sql, values);
        return query.next() ? query.value(0) : QVariant();
    }

private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }
    QString m_name;
};

} // namespace salon::reliability
