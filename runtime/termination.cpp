/*
 * Turns SIGTERM, SIGINT and SIGHUP into an ordinary exit of the Qt event loop: the handler writes
 * one byte into one end of a socket pair, and a socket notifier on the other end, run by the event
 * loop, drains it and calls exit(0).
 */
#include "runtime/termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace salon::runtime {

namespace {

int g_pipe[2] = {-1, -1};

// Only what is safe in a signal handler: one byte into the socket pair.
void onSignal(int)
{
    // write may change errno, and the interrupted code may be reading it, so errno is put back as
    // it was.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}

} // namespace

void quitOnTerminationSignals()
{
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[16];
        // The read end is non-blocking, so this loop stops once every queued byte is read, and
        // several signals lead to one exit.
        while (::read(g_pipe[1], buffer, sizeof buffer) > 0) {
        }
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace salon::runtime
