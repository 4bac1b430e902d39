#pragma once

#include "import/access_file.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Bringing the salon's history across from the old program's Access file:
// accounts, bookings and payments, cleaned on the way in. Accounts are trimmed
// as sign-up trims them and keep only an Argon2id hash of the password and of a
// fresh recovery code; card numbers are masked; bookings and payments are
// marked as imported and carry no time. The whole import is one transaction,
// and a file (known by its SHA-256) is imported once. Like the reader, the
// import reports what it did or why not and prints nothing: the command line
// (cli/import_command.cpp) says it.
namespace salon::access {

struct ImportOptions {
    QString file;
    // Reads and checks everything and reports what would be imported and
    // skipped; writes nothing (no rows, no recovery-code file, and not a byte
    // of the database: it is read as it is, an older schema too, never
    // migrated or created).
    bool dryRun = false;
    // Where the recovery-code file is created; empty: the current folder.
    QString codesFolder;
    // false leaves the users table out (the benchmark times the bookings and
    // payments apart from the password hashing).
    bool accounts = true;
    // Password hashes at once: 0 as many as the machine's cores and memory
    // allow (secret::concurrentHashes()); more than that counts as that.
    int hashThreads = 0;
};

struct SkippedAccount {
    int row = 0;      // position in the file's users table, from 1
    QString username; // as stored in the file
    QString reason;
};

struct ChangedAccount {
    int row = 0;
    QString stored;   // the user name as stored in the file
    QString imported; // the user name as imported
    bool passwordTrimmed = false;
};

struct ImportSummary {
    QString file;
    bool dryRun = false;
    // false on a dry run when the database does not exist yet: nothing in it
    // could be taken.
    bool databaseChecked = true;
    QStringList absentTables; // salon tables the file does not hold
    qint64 accountRows = 0;
    qint64 bookingRows = 0;
    qint64 paymentRows = 0;
    qint64 accounts = 0; // imported (on a dry run: would be)
    qint64 bookings = 0;
    qint64 payments = 0;
    qint64 customers = 0; // customers made for the bookings (customers.h; on a dry run: would be)
    std::vector<SkippedAccount> skipped;
    std::vector<ChangedAccount> changed;
    QString codesFile;         // the recovery-code file; empty when no account came in
    bool ownerMissing = false; // after the import the salon has no owner (imported accounts are desk accounts)
};

enum class Phase { Accounts, Bookings, Payments };
// Called as the work advances: accounts while their passwords are hashed, then
// bookings and payments while they are written. Every call is made on the
// thread that called importAccessFile(), as each account's hashes finish on
// the others; calls never overlap. A call that throws ends the import, and
// nothing is written.
using Progress = std::function<void(Phase phase, qint64 done, qint64 total)>;

// Imports `options.file` into the configured database (settings.h). Throws
// ImportRefused (one line naming the file and the cause) when the file cannot
// be imported or was imported before, and DatabaseError when the database
// fails; either way nothing is written.
ImportSummary importAccessFile(const ImportOptions& options, const Progress& progress = {});

} // namespace salon::access
