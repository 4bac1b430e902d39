#pragma once

#include <QString>

#include <stdexcept>

namespace salon {

// The one error type of the application: a number and a description, as the
// uncaught-error path and the screens' own database messages show them.
class Error : public std::runtime_error {
public:
    Error(int number, const QString& description)
        : std::runtime_error(description.toStdString())
        , m_number(number)
        , m_description(description)
    {
    }

    int number() const { return m_number; }
    const QString& description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};

// Numbers of the errors raised when the database driver gives no numeric code
// of its own. Driver failures otherwise carry the driver's code: SQLite's result
// code (e.g. 26 "file is not a database") or PostgreSQL's SQLSTATE when it is
// all digits (e.g. 23505).
namespace errnum {
inline constexpr int BadLocation = 9001;     // --database / BELMARRO_DATABASE refused, or a missing folder
inline constexpr int CannotConnect = 9002;   // the database could not be opened or reached
inline constexpr int StatementFailed = 9003; // a statement failed without a numeric code
inline constexpr int Crypto = 9004;          // libsodium could not start or hash (e.g. out of memory)
} // namespace errnum

} // namespace salon
