// The stop signals (SIGTERM, SIGINT, SIGHUP) turned into a flag and a byte on a pipe that poll
// can wait for, and the wait of a loop that runs until one arrives.
#pragma once

#include <atomic>

// Set to 1 by on_stop_signal, on whichever thread the signal lands. Lock-free, so the handler
// may write it.
extern std::atomic<int> stop_requested;
static_assert(std::atomic<int>::is_always_lock_free);

// Read end [0] watched by the waiting loop, write end [1] written by the handler; -1 when absent.
extern int wake_pipe[2];

// SIGTERM, SIGINT and SIGHUP handler: sets `stop_requested` and writes one byte to `wake_pipe`.
// The interrupted code's errno is left as it was.
void on_stop_signal(int signal_number);

// Opens the wake pipe (left at -1 when it cannot be made: the wait then only times out) and
// installs on_stop_signal for the three signals. SA_RESTART: a report line blocked on a slow
// reader goes on after the signal instead of breaking off.
void install_stop_signals();

// Seconds on CLOCK_MONOTONIC.
double monotonic_seconds();

// Waits until `deadline` on monotonic_seconds(), or until a stop signal has arrived.
void wait_for_stop_until(double deadline);
