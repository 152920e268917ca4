// Runs a helper program and collects its standard output, within a time limit and a byte cap.
#pragma once

#include <cstddef>
#include <string>

// Starts the program at `path` (no PATH search, no shell) with the argument vector `argv`
// (argv[0] first, ended by a null pointer) in a process group of its own, its standard error on
// /dev/null and SIGPIPE at its default action, and collects what it writes to standard output.
// Returns true with `out` holding all of it when the output ended and then the program ended by
// itself (an exit or a signal of its own) within `timeout_ms`; `exit_status`, when given, then
// receives its exit status, or 128 plus the number of the signal that ended it. Returns false
// with `out` empty when the program cannot be started (no such file, not executable), when
// `timeout_ms` pass first (also for a program that closed its output but stays), or when it
// writes more than `max_bytes`. In every case, before the call returns, the program's group is
// killed, the program reaped, and every descendant that left the group (setsid) and was handed
// to this process when its parent ended is killed and reaped too, so nothing of it is left. To
// be handed those, the process makes itself a child subreaper on the first call. The program
// also gets SIGKILL when the calling thread ends.
bool read_program_output(const char* path, const char* const* argv, int timeout_ms,
                         std::size_t max_bytes, std::string& out, int* exit_status = nullptr);

// The same for a shell command line: /bin/sh -c `command`. The command is started as long as
// the shell is; a command the shell cannot find ends with no output and the shell's status 127.
bool read_command_output(const char* command, int timeout_ms, std::size_t max_bytes,
                         std::string& out, int* exit_status = nullptr);
