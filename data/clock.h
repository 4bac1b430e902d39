#pragma once

#include <QDateTime>

#include <functional>

// The time the data layer writes into the records it stamps (the audit trail,
// accounts made and signed in, failed sign-ins). One place, so that a test can
// move it on instead of waiting.
namespace salon::data::clock {

// Now, in UTC.
QDateTime now();

// Replaces the clock; an empty function puts the system clock back.
void setForTests(std::function<QDateTime()> clock);

// Whether a test has replaced the clock.
bool isSetForTests();

} // namespace salon::data::clock
