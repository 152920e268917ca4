// The real program with its standard output and error where the test wants them.
#include "tests/support/program_run.h"

#include <csignal>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Starts the program in the constructor, so the child already runs when the object exists, and the
// other methods act on it through its pid. The parent returns right after the fork; everything
// below that runs in the child and ends in execvp or _exit. Once wait has reaped the child, signal
// and the destructor leave the pid alone, since the kernel may reuse it.
ProgramRun::ProgramRun(const FixtureNet& net, const std::vector<std::string>& args, int out_fd,
                       const std::string& err_path, const std::string& prefix,
                       const std::string& display) {
    std::vector<std::string> argv = net.command(sluicemon_path(), args);
    // The second "sh" becomes $0, so "$@" expands to exactly the program and its arguments, each
    // still one word.
    if (!prefix.empty()) argv.insert(argv.begin(), {"sh", "-c", prefix + " \"$@\"", "sh"});
    EnvChanges env = net.env(display);
    if (display.empty()) env["DISPLAY"] = std::nullopt;
    pid_ = fork();
    if (pid_ != 0) return;
    dup2(out_fd, 1);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    for (const auto& [name, value] : env) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::vector<char*> args_c;
    for (const std::string& a : argv)
        args_c.push_back(const_cast<char*>(a.c_str()));
    args_c.push_back(nullptr);
    execvp(args_c[0], args_c.data());
    _exit(127);
}

ProgramRun::~ProgramRun() {
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void ProgramRun::signal(int sig) {
    if (pid_ > 0 && !ended_) kill(pid_, sig);
}

int ProgramRun::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) != pid_) {
        // A timeout leaves the child running and unreaped, so wait can be called again.
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ended_ = true;
    // A child ended by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace testsupport
