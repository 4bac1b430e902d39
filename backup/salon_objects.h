#pragma once

#include "backup/snapshot.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// What a restore lets into the salon's database: only what this application's
// schema makes. A backup copy that carries anything more (a table, a view, a
// trigger or a function of someone else's) is refused before anything is
// replaced, with the objects named: restored, a trigger would run on the
// desk's data from then on.
namespace salon::backup {

// Objects of the application's own PostgreSQL schema other than its tables,
// their indexes, sequences and constraints. A schema step that adds one (an
// audit table's append-only trigger with its function, an extension such as
// btree_gist) adds it here too, as `pg_restore -l` names it: its type and what
// follows the schema ("EXTENSION", "btree_gist"; "FUNCTION",
// "audit_append_only()"; "TRIGGER", "audit audit_append_only").
struct OwnObject {
    const char* type;
    const char* name;
};
inline const QList<OwnObject> kOwnPostgresObjects{
    // Version 5: the audit trail refuses UPDATE, DELETE and TRUNCATE.
    {"FUNCTION", "audit_append_only()"},
    {"TRIGGER", "audit audit_no_change"},
    {"TRIGGER", "audit audit_no_truncate"},
    // Version 6: btree_gist gives the rule that a barber is in one place at a
    // time (an exclusion constraint, which is no key of its own) its "=".
    {"EXTENSION", "btree_gist"},
    {"COMMENT", "EXTENSION btree_gist"},
    {"CONSTRAINT", "Booking Booking_one_place_at_a_time"},
    // Version 7: no stored payment, refund, close or reopening is changed or
    // deleted.
    {"FUNCTION", "salon_refuse_change()"},
    {"TRIGGER", "Payment Payment_kept"},
    // Version 8: payments' deletions refused on their own (their changes but
    // a forgotten customer's name are refused by Payment_kept), and the audit
    // trail's likewise.
    {"TRIGGER", "Payment Payment_kept_delete"},
    {"TRIGGER", "audit audit_no_delete"},
    {"TRIGGER", "Refund Refund_kept"},
    {"TRIGGER", "DayClose DayClose_kept"},
    {"TRIGGER", "DayReopen DayReopen_kept"},
    // Version 9: forgetting lets through exactly his erasure (the guards'
    // functions, and the words of his they take), the deletions of refunds,
    // closes and reopenings are refused on their own, and none of the four
    // tables is emptied.
    {"FUNCTION", "salon_forget_text()"},
    {"FUNCTION", "salon_payment_erasure()"},
    {"FUNCTION", "salon_text_erasure()"},
    {"TRIGGER", "forget_texts forget_texts_words"},
    {"TRIGGER", "Refund Refund_kept_delete"},
    {"TRIGGER", "DayClose DayClose_kept_delete"},
    {"TRIGGER", "DayReopen DayReopen_kept_delete"},
    {"TRIGGER", "Payment Payment_no_truncate"},
    {"TRIGGER", "Refund Refund_no_truncate"},
    {"TRIGGER", "DayClose DayClose_no_truncate"},
    {"TRIGGER", "DayReopen DayReopen_no_truncate"},
};

// What this release's schema makes, read from a SQLite database it has just
// made with its own migrations: the tables with their columns and the indexes
// with their tables, for the names a PostgreSQL dump may hold.
struct SalonObjects {
    QHash<QString, QSet<QString>> tables; // table -> its columns
    QHash<QString, QString> indexes;      // index -> its table
};
const SalonObjects& salonObjects();

// What a SQLite backup holds that differs from what this release's steps make
// at the backup's own schema version (its tables with their columns and
// constraints, indexes, triggers and views, compared by their definitions):
// each object it holds that they do not make ("the trigger \"copy_cards\""),
// each whose definition differs ("the trigger \"audit_no_delete\" differs from
// this release's") and each that is missing ("... is missing"); empty when it
// holds exactly what they make.
QStringList differingObjects(Sqlite& db);

// The objects of a PostgreSQL dump that this application's schema does not
// make, each named, from its list of contents (`pg_restore -l`) and the
// tables' fields (checkDump).
QStringList foreignObjects(const QString& dump, const DumpContents& contents);

// The same comparison for a PostgreSQL dump of schema `version`, made on the
// database at `location` inside one transaction that is rolled back: its
// "public" schema is set aside, this release's steps make the reference in a
// new one, then the dump's definitions (`pg_restore --schema-only`) are made
// in another, and both are read from the server's catalogs. The role needs to
// own the schema "public", as the one that restores does. Nothing stays.
QStringList differingObjects(const data::Location& location, const QString& dump, int version);

} // namespace salon::backup
