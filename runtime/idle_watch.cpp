/*
 * Notes the time of the last user input through a filter on the whole application and, on each
 * tick of a one-second timer, compares it with the timeout. When the time is up and the owner's
 * mayAct allows it, the watch stops itself and runs onIdle through runHandler, so a handler's
 * error takes the uncaught-error path. watching() is true just while an onIdle is held, which is
 * why start installs the filter only when not yet watching and stop removes it. Tests swap in a
 * clock and call check() by hand.
 */
#include "runtime/idle_watch.h"

#include "runtime/runtime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

namespace salon::runtime {

namespace {

// How often the watch looks at the time: the handler runs at most this late.
constexpr int kTickMs = 1000;

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

} // namespace

IdleWatch& IdleWatch::instance()
{
    static IdleWatch* watch = new IdleWatch(); // lives as long as the application
    return *watch;
}

IdleWatch::IdleWatch()
{
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, [this] { check(); });
}

qint64 IdleWatch::now() const
{
    // A test clock, once set, replaces the steady timer entirely.
    if (m_clock)
        return m_clock();
    // Starts on the first call, so times count from then; only their differences matter.
    static QElapsedTimer steady;
    if (!steady.isValid())
        steady.start();
    return steady.elapsed();
}

void IdleWatch::start(qint64 timeoutMs, std::function<bool()> mayAct, std::function<void()> onIdle)
{
    if (!watching() && QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    m_timeoutMs = timeoutMs;
    m_mayAct = std::move(mayAct);
    m_onIdle = std::move(onIdle);
    m_lastInput = now();
    m_tick.start();
}

void IdleWatch::setTimeout(qint64 timeoutMs)
{
    m_timeoutMs = timeoutMs;
}

void IdleWatch::stop()
{
    if (watching() && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_tick.stop();
    m_mayAct = {};
    m_onIdle = {};
}

void IdleWatch::setClockForTests(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
    // Counts again from the new clock, whose zero may lie far from the old one's.
    m_lastInput = now();
}

void IdleWatch::check()
{
    // With a timeout of 60000 and the last input at 10000, a check at 69000 sees 59000 and waits;
    // one at 70000 goes on.
    if (!watching() || now() - m_lastInput < m_timeoutMs)
        return;
    if (m_mayAct && !m_mayAct())
        return;
    // Once only: the handler starts the watch again when it wants it.
    const std::function<void()> onIdle = m_onIdle;
    // Clears m_onIdle (hence the copy above) and removes the filter, so the handler may call
    // start() again.
    stop();
    runHandler(onIdle);
}

bool IdleWatch::eventFilter(QObject* watched, QEvent* event)
{
    // Only the time is noted; the base call never consumes the event.
    if (isInput(event->type()))
        m_lastInput = now();
    return QObject::eventFilter(watched, event);
}

} // namespace salon::runtime
