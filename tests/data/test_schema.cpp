// The table of schema steps (data/schema.cpp): its versions follow one another
// and no action is empty; with a PostgreSQL server at BELMARRO_TEST_PG_URL, the
// two engines make the same tables, columns and indexes at every version.

#include "data/connection.h"
#include "data/error.h"
#include "data/schema.h"
#include "data/settings.h"
#include "tests/support/raw_db.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace salon::data;
using salon::test::RawDb;
using salon::test::withRawDb;

namespace {

// One line per table, per column (its place and whether it takes NULL) and per
// index made by CREATE INDEX (its columns, "expr" for an expression, and
// whether it is UNIQUE). Column
// types differ between the engines by design and are left out; so are the
// indexes an engine makes for a constraint of its own accord (a primary key,
// a UNIQUE column), which SQLite and PostgreSQL name differently.
QStringList shapeOf(const Location& location)
{
    const QString sqlite = QStringLiteral(
        "SELECT 'table ' || \"m\".\"name\" FROM \"sqlite_master\" AS \"m\" "
        "WHERE \"m\".\"type\" = 'table' AND \"m\".\"name\" NOT LIKE 'sqlite_%' "
        "UNION ALL "
        "SELECT 'column ' || \"m\".\"name\" || ' ' || (\"c\".\"cid\" + 1) || ' ' || \"c\".\"name\" || "
        "CASE WHEN \"c\".\"notnull\" OR \"c\".\"pk\" > 0 THEN ' not null' ELSE '' END "
        "FROM \"sqlite_master\" AS \"m\", pragma_table_info(\"m\".\"name\") AS \"c\" "
        "WHERE \"m\".\"type\" = 'table' AND \"m\".\"name\" NOT LIKE 'sqlite_%' "
        "UNION ALL "
        "SELECT 'index ' || \"i\".\"name\" || ' on ' || \"m\".\"name\" || ' (' || "
        "(SELECT group_concat(\"name\", ',') FROM (SELECT COALESCE(\"k\".\"name\", 'expr') AS \"name\" FROM "
        "pragma_index_info(\"i\".\"name\") AS \"k\" ORDER BY \"k\".\"seqno\")) || ')' || "
        "CASE WHEN \"i\".\"unique\" THEN ' unique' ELSE '' END "
        "FROM \"sqlite_master\" AS \"m\", pragma_index_list(\"m\".\"name\") AS \"i\" "
        "WHERE \"m\".\"type\" = 'table' AND \"i\".\"origin\" = 'c'");
    const QString postgres = QStringLiteral(
        "SELECT 'table ' || \"table_name\" FROM \"information_schema\".\"tables\" "
        "WHERE \"table_schema\" = current_schema() AND \"table_type\" = 'BASE TABLE' "
        "UNION ALL "
        "SELECT 'column ' || \"table_name\" || ' ' || "
        "ROW_NUMBER() OVER (PARTITION BY \"table_name\" ORDER BY \"ordinal_position\") || ' ' || \"column_name\" || "
        "CASE WHEN \"is_nullable\" = 'NO' THEN ' not null' ELSE '' END "
        "FROM \"information_schema\".\"columns\" WHERE \"table_schema\" = current_schema() "
        "UNION ALL "
        "SELECT 'index ' || \"i\".\"relname\" || ' on ' || \"t\".\"relname\" || ' (' || "
        "(SELECT string_agg(COALESCE(\"a\".\"attname\", 'expr'), ',' ORDER BY \"k\".\"n\") FROM "
        "unnest(\"x\".\"indkey\") "
        "WITH ORDINALITY AS \"k\" (\"attnum\", \"n\") LEFT JOIN \"pg_attribute\" AS \"a\" "
        "ON \"a\".\"attrelid\" = \"t\".\"oid\" AND \"a\".\"attnum\" = \"k\".\"attnum\") || ')' || "
        "CASE WHEN \"x\".\"indisunique\" THEN ' unique' ELSE '' END "
        "FROM \"pg_index\" AS \"x\" JOIN \"pg_class\" AS \"i\" ON \"i\".\"oid\" = \"x\".\"indexrelid\" "
        "JOIN \"pg_class\" AS \"t\" ON \"t\".\"oid\" = \"x\".\"indrelid\" "
        "WHERE \"t\".\"relnamespace\" = current_schema()::regnamespace AND NOT EXISTS (SELECT 1 FROM "
        "\"pg_constraint\" AS \"c\" WHERE \"c\".\"conrelid\" = \"x\".\"indrelid\" "
        "AND \"c\".\"conindid\" = \"x\".\"indexrelid\")");
    // The same index in each engine's own form, by design: PostgreSQL keeps
    // the customers' keys unique over their MD5, since its B-tree entries
    // may not exceed about 2,700 bytes and a name may be longer.
    const QHash<QString, QString> postgresForms{
        {QStringLiteral("index customers_person on customers (expr,expr) unique"),
         QStringLiteral("index customers_person on customers (name_key,contact_key) unique")}};
    QStringList lines;
    for (const QVariant& line : withRawDb(location, [&](RawDb& db) {
             return db.column(location.kind == Location::Kind::Postgres ? postgres : sqlite);
         }))
        lines << (location.kind == Location::Kind::Postgres ? postgresForms.value(line.toString(), line.toString())
                                                            : line.toString());
    lines.sort();
    return lines;
}

// What `ours` has and `theirs` lacks, one line each.
QString missingFrom(const QStringList& ours, const QStringList& theirs)
{
    QStringList only;
    for (const QString& line : ours) {
        if (!theirs.contains(line))
            only << QStringLiteral("  ") + line;
    }
    return only.join(u'\n');
}

} // namespace

class SchemaTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The test's server, and the URL of database `name` on it.
    static Location server() { return parseLocation(qEnvironmentVariable("BELMARRO_TEST_PG_URL")); }
    static QString databaseUrl(const QString& name)
    {
        QUrl url(server().url);
        url.setPath(u'/' + name);
        return url.toString();
    }

    // A connection of its own to `location`, closed at the end instead of
    // kept for the next operation, so that dropping the test's database at the
    // end leaves no connection behind.
    struct OwnConnection : Connection {
        explicit OwnConnection(const Location& location)
            : Connection(location, Source::New)
        {
        }
        ~OwnConnection() { discard(); }
    };

    // Empties the database at `location` under a process that has brought it
    // up to date already: the connections made from here on open it without
    // migrating it (connection.h), so the test runs the steps itself.
    static void emptyAfterFirstUse(const Location& location)
    {
        const OwnConnection firstUse(location);
        if (location.kind == Location::Kind::Sqlite) {
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(location.sqlitePath + QLatin1String(suffix));
            QFile file(location.sqlitePath);
            if (!file.open(QIODevice::WriteOnly))
                throw std::runtime_error("cannot make an empty database file");
        } else {
            const RawDb db(location);
            db.run(QStringLiteral("DROP SCHEMA \"public\" CASCADE"));
            db.run(QStringLiteral("CREATE SCHEMA \"public\""));
        }
    }

