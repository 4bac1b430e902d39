#pragma once

#include "data/settings.h"

#include <QSqlQuery>
#include <QString>
#include <QTest>
#include <QVariant>
#include <QVariantList>

#include <stdexcept>
#include <type_traits>

namespace salon::test {

// A test's own connection to a salon database, beside the data layer, to look
// at what is stored and to tamper with it. Opened by the constructor and closed
// by the destructor, so that it holds no lock and no write-ahead log between
// checks. Every failure throws std::runtime_error with the statement and the
// database's own text.
class RawDb {
public:
    explicit RawDb(const data::Location& location);
    ~RawDb();
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Runs `sql` and returns the query standing before its first row. With
    // `values`, the statement is prepared and they are bound in placeholder
    // order; without, it runs as written (DDL, PRAGMA and the like, which
    // PostgreSQL cannot prepare).
    QSqlQuery run(const QString& sql, const QVariantList& values = {}) const;
    // The first column of the first row (an invalid QVariant when there is none).
    QVariant value(const QString& sql, const QVariantList& values = {}) const;
    // The first column of every row.
    QVariantList column(const QString& sql, const QVariantList& values = {}) const;
    // Every column of the first row (empty when there is none).
    QVariantList row(const QString& sql, const QVariantList& values = {}) const;

private:
    QString m_name;
};

// Runs `use` with a RawDb of `location` and returns what it returns. A failure
// (the database cannot be opened or refuses a statement) fails the running test
// with the database's text, instead of ending the whole test program as an
// exception leaving a test function does, and gives a default-made result.
template <class Use>
auto withRawDb(const data::Location& location, Use&& use) -> std::invoke_result_t<Use, RawDb&>
{
    using Result = std::invoke_result_t<Use, RawDb&>;
    try {
        RawDb db(location);
        return use(db);
    } catch (const std::runtime_error& error) {
        QTest::qFail(error.what(), __FILE__, __LINE__);
        if constexpr (!std::is_void_v<Result>)
            return Result{};
    }
}

// Whether the database refuses the statement: one of the schema's guards.
bool refuses(const data::Location& location, const QString& sql);

// Makes the database at `location` one as the release of schema `version`
// left it (0: the first release's tables with no version recorded), by that
// release's own steps, after emptying it (the SQLite file, or PostgreSQL's
// public schema); the data layer's next use of it upgrades it.
void buildVersion(const data::Location& location, int version);

} // namespace salon::test
