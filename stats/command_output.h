// Runs a helper program and collects its standard output, within a time limit and a byte cap.
#pragma once

#include <cstddef>
#include <string>

// Starts the program at `path` (no PATH search, no shell) with the argument vector `argv`
// (argv[0] first, ended by a null pointer) in a process group of its own, its standard error on
// /dev/null and SIGPIPE at its default action, and collects what it writes to standard output
// until the output ends. Returns true with `out` holding all of it; returns false with `out`
// empty when the program cannot be started (no such file, not executable), when `timeout_ms`
// pass first, or when it writes more than `max_bytes`. In every case the group is killed and
// the program reaped before the call returns, so nothing of it is left running or unreaped.
// The program also gets SIGKILL when the calling thread ends. On true, `exit_status`, when
// given, receives the program's exit status, or 128 plus the signal's number when a signal
// ended it (SIGKILL for a program that ended its output but not itself).
bool read_program_output(const char* path, const char* const* argv, int timeout_ms,
                         std::size_t max_bytes, std::string& out, int* exit_status = nullptr);

// The same for a shell command line: /bin/sh -c `command`. The command is started as long as
// the shell is; a command the shell cannot find ends with no output, which returns true.
bool read_command_output(const char* command, int timeout_ms, std::size_t max_bytes,
                         std::string& out, int* exit_status = nullptr);
