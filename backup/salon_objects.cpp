#include "backup/salon_objects.h"

#include "backup/fault.h"
#include "data/connection.h"
#include "data/dialect.h"
#include "data/error.h"
#include "data/schema.h"

#include <QRegularExpression>

#include <algorithm>

namespace salon::backup {

namespace {

SalonObjects makeReference()
{
    SalonObjects objects;
    for (const data::SchemaObject& object : data::sqliteReference(data::schemaVersion(), false)) {
        if (object.kind == u"table") {
            objects.tables[object.name];
        } else if (object.kind == u"column") {
            objects.tables[object.name.section(u'.', 0, 0)].insert(object.name.section(u'.', 1));
        } else if (object.kind == u"index") {
            // "CREATE INDEX "x" ON "table" (...)"; "automatic index of table"
            static const QRegularExpression on(QStringLiteral(" ON \"([^\"]+)\"| of (\\S+)$"));
            const QRegularExpressionMatch match = on.match(object.definition);
            objects.indexes.insert(object.name, match.captured(1).isEmpty() ? match.captured(2) : match.captured(1));
        }
    }
    return objects;
}

QString quoted(const QString& name)
{
    return u'"' + name + u'"';
}

// Whether a line of `pg_restore -l` (without its numbers) is `type`, in the
// public schema (or none, "-"), named `name`, followed by nothing but its
// owner.
bool isEntry(const QString& entry, const QString& type, const QString& name)
{
    for (const QString& schema : {QStringLiteral(" public "), QStringLiteral(" - ")}) {
        const QString head = type + schema + name;
        if (entry == head)
            return true;
        if (entry.startsWith(head + u' ') && !entry.mid(head.size() + 1).contains(u' '))
            return true;
    }
    return false;
}

// Whether a dump's entry is one of what the salon's schema makes on
// PostgreSQL: its tables with their data, the identity sequences, the
// constraints and indexes of its tables, and kOwnPostgresObjects. Privileges
// (ACL) of its tables, their sequences and the schema, as a desk's own role is
// given them (data/desk_role.h), are listed too; the restore never applies
// them, so after a restore the desks' role is granted its rights again.
bool ownPostgresEntry(const QString& entry, const SalonObjects& own)
{
    for (auto table = own.tables.constBegin(); table != own.tables.constEnd(); ++table) {
        const QString& name = table.key();
        const QString sequence = name + QStringLiteral("_id_seq");
        for (const char* type : {"TABLE", "TABLE DATA"}) {
            if (isEntry(entry, QLatin1String(type), name))
                return true;
        }
        // Privileges name a mixed-case table or sequence in quotes.
        for (const QString& tag : {name, quoted(name)}) {
            if (isEntry(entry, QStringLiteral("ACL"), QStringLiteral("TABLE ") + tag))
                return true;
        }
        for (const QString& tag : {sequence, quoted(sequence)}) {
            if (isEntry(entry, QStringLiteral("ACL"), QStringLiteral("SEQUENCE ") + tag))
                return true;
        }
        for (const char* type : {"SEQUENCE", "SEQUENCE SET", "SEQUENCE OWNED BY"}) {
            if (isEntry(entry, QLatin1String(type), sequence))
                return true;
        }
        for (const QString& column : *table) {
            if (isEntry(entry, QStringLiteral("DEFAULT"), name + u' ' + column))
                return true;
        }
        // "CONSTRAINT public Booking Booking_pkey owner": the primary key, a
        // UNIQUE column (_key) and a reference to another table (_fkey).
        static const QRegularExpression constraint(
            QStringLiteral("^(?:FK )?CONSTRAINT public (\\S+) (\\S+)(?: \\S+)?$"));
        const QRegularExpressionMatch match = constraint.match(entry);
        if (match.hasMatch() && match.captured(1) == name) {
            const QString constraintName = match.captured(2);
            if (constraintName.startsWith(name + u'_') &&
                (constraintName.endsWith(QStringLiteral("_pkey")) || constraintName.endsWith(QStringLiteral("_key")) ||
                 constraintName.endsWith(QStringLiteral("_fkey"))))
                return true;
        }
    }
    if (isEntry(entry, QStringLiteral("ACL"), QStringLiteral("SCHEMA public")))
        return true;
    for (const QString& index : own.indexes.keys()) {
        if (isEntry(entry, QStringLiteral("INDEX"), index))
            return true;
    }
    for (const OwnObject& object : kOwnPostgresObjects) {
        if (isEntry(entry, QLatin1String(object.type), QString::fromUtf8(object.name)))
            return true;
    }
    return false;
}

} // namespace

const SalonObjects& salonObjects()
{
    static const SalonObjects objects = [] {
        try {
            return makeReference();
        } catch (const data::DatabaseError& error) {
            throw Fault{QStringLiteral("this release's schema could not be made to compare it with: %1")
                            .arg(error.description())};
        }
    }();
    return objects;
}

QStringList differingObjects(Sqlite& db)
{
    const data::Dialect& sqlite = data::Dialect::of(data::Location::Kind::Sqlite);
    data::SchemaObjects found;
    bool versioned = false;
    for (const QString& query : sqlite.schemaObjects) {
        for (const QStringList& row : db.rows(query)) {
            found << data::schemaObject(row);
            versioned = versioned || (row.value(0) == u"table" && row.value(1) == u"schema_version");
        }
    }
    const int version =
        versioned ? db.rows(QStringLiteral("SELECT MAX(\"version\") FROM \"schema_version\"")).value(0).value(0).toInt()
                  : 0;
    try {
        // A file of the first release records no version and holds that
        // release's tables; a later one holds what the steps make, from an
        // empty database or from the first release's tables.
        if (version == 0)
            return data::schemaDifferences(found, {&data::sqliteReference(0, true), &data::sqliteReference(1, false)});
        return data::schemaDifferences(found,
                                       {&data::sqliteReference(version, false), &data::sqliteReference(version, true)});
    } catch (const data::DatabaseError& error) {
        throw Fault{
            QStringLiteral("this release's schema could not be made to compare it with: %1").arg(error.description())};
    }
}

QStringList foreignObjects(const QString& dump, const DumpContents& contents)
{
    const SalonObjects& own = salonObjects();
    QStringList foreign;
    QHash<QString, QString> tables; // lower case -> as the schema spells it
    for (auto table = own.tables.constBegin(); table != own.tables.constEnd(); ++table)
        tables.insert(table.key().toLower(), table.key());
    for (auto table = contents.columns.constBegin(); table != contents.columns.constEnd(); ++table) {
        const QString name = tables.value(table.key());
        if (name.isEmpty())
            continue; // its TABLE entry is named below
        for (const QString& column : *table) {
            if (!own.tables[name].contains(column))
                foreign << QStringLiteral("the column %1 of the table %2").arg(quoted(column), quoted(name));
        }
    }

    const base::ToolRun run =
        runPgTool("pg_restore", {QStringLiteral("--list"), dump}, base::ChildTool::Output::Collect);
    if (!run.ok())
        throw Fault{QStringLiteral("its list of contents cannot be read: %1").arg(toolFailure("pg_restore", run))};
    // "3244; 2620 16442 TRIGGER public Payment steal postgres"
    static const QRegularExpression line(QStringLiteral("^\\d+; \\d+ \\d+ (.+)$"));
    for (const QByteArray& raw : run.out.split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(raw).trimmed());
        if (!match.hasMatch())
            continue; // a comment (";") or an empty line
        const QString entry = match.captured(1);
        if (!ownPostgresEntry(entry, own))
            foreign << entry.section(u' ', 0, -2); // without its owner
    }
    return foreign;
}

