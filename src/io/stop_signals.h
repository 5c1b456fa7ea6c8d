#pragma once

// SIGINT, SIGTERM and SIGHUP end a conversion early but cleanly: the rows
// converted so far are written out, the table ends with a whole row, and
// the process then ends by the same signal, so that its caller sees it.

// Catches the three, except those ignored when the process started (as
// nohup arranges): they stay ignored. Interrupts blocking calls (no
// restart), so that a read that waits for a pipe ends at once.
void catchStopSignals();

// The first stop signal caught, 0 while none.
int stopSignal();

// Waits until `fd` is ready for `events` (see poll) or a stop signal comes;
// false if one has come. No signal can slip in between the look at the flag
// and the wait, to leave the wait blocked.
bool waitForDescriptor(int fd, short events);

// Ends the process by the signal caught, with its default action.
void endByStopSignal();
