#pragma once

#include <csignal>

// The stop signals end a conversion early but cleanly: the rows converted
// so far are written out, the table and the echo end with a whole row, and
// the process then ends by the same signal, so that its caller sees it.
// They are every signal whose default ends the process and that is sent
// from outside it: INT, TERM, HUP, QUIT, ALRM, USR1, USR2, VTALRM, PROF,
// XCPU, IO, PWR, STKFLT and the real-time signals.

// The stop signals, as a set.
sigset_t stopSignalSet();

// Catches them where their default action holds: those ignored when the
// process started (as nohup arranges) stay ignored, and a handler already
// there stays. Interrupts blocking calls (no restart), so
// that a read that waits for a pipe ends at once.
void catchStopSignals();

// The first stop signal caught, 0 while none.
int stopSignal();

// Waits until `fd` is ready for `events` (see poll) or a stop signal comes;
// false if one has come. No signal can slip in between the look at the flag
// and the wait, to leave the wait blocked.
bool waitForDescriptor(int fd, short events);

// Ends the process by the signal caught, with its default action.
void endByStopSignal();
