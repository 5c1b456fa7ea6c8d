#include "io/stop_signals.h"

#include <csignal>
#include <poll.h>

namespace {

volatile std::sig_atomic_t caughtSignal = 0;

// Every signal whose default ends the process and that comes from outside
// it (`kill`, `timeout -s`, a service manager, a CPU-time limit). The
// faults the process itself raises (SEGV, BUS, FPE, ILL, TRAP, SYS, ABRT)
// keep their default; PIPE and XFSZ are ignored (see main).
constexpr int kFixedStopSignals[] = {
    SIGINT,    SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

void rememberSignal(int signal)
{
    if (caughtSignal == 0) {
        caughtSignal = signal;
    }
}

} // namespace

sigset_t stopSignalSet()
{
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal : kFixedStopSignals) {
        ::sigaddset(&set, signal);
    }
#ifdef SIGRTMIN
    // The real-time signals, which end the process too.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        ::sigaddset(&set, signal);
    }
#endif
    return set;
}

void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = rememberSignal;
    action.sa_mask = stopSignalSet();
    action.sa_flags = 0; // no SA_RESTART: a waiting read or write returns
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction previous {};
        // Only where the default would end the process: an ignored signal
        // stays ignored, and a handler already there (a profiler's) is kept.
        if (::sigismember(&action.sa_mask, signal) == 1 && ::sigaction(signal, nullptr, &previous) == 0 &&
            (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL) {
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
