// Runs a shell command and collects its standard output, within a time limit and a byte cap.
#pragma once

#include <cstddef>
#include <string>

// Runs `command` with /bin/sh -c in a process group of its own and collects what it writes to
// standard output until the output ends. Returns true with `out` holding all of it; returns
// false with `out` empty when the command cannot be started, when `timeout_ms` pass first, or
// when it writes more than `max_bytes`. In every case the group is killed and the command
// reaped before the call returns, so nothing of it is left running or unreaped. The command
// also gets SIGKILL when the calling thread ends. On true, `exit_status`, when given, receives
// the command's exit status, or 128 plus the signal's number when a signal ended it (SIGKILL
// for a command that ended its output but not itself).
bool read_command_output(const char* command, int timeout_ms, std::size_t max_bytes,
                         std::string& out, int* exit_status = nullptr);
