#pragma once

#include <QString>
#include <QStringList>

// The role a desk connects as, on a server with roles (PostgreSQL). The role
// that owns the salon's tables can drop or disable every guard the schema
// puts on them; a desk that connects as a role of its own, given only the
// rights below, keeps its bookings and payments and cannot. On SQLite there
// are no roles: whoever can open the file holds everything. Every database
// failure throws DatabaseError.
namespace salon::data {

enum class DeskRoleResult {
    Granted,
    NoRoles,     // the database is a SQLite file
    NoSuchRole,  // the server has no role of that name
    Superuser,   // the role passes every check: no rights can hold it
    OwnerRole,   // the role owns the salon's tables, or is a member of their owner
    NotTheOwner, // the role signed in does not own every table of the salon
};

struct DeskRoleGrant {
    DeskRoleResult result = DeskRoleResult::NoSuchRole;
    QString owner;      // NotTheOwner: the role that owns the tables
    QStringList tables; // Granted: the tables the desk may now use
};

// Gives `role` exactly what a desk needs on the salon's tables: reading,
// adding, changing and deleting rows (the guards still refuse what they
// refuse), the sequences behind the ids, and the use of the schema. Whatever
// else the role had on them (TRUNCATE, TRIGGER, REFERENCES) is taken back;
// it never owns anything. Run by the role that owns the tables; run again
// after a release that adds a table.
DeskRoleGrant grantDeskRole(const QString& role);

// `name` quoted as a PostgreSQL identifier, as it is written into SQL that
// cannot take it as a bound value (GRANT): in double quotes, each double
// quote doubled.
QString quotedIdentifier(const QString& name);

} // namespace salon::data
