#pragma once

namespace salon::runtime {

// Makes SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C in the
// terminal) end the event loop the way closing the last window does, so that
// what follows the loop in main (the automatic backup) still runs. Call once,
// before the event loop starts; a signal that comes before that is kept.
void quitOnTerminationSignals();

} // namespace salon::runtime
