#include "io/stop_signals.h"

#include <csignal>
#include <poll.h>

namespace {

volatile std::sig_atomic_t caughtSignal = 0;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void rememberSignal(int signal)
{
    if (caughtSignal == 0) {
        caughtSignal = signal;
    }
}

sigset_t stopSignalSet()
{
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal : kStopSignals) {
        ::sigaddset(&set, signal);
    }
    return set;
}

} // namespace

void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = rememberSignal;
    action.sa_mask = stopSignalSet();
    action.sa_flags = 0; // no SA_RESTART: a waiting read or write returns
    for (const int signal : kStopSignals) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            ::sigaction(signal, &action, nullptr);
        }
    }
}

int stopSignal()
{
    return caughtSignal;
}

bool waitForDescriptor(int fd, short events)
{
    // Blocked from the look at the flag until ppoll unblocks them atomically.
    const sigset_t stopSet = stopSignalSet();
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &stopSet, &previous);
    if (caughtSignal == 0) {
        pollfd descriptor{fd, events, 0};
        (void)::ppoll(&descriptor, 1, nullptr, &previous);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return caughtSignal == 0;
}

void endByStopSignal()
{
    const int signal = caughtSignal;
    if (signal == 0) {
        return;
    }
    (void)::signal(signal, SIG_DFL);
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    (void)::raise(signal);
}
