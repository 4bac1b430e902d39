/*
 * Hands a data-layer test empty databases on the engine it was made for: on SQLite a numbered file
 * in the test's own temporary folder, and on PostgreSQL a new database on the server named by
 * BELMARRO_TEST_PG_URL. Each PostgreSQL database is recorded so that dropAll() can drop it later.
 * Ask unavailable() first, and skip the test when it is not empty.
 */
#include "tests/support/fresh_db.h"

#include "tests/support/raw_db.h"

#include <QUrl>

#include <utility>

namespace salon::test {

FreshDatabases::FreshDatabases(data::Location::Kind kind, QString prefix)
    : m_kind(kind)
    , m_prefix(std::move(prefix))
{
    if (postgres())
        m_serverUrl = qEnvironmentVariable("BELMARRO_TEST_PG_URL");
}

QString FreshDatabases::unavailable() const
{
    if (postgres() && m_serverUrl.isEmpty())
        return QStringLiteral("BELMARRO_TEST_PG_URL is not set; run under tools/with-postgres.sh for PostgreSQL");
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder: ") + m_dir.errorString();
    return {};
}

data::Location FreshDatabases::fresh(const QString& purpose, const QString& owner)
{
    // One counter serves every purpose, so fresh("money") then fresh("stock") on SQLite give
    // money-1.db and stock-2.db, and names never repeat.
    ++m_made;
    if (!postgres())
        return data::parseLocation(m_dir.filePath(QStringLiteral("%1-%2.db").arg(purpose).arg(m_made)));
    const QString name = QStringLiteral("%1_%2_%3").arg(m_prefix, purpose).arg(m_made);
    const RawDb server(data::parseLocation(m_serverUrl));
    // A database left by an earlier run with the same prefix and number is dropped first, so that
    // CREATE does not fail; FORCE ends any connection still on it.
    server.run(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    server.run(owner.isEmpty() ? QStringLiteral("CREATE DATABASE \"%1\"").arg(name)
                               : QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%2\"").arg(name, owner));
    m_databases << name;
    return data::parseLocation(databaseUrl(name, owner));
}

QString FreshDatabases::databaseUrl(const QString& name, const QString& user) const
{
    QUrl url(m_serverUrl);
    url.setPath(u'/' + name);
    if (!user.isEmpty())
        url.setUserName(user);
    return url.toString();
}

void FreshDatabases::dropAll()
{
    if (m_serverUrl.isEmpty())
        return;
    // The data layer keeps an idle connection to the last database it used:
    // point it at the server's own so that none of ours is held.
    data::setLocation(data::parseLocation(m_serverUrl));
    const RawDb server(data::parseLocation(m_serverUrl));
    for (const QString& name : std::as_const(m_databases))
        server.run(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    m_databases.clear();
}

} // namespace salon::test
