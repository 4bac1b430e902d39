#pragma once

#include "data/settings.h"

#include <QStringList>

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
    QStringList uniqueViolationCodes; // native error codes of a UNIQUE index refusing a row
    bool forwardOnlyQueries;          // whether QSqlQuery::setForwardOnly suits the driver
    QStringList importsSchema;        // version 3: the "imports" table and the rows' "import_id"
    // Version 3: lets a column hold no value ("%1" table, "%2" column). Empty
    // where the database cannot alter a column in place (SQLite): the table is
    // made again instead (schema.cpp).
    QString dropNotNull;

    static const Dialect& of(Location::Kind kind);
};

} // namespace salon::data
