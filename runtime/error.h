#pragma once

#include <QString>

#include <stdexcept>

namespace salon {

// An error with a number and a description, as the uncaught-error message box
// shows them ("Run-time error '424': Object required: Text9"). The runtime
// raises it for a programming fault such as a control looked up by a name the
// screen does not have.
class RuntimeError : public std::runtime_error {
public:
    RuntimeError(int number, const QString& description)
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

} // namespace salon
