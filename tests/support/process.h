// Runs child processes for end-to-end tests: captured output, exit status, signals.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <sys/types.h>

namespace testsupport {

struct ProcessResult {
    int status = -1;     // exit status, or -1 when the child was killed by a signal
    int term_signal = 0; // the signal that ended it, if any
    bool timed_out = false;
    std::string out; // standard output
    std::string err; // standard error
};

// Environment changes for a child: a value sets the variable, std::nullopt removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// A child started in the background; its output is collected until it ends.
class Process {
  public:
    Process(const std::vector<std::string>& argv, const EnvChanges& env = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int sig);
    // Waits for the child to end (killing it with SIGKILL after `timeout`), collecting output.
    ProcessResult wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Output collected so far (reads what is available without blocking).
    const std::string& out_so_far();
    // Standard error collected so far, the same way.
    const std::string& err_so_far();

  private:
    void drain(int timeout_ms);
    pid_t pid_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    bool done_ = false;
    ProcessResult result_;
};

// Runs a child to completion.
ProcessResult run(const std::vector<std::string>& argv, const EnvChanges& env = {},
                  std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Waits until process `pid` is gone, or has ended and only waits to be reaped by whichever
// process it now belongs to; false when it still runs after `timeout`.
bool wait_until_ended(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Path of the sluicemon binary under test.
std::string sluicemon_path();

} // namespace testsupport
