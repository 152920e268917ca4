// The real program on a fixture tree with its standard output on a descriptor of the test's
// choice (a pipe nobody reads, /dev/full) and its standard error in a file.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

#include "tests/support/fixture_net.h"

namespace testsupport {

class ProgramRun {
  public:
    // Runs the program with `args` on `net`'s tree; `display` "" means no DISPLAY at all. A
    // `prefix` given is a shell command line that the program's own command line follows (for
    // example "exec unshare -m sh -c '...' ARG"), to run it in a mount namespace of its own.
    ProgramRun(const FixtureNet& net, const std::vector<std::string>& args, int out_fd,
               const std::string& err_path, const std::string& prefix = "",
               const std::string& display = "");
    ~ProgramRun(); // kills it if it still runs
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int sig);
    // The exit status (128 + the signal for one that killed it), or -1 when it did not end
    // within `timeout`.
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

} // namespace testsupport
