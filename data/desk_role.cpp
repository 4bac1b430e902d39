/*
 * Gives a PostgreSQL role the rights a desk needs on the salon's tables and sequences, inside one
 * write transaction on a connection from withConnection. The dialect's deskRole query first turns
 * away superusers and members of the tables' owner. The salonRelations query then lists every
 * table and sequence, and rights are changed only when the signed-in role owns them all.
 */
#include "data/desk_role.h"

#include "data/connection.h"
#include "data/settings.h"

namespace salon::data {

QString quotedIdentifier(const QString& name)
{
    QString quoted = name;
    // Example: a"b becomes "a""b", which PostgreSQL reads back as the name a"b.
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

DeskRoleGrant grantDeskRole(const QString& role)
{
    const Dialect& dialect = Dialect::of(location().kind);
    if (dialect.deskRole.isEmpty())
        return {DeskRoleResult::NoRoles, {}, {}};
    // No role's name holds a NUL, and the server's text could not carry one.
    if (role.contains(QChar(u'\0')))
        return {DeskRoleResult::NoSuchRole, {}, {}};
    return withConnection([&](Connection& connection) -> DeskRoleGrant {
        WriteTransaction transaction(connection);
        // There is also no row when schema_version is missing, since to_regclass then gives NULL
        // and the join matches nothing.
        const std::optional<QVariantList> found = readRow(connection, dialect.deskRole, {role});
        if (!found)
            return {DeskRoleResult::NoSuchRole, {}, {}};
        // The columns follow Dialect::deskRole: 0 is rolsuper, 1 is membership in the owner of
        // schema_version.
        if (found->at(0).toBool())
            return {DeskRoleResult::Superuser, {}, {}};
        if (found->at(1).toBool())
            return {DeskRoleResult::OwnerRole, {}, {}};

        const QList<QVariantList> relations = readRows(connection, dialect.salonRelations, {});
        // Every relation is checked before any GRANT, so a role refused here has been given
        // nothing.
        for (const QVariantList& relation : relations) {
            if (!relation.at(2).toBool())
                return {DeskRoleResult::NotTheOwner, relation.at(3).toString(), {}};
        }
        // The name was found as it is, so quoted it names that role and no other.
        const QString grantee = quotedIdentifier(role);
        DeskRoleGrant grant{DeskRoleResult::Granted, {}, {}};
        // Every row carries current_schema() in column 4, so the first row names the schema for
        // all of them.
        if (!relations.isEmpty())
            connection.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2")
                                .arg(quotedIdentifier(relations.first().at(4).toString()), grantee));
        for (const QVariantList& relation : relations) {
            const QString name = relation.at(0).toString();
            const bool sequence = relation.at(1).toString() == QStringLiteral("S");
            const QString object =
                (sequence ? QStringLiteral("SEQUENCE ") : QStringLiteral("TABLE ")) + quotedIdentifier(name);
            // Revoking first takes back TRUNCATE, TRIGGER or REFERENCES left from before, so the
            // role ends with only the rights granted next.
            connection.exec(QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(object, grantee));
            connection.exec(
                QStringLiteral("GRANT %1 ON %2 TO %3")
                    .arg(sequence ? QStringLiteral("USAGE, SELECT") : QStringLiteral("SELECT, INSERT, UPDATE, DELETE"),
                         object, grantee));
            // Sequences are granted but not reported, so grant.tables holds only the tables.
            if (!sequence)
                grant.tables << name;
        }
        transaction.commit();
        return grant;
    });
}

} // namespace salon::data
