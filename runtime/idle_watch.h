#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace salon::runtime {

// Watches for an application left alone: no key, mouse button, mouse movement,
// wheel or touch in any of its windows for a set time. Then it calls its
// handler once, as soon as the owner of the watch lets it (a screen that
// holds typing not yet stored keeps it waiting); until it is started again.
class IdleWatch : public QObject {
    Q_OBJECT
public:
    static IdleWatch& instance();

    // Starts watching afresh, counting from now: after `timeoutMs` without
    // input, `onIdle` runs once `mayAct` returns true (asked at each check).
    void start(qint64 timeoutMs, std::function<bool()> mayAct, std::function<void()> onIdle);
    // A new time, counted from the last input.
    void setTimeout(qint64 timeoutMs);
    void stop();
    bool watching() const { return static_cast<bool>(m_onIdle); }
    qint64 timeout() const { return m_timeoutMs; }

    // The time it goes by, in milliseconds on a steady clock. Tests give
    // their own and call check() instead of waiting for the timer.
    void setClockForTests(std::function<qint64()> clock);
    // What each tick of the timer does: calls the handler when the time is up
    // and it may act.
    void check();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IdleWatch();
    qint64 now() const;

    QTimer m_tick;
    std::function<qint64()> m_clock;
    std::function<bool()> m_mayAct;
    std::function<void()> m_onIdle;
    qint64 m_timeoutMs = 0;
    qint64 m_lastInput = 0;
};

} // namespace salon::runtime
