// The process group of the helper command that runs right now, so that a run ended from the
// log-and-screenshot thread does not leave the command behind.
#pragma once

#include <sys/types.h>

// Records the group of a command just started (its leader's pid), or 0 once it is reaped.
void set_running_child_group(pid_t group);

// Kills the recorded group with SIGKILL, if any. Async-signal-safe; the leader stays for its
// parent to reap.
void kill_running_child_group();
