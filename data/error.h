#pragma once

#include <QString>

#include <stdexcept>

namespace salon::data {

// A failure of the salon database: it could not be found, opened or reached,
// or a statement failed. Raised only by the data layer's location, connection
// and statement code; the screens catch it around their data calls and report
// it, and nothing else is ever reported to the user as a database failure.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int number, const QString& description, bool uniqueViolation = false, const QString& nativeCode = {})
        : std::runtime_error(description.toStdString())
        , m_number(number)
        , m_description(description)
        , m_uniqueViolation(uniqueViolation)
        , m_nativeCode(nativeCode)
    {
    }

    // The driver's own code (SQLite's result code, e.g. 26 "file is not a
    // database", or PostgreSQL's SQLSTATE when it is all digits, e.g. 23505),
    // else one of errnum below.
    int number() const { return m_number; }
    const QString& description() const { return m_description; }
    // A UNIQUE index refused the row (e.g. a user name that is taken).
    bool isUniqueViolation() const { return m_uniqueViolation; }
    // The driver's code as it gave it (e.g. SQLSTATE "23P01", which number()
    // cannot hold); empty when the failure came from no statement.
    const QString& nativeCode() const { return m_nativeCode; }

private:
    int m_number;
    QString m_description;
    bool m_uniqueViolation;
    QString m_nativeCode;
};

// Numbers of the failures for which the driver gives no numeric code.
namespace errnum {
inline constexpr int BadLocation = 9001;     // --database / BELMARRO_DATABASE refused, or a missing folder
inline constexpr int CannotConnect = 9002;   // the database could not be opened or reached
inline constexpr int StatementFailed = 9003; // a statement failed without a numeric code
} // namespace errnum

} // namespace salon::data
