#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

// Reading the salon's old Access database (Vudado.mdb, Jet 4 or Access 2007)
// with mdbtools' command-line tools, run as child processes (base/child_tool.h): mdb-tables lists
// the tables, mdb-schema gives each table's fields, mdb-json gives the rows.
// Tables and fields are matched without regard to letter case.
//
// Child processes rather than linking libmdb: the file comes from an old
// machine and may be damaged, and a C parser that trips over it then fails in
// its own process (a non-zero exit this reader reports) instead of taking the
// application down; the tools' output (JSON rows, the schema text) is a stable
// interface across mdbtools releases where libmdb's C API and soname are not;
// and the import needs only Debian's mdbtools package at run time, nothing at
// build time. Reading the 100,000 rows of the largest test file this way takes
// a fraction of a second.
namespace salon::access {

// Why a file cannot be imported: one line that names the file and the cause,
// "Cannot import FILE: cause".
class ImportRefused : public std::runtime_error {
public:
    ImportRefused(const QString& file, const QString& cause)
        : ImportRefused(QStringLiteral("Cannot import %1: %2").arg(file, cause))
    {
    }
    const QString& message() const { return m_message; }

private:
    explicit ImportRefused(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    QString m_message;
};

// A field's value as the old file holds it: no value is std::nullopt. mdbtools
// reads an empty text and a text with no value alike, as no value.
using Text = std::optional<QString>;

struct LegacyAccount {
    int row = 0; // position in the file's table, from 1
    Text username;
    Text password;
};

struct LegacyBooking {
    Text name;
    Text style;
    std::optional<qint16> age;
    Text contact;
};

struct LegacyPayment {
    Text name;
    Text amount;
    Text cardNumber;
};

// The salon's tables in an Access file, as spelled in the file; empty when the
// file does not hold the table.
struct LegacyTables {
    QString users;
    QString booking;
    QString payment;
};

struct LegacyRows {
    std::vector<LegacyAccount> accounts;
    std::vector<LegacyBooking> bookings;
    std::vector<LegacyPayment> payments;
};

class AccessFile {
public:
    // Checks that mdbtools' tools are on PATH, that `path` is an Access database holding
    // at least one of the salon's tables (users, Booking, Payment) and that each
    // of those has all its fields. Throws ImportRefused otherwise.
    explicit AccessFile(const QString& path);

    const QString& path() const { return m_path; }
    QStringList allTables() const { return m_allTables; }
    const LegacyTables& tables() const { return m_tables; }
    // The salon's tables the file does not hold, by their usual names.
    QStringList absentTables() const;

    // The rows of each table in stored order (none for a table the file does
    // not hold; no accounts unless `withAccounts`). Throws ImportRefused when
    // mdbtools fails or a value has the wrong type (a text field that is not
    // text, an Age that is not a 16-bit whole number).
    LegacyRows rows(bool withAccounts = true) const;

private:
    QString m_path;
    QStringList m_allTables;
    LegacyTables m_tables;
    // Each table's fields as the file spells them, in the order of the structs
    // above.
    QStringList m_usersFields;
    QStringList m_bookingFields;
    QStringList m_paymentFields;
};

} // namespace salon::access