private slots:
    // The table itself: versions 1, 2, 3, ... with no gap and none twice, and
    // every action of either engine a statement with text or a function (the
    // types see to it that neither engine is left out of a step).
    void stepsFollowOneAnotherWithNoEmptyAction()
    {
        QVERIFY(!schemaSteps().empty());
        int expected = 1;
        for (const SchemaStep& step : schemaSteps()) {
            QCOMPARE(step.version, expected++);
            for (const Location::Kind kind : {Location::Kind::Sqlite, Location::Kind::Postgres}) {
                int number = 0;
                for (const SchemaAction& action : step.on(kind)) {
                    ++number;
                    const bool statement = !action.sql.trimmed().isEmpty();
                    QVERIFY2(statement != (action.code != nullptr),
                             qPrintable(QStringLiteral("version %1, %2, action %3: neither a statement nor a function")
                                            .arg(step.version)
                                            .arg(kind == Location::Kind::Sqlite ? QStringLiteral("SQLite")
                                                                                : QStringLiteral("PostgreSQL"))
                                            .arg(number)));
                }
            }
        }
        QCOMPARE(schemaVersion(), expected - 1);
    }

    // Run step by step on both engines, each version makes the same tables,
    // columns (in the same places, taking NULL alike) and indexes: a statement
    // one engine's side of a step forgot shows here.
    void bothEnginesMakeTheSameShapeAtEveryVersion()
    {
        if (qEnvironmentVariableIsEmpty("BELMARRO_TEST_PG_URL"))
            QSKIP("BELMARRO_TEST_PG_URL is not set; run under tools/with-postgres.sh to compare with PostgreSQL");
        QVERIFY(m_dir.isValid());
        const Location sqlite = parseLocation(m_dir.filePath(QStringLiteral("steps.db")));
        const QString database = QStringLiteral("belmarro_schema_steps");
        const Location postgres = parseLocation(databaseUrl(database));
        try {
            {
                const RawDb db(server());
                db.run(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(database));
                db.run(QStringLiteral("CREATE DATABASE \"%1\"").arg(database));
            }
            emptyAfterFirstUse(sqlite);
            emptyAfterFirstUse(postgres);
            for (const SchemaStep& step : schemaSteps()) {
                for (const Location& location : {sqlite, postgres}) {
                    OwnConnection connection(location);
                    migrate(connection, location, step.version);
                    QCOMPARE(
                        RawDb(location).value(QStringLiteral("SELECT \"version\" FROM \"schema_version\"")).toInt(),
                        step.version);
                }
                const QStringList onSqlite = shapeOf(sqlite);
                const QStringList onPostgres = shapeOf(postgres);
                QVERIFY2(onSqlite == onPostgres,
                         qPrintable(QStringLiteral("version %1\nonly on SQLite:\n%2\nonly on PostgreSQL:\n%3")
                                        .arg(step.version)
                                        .arg(missingFrom(onSqlite, onPostgres), missingFrom(onPostgres, onSqlite))));
            }
            // The shape sees what the steps made, on each engine alike.
            const QStringList shape = shapeOf(postgres);
            for (const char* line : {"table Booking", "column Booking 2 Name", "column Booking 6 created_at",
                                     "column users 1 id not null", "index Booking_name_key on Booking (name_key)",
                                     "index users_username_key on users (username_key) unique"})
                QVERIFY2(shape.contains(QLatin1String(line)), line);
            RawDb(server()).run(QStringLiteral("DROP DATABASE \"%1\" WITH (FORCE)").arg(database));
        } catch (const DatabaseError& error) {
            QFAIL(qPrintable(error.description()));
        } catch (const std::runtime_error& error) {
            QFAIL(error.what());
        }
    }
    // Opening a SQLite database brings back the guards this release makes
    // (its triggers and indexes) that were dropped or changed, inside the
    // open's transaction and with a word in the audit trail; from then on the
    // guard holds again.
    void openingMakesTheGuardsAgain_data()
    {
        QTest::addColumn<QStringList>("changes"); // made to the database between two opens
        QTest::addColumn<QString>("attempt");     // afterwards
        QTest::addColumn<bool>("refused");        // whether the attempt is refused
        QTest::newRow("the audit trail's DELETE guard dropped")
            << QStringList{QStringLiteral("DROP TRIGGER \"audit_no_delete\"")}
            << QStringLiteral("DELETE FROM \"audit\"") << true;
        QTest::newRow("a payment's guard made to pass everything")
            << QStringList{QStringLiteral("DROP TRIGGER \"Payment_kept_update\""),
                           QStringLiteral("CREATE TRIGGER \"Payment_kept_update\" BEFORE UPDATE OF \"Card_no\" ON "
                                          "\"Payment\" WHEN 0 BEGIN SELECT RAISE(ABORT, 'never'); END")}
            << QStringLiteral("UPDATE \"Payment\" SET \"Amount\" = '1'") << true;
        QTest::newRow("the day's index made UNIQUE")
            << QStringList{QStringLiteral("DROP INDEX \"Booking_day\""),
                           QStringLiteral("CREATE UNIQUE INDEX \"Booking_day\" ON \"Booking\" (\"day\", \"barber_id\", "
                                          "\"start_min\")")}
            << QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"day\", \"start_min\", \"end_min\", \"barber_id\", "
                              "\"overbooked\") VALUES ('A', '2026-06-15', 600, 630, 1, 1), "
                              "('B', '2026-06-15', 600, 630, 1, 1)")
            << false;
    }

    void openingMakesTheGuardsAgain()
    {
        QFETCH(QStringList, changes);
        QFETCH(QString, attempt);
        QFETCH(bool, refused);
        const Location location = parseLocation(m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentDataTag())));
        {
            const OwnConnection made(location);
        }
        {
            const RawDb db(location);
            db.run(
                QStringLiteral("INSERT INTO \"audit\" (\"at\", \"desk\", \"action\") VALUES ('2026-06-15', 'd', 'x')"));
            db.run(QStringLiteral("INSERT INTO \"Payment\" (\"Name\", \"Amount\") VALUES ('Ann', '20')"));
            for (const QString& change : changes)
                db.run(change);
        }
        forgetSchema(location); // as a desk starting on the file
        {
            const OwnConnection opened(location);
        }
        QCOMPARE(salon::test::refuses(location, attempt), refused);
        QVERIFY(RawDb(location)
                    .value(QStringLiteral("SELECT \"detail\" FROM \"audit\" WHERE \"action\" = 'guards made again'"))
                    .toString()
                    .contains(QStringLiteral("the ")));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SchemaTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_schema.moc"
