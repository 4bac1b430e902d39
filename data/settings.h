#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace salon::data {

// Where the salon's data lives: a SQLite file (the default, one computer) or a
// PostgreSQL server (several desks). Resolved once at start-up and read by
// every table operation.
struct Location {
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    QString sqlitePath;      // Kind::Sqlite: absolute path of the database file
    QString url;             // Kind::Postgres: the connection URL, without a password
    QString display() const; // what error messages name
    // The location as one text, the same for the same database: "sqlite:" and
    // the file's absolute path, or "postgresql:" and the URL. Backups record it
    // to tell their database's state from another's in the same folder.
    QString key() const;
};

// The environment variable that names the database when no --database is given.
inline constexpr const char* kDatabaseEnv = "BELMARRO_DATABASE";
// The file name of the default SQLite database in the user's data folder.
inline constexpr const char* kDefaultFileName = "Vudado.db";

// Turns "PATH" or "postgresql://..." into a Location. Throws DatabaseError for a
// URL that carries a password or is not understood.
Location parseLocation(const QString& pathOrUrl);

// The location from --database (its value, when the option was given), else
// BELMARRO_DATABASE, else the default file in QStandardPaths::AppDataLocation,
// whose folder is created owner-only when it is missing.
Location resolveLocation(const std::optional<QString>& databaseOption);

// The location every table operation uses: set once at start-up, handed out as
// a copy. Unset, it is resolved from the environment on first use.
void setLocation(const Location& location);
Location location();

} // namespace salon::data
