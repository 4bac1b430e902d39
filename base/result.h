#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace salon::base {

// Why something did not work: a sentence for people, and the system's error
// number when a system call said so (0 otherwise), for a caller that words
// some errors its own way (a full disk, a missing folder).
struct Failure {
    QString why;
    int systemError = 0;
};

// It worked, with its value, or why not: the one way every layer says so.
template <class T = void>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_value(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Failure failure)
        : m_value(std::in_place_index<1>, std::move(failure))
    {
    }

    bool ok() const { return m_value.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<0>(m_value); }
    T& value() { return std::get<0>(m_value); }
    const Failure& failure() const { return std::get<1>(m_value); }
    const QString& error() const { return failure().why; }

private:
    std::variant<T, Failure> m_value;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure)
        : m_failure(std::move(failure))
        , m_ok(false)
    {
    }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return ok(); }
    const Failure& failure() const { return m_failure; }
    const QString& error() const { return m_failure.why; }

private:
    Failure m_failure;
    bool m_ok = true;
};

} // namespace salon::base
