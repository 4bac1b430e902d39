#pragma once

#include "data/settings.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>

namespace salon::data {

// The SQL that differs between SQLite and PostgreSQL. Everything else (the
// table operations' statements) is the same text on both, with quoted
// identifiers so the mixed-case table and field names survive on PostgreSQL.
struct Dialect {
    const char* driver;               // Qt SQL driver name
    QStringList connectionSetup;      // run once on every new connection
    QStringList schemaPrologue;       // run before the tables are created, outside a transaction
    QString beginWrite;               // starts a write transaction
    QStringList schemaLock;           // first in the schema transaction: keeps two desks from racing
    QStringList schema;               // creates the tables of schema version 1
    QStringList nameKeyColumns;       // schema version 4: adds the name keys beside the names
    QStringList nameKeyIndexes;       // schema version 4: indexes the keys once they are filled
    QStringList uniqueViolationCodes; // native error codes of a UNIQUE index refusing a row
    bool forwardOnlyQueries;          // whether QSqlQuery::setForwardOnly suits the driver
    // Schema version 2: the desk user who stored a booking or took a payment,
    // the booking and service a payment is for, and the indexes of the day's
    // takings report.
    QStringList deskAndServiceColumns;
    // An expression reading the timestamp column %1 as whole milliseconds
    // since 1970-01-01 00:00 UTC.
    QString epochMsecs;
    // The value bound in place of a timestamp to compare with a "created_at"
    // column: an instant given in UTC.
    QVariant (*timestamp)(const QDateTime& utc);
    QStringList importsSchema; // version 3: the "imports" table and the rows' "import_id"
    // Version 3: lets a column hold no value ("%1" table, "%2" column). Empty
    // where the database cannot alter a column in place (SQLite): the table is
    // made again instead (schema.cpp).
    QString dropNotNull;

    static const Dialect& of(Location::Kind kind);
};

} // namespace salon::data
