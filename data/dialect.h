#pragma once

#include "data/settings.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>

namespace salon::data {

// The SQL that differs between SQLite and PostgreSQL outside the schema's
// steps (schema.cpp holds those, both engines side by side). Everything else
// (the table operations' statements) is the same text on both, with quoted
// identifiers so the mixed-case table and field names survive on PostgreSQL.
struct Dialect {
    const char* driver;               // Qt SQL driver name
    QStringList connectionSetup;      // run once on every new connection
    QStringList schemaPrologue;       // run before the schema's steps, outside a transaction
    QString beginWrite;               // starts a write transaction
    QStringList schemaLock;           // first in the schema transaction: keeps two desks from racing
    QStringList uniqueViolationCodes; // native error codes of a UNIQUE index refusing a row
    bool forwardOnlyQueries;          // whether QSqlQuery::setForwardOnly suits the driver
    // An expression reading the timestamp column %1 as whole milliseconds
    // since 1970-01-01 00:00 UTC.
    QString epochMsecs;
    // The value bound in place of a timestamp to compare with a "created_at"
    // column: an instant given in UTC.
    QVariant (*timestamp)(const QDateTime& utc);
    // Queries that together describe the database's own objects (of the
    // current schema on PostgreSQL), a row (kind, name, definition) each, so
    // that two databases' definitions can be compared (schema.h,
    // SchemaObject). The engine's own bookkeeping (SQLite's statistics,
    // PostgreSQL's extensions' members) is left out.
    QStringList schemaObjects;
    // A query giving a row when the table named by the bound name exists:
    // checked before CREATE TABLE IF NOT EXISTS, which PostgreSQL refuses to
    // a role without CREATE on the schema even when the table is there.
    QString tableExists;
    // The server's roles, which the role that owns the salon's tables gives
    // a desk's rights to (desk_role.h). `deskRole` reads, for the role named
    // by the bound name, whether it is a superuser and whether it owns the
    // tables or is a member of their owner; `salonRelations` lists the tables
    // and sequences of the salon's schema with their kind ('r' or 'S'),
    // whether the signed-in role owns them, their owner and the schema's name. Both empty on
    // SQLite, which has no roles: whoever can open the file holds everything.
    QString deskRole;
    QString salonRelations;

    static const Dialect& of(Location::Kind kind);
};

} // namespace salon::data
