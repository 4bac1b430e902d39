/*
 * Holds one process-wide clock that tests can replace under a mutex; now() converts its time to
 * UTC, or reads the system's UTC time when none is set.
 */
#include "data/clock.h"

#include <mutex>

namespace salon::data::clock {

namespace {
std::mutex g_mutex;
std::function<QDateTime()> g_clock;
} // namespace

QDateTime now()
{
    {
        std::lock_guard lock(g_mutex);
        // The test clock runs under the lock, so it must not call now() or setForTests() itself.
        if (g_clock)
            return g_clock().toUTC();
    }
    return QDateTime::currentDateTimeUtc();
}

void setForTests(std::function<QDateTime()> clock)
{
    std::lock_guard lock(g_mutex);
    g_clock = std::move(clock);
}

bool isSetForTests()
{
    std::lock_guard lock(g_mutex);
    return static_cast<bool>(g_clock);
}

} // namespace salon::data::clock
