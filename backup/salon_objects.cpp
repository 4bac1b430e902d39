#include "backup/salon_objects.h"

#include "backup/fault.h"
#include "data/connection.h"
#include "data/error.h"
#include "data/schema.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace salon::backup {

namespace {

QSet<QString> columnsOf(Sqlite& db, const QString& table)
{
    QSet<QString> columns;
    for (const QStringList& column : db.rows(QStringLiteral("SELECT name FROM pragma_table_xinfo(?)"), table))
        columns.insert(column.value(0));
    return columns;
}

SalonObjects read(Sqlite& db)
{
    SalonObjects objects;
    for (const QStringList& row : db.rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"))) {
        const QString& type = row[0];
        const QString& name = row[1];
        if (type == u"table")
            objects.tables.insert(name, columnsOf(db, name));
        else if (type == u"index")
            objects.indexes.insert(name, row[2]);
        else if (type == u"trigger")
            objects.triggers.insert(name, row[3]);
        else if (type == u"view")
            objects.views.insert(name, row[3]);
    }
    return objects;
}

SalonObjects makeReference()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        throw Fault{QStringLiteral("no temporary folder could be made to compare it with this release's schema")};
    const data::Location reference = data::parseLocation(dir.filePath(QStringLiteral("reference.db")));
    try {
        const data::Connection made(reference, data::Connection::Source::New);
    } catch (const data::DatabaseError& error) {
        throw Fault{
            QStringLiteral("this release's schema could not be made to compare it with: %1").arg(error.description())};
    }
    Sqlite db(reference.sqlitePath, SQLITE_OPEN_READONLY);
    SalonObjects objects = read(db);
    static const QRegularExpression createTrigger(QStringLiteral("^CREATE TRIGGER \"([^\"]+)\""));
    for (const data::SchemaStep& step : data::schemaSteps()) {
        for (const data::SchemaAction& action : step.sqlite) {
            const QRegularExpressionMatch match = createTrigger.match(action.sql);
            if (match.hasMatch())
                objects.triggerForms[match.captured(1)].insert(action.sql);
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
    static const SalonObjects objects = makeReference();
    return objects;
}

QStringList foreignObjects(Sqlite& db)
{
    const SalonObjects& own = salonObjects();
    QStringList foreign;
    const QList<QStringList> objects =
        db.rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid"));
    for (const QStringList& row : objects) {
        const QString& type = row[0];
        const QString& name = row[1];
        const QString& table = row[2];
        const QString& sql = row[3];
        if (type == u"table") {
            // SQLite's own tables (sqlite_sequence, sqlite_stat1): no one else
            // may name a table so.
            if (name.startsWith(QStringLiteral("sqlite_")))
                continue;
            if (!own.tables.contains(name) || sql.startsWith(QStringLiteral("CREATE VIRTUAL"), Qt::CaseInsensitive)) {
                foreign << QStringLiteral("the table %1").arg(quoted(name));
                continue;
            }
            const QSet<QString>& known = own.tables[name];
            for (const QString& column : columnsOf(db, name)) {
                if (!known.contains(column))
                    foreign << QStringLiteral("the column %1 of the table %2").arg(quoted(column), quoted(name));
            }
        } else if (type == u"index") {
            const bool automatic = name.startsWith(QStringLiteral("sqlite_autoindex_")) && own.tables.contains(table);
            if (!automatic && own.indexes.value(name) != table)
                foreign << QStringLiteral("the index %1").arg(quoted(name));
        } else if (type == u"trigger") {
            if (!own.triggers.contains(name) || !own.triggerForms.value(name).contains(sql))
                foreign << QStringLiteral("the trigger %1").arg(quoted(name));
        } else if (type == u"view") {
            if (!own.views.contains(name) || own.views.value(name) != sql)
                foreign << QStringLiteral("the view %1").arg(quoted(name));
        } else {
            foreign << QStringLiteral("the %1 %2").arg(type, quoted(name));
        }
    }
    return foreign;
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

} // namespace salon::backup