QStringList differingObjects(const data::Location& location, const QString& dump, int version)
{
    const base::ToolRun run =
        runPgTool("pg_restore",
                  {QStringLiteral("--schema-only"), QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                   QStringLiteral("--no-comments"), QStringLiteral("--file=-"), dump},
                  base::ChildTool::Output::Collect);
    if (!run.ok())
        throw Fault{QStringLiteral("its definitions cannot be read: %1").arg(toolFailure("pg_restore", run))};
    // The script as the server takes it: without psql's own commands
    // ("\\restrict"), which newer tools write around it.
    QStringList statements;
    for (const QByteArray& line : run.out.split('\n')) {
        if (!line.startsWith('\\'))
            statements << QString::fromUtf8(line);
    }
    try {
        data::Connection connection(location, data::Connection::Source::Scratch);
        data::WriteTransaction transaction(connection);
        const auto freshPublic = [&](const char* setAside) {
            connection.exec(QStringLiteral("ALTER SCHEMA \"public\" RENAME TO \"%1\"").arg(QLatin1String(setAside)));
            connection.exec(QStringLiteral("CREATE SCHEMA \"public\""));
            connection.exec(QStringLiteral("SET LOCAL search_path = \"public\""));
        };
        freshPublic("belmarro_restore_live");
        if (version > 0)
            connection.exec(QStringLiteral("CREATE TABLE \"schema_version\" (\"version\" INTEGER NOT NULL)"));
        data::runSchemaSteps(connection, data::Location::Kind::Postgres, 0, std::max(version, 1));
        const data::SchemaObjects reference = data::schemaObjects(connection);
        freshPublic("belmarro_restore_reference");
        connection.exec(statements.join(u'\n'));
        connection.exec(QStringLiteral("SET LOCAL search_path = \"public\""));
        const data::SchemaObjects found = data::schemaObjects(connection);
        transaction.rollback();
        return data::schemaDifferences(found, {&reference});
    } catch (const data::DatabaseError& error) {
        throw Fault{
            QStringLiteral("its definitions cannot be compared with this release's: %1").arg(error.description())};
    }
}

} // namespace salon::backup
