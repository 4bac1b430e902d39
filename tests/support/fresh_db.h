#pragma once

#include "data/settings.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace salon::test {

// The databases of a data-layer test that runs on each engine (each_engine.h):
// new SQLite files in a folder of its own, or new databases of its own on the
// PostgreSQL server tools/with-postgres.sh starts (BELMARRO_TEST_PG_URL),
// dropped again by dropAll().
class FreshDatabases {
public:
    // `prefix` starts every PostgreSQL database's name: "belmarro_money".
    FreshDatabases(data::Location::Kind kind, QString prefix);

    bool postgres() const { return m_kind == data::Location::Kind::Postgres; }
    // Empty on SQLite, and on PostgreSQL without a server (the test skips).
    const QString& serverUrl() const { return m_serverUrl; }
    // Why the test cannot run on this engine here; empty: it can.
    QString unavailable() const;
    const QTemporaryDir& dir() const { return m_dir; }

    // A location with nothing in it yet: a new SQLite file, or a new
    // PostgreSQL database (owned by `owner`, and reached as that user, when
    // given).
    data::Location fresh(const QString& purpose, const QString& owner = {});

    // A database's URL on the server, as `user` when given.
    QString databaseUrl(const QString& name, const QString& user = {}) const;

    // Drops every PostgreSQL database fresh() made.
    void dropAll();

private:
    data::Location::Kind m_kind;
    QString m_prefix;
    QString m_serverUrl;
    QTemporaryDir m_dir;
    QStringList m_databases;
    int m_made = 0;
};

} // namespace salon::test
