// Child processes for end-to-end tests.
#include "tests/support/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tests/support/temp_dir.h"

namespace testsupport {

// Runs a program as a child with its output caught in two pipes, and reports how it ended. The
// constructor forks and keeps the read ends; drain moves what has arrived into result_, for the
// calls that peek at the output as well as for wait. While it waits, wait keeps draining, because
// a child that fills a pipe would block and never end. Once wait has set done_, the stored result
// is returned again and no more signals are sent.
Process::Process(const std::vector<std::string>& argv, const EnvChanges& env) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        // The copies made by dup2 stay open across exec, while the original pipe ends close there
        // through O_CLOEXEC.
        dup2(out[1], 1);
        dup2(err[1], 2);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        // A name without a value is removed. This comes before execvp, so a changed PATH also
        // decides which program is found.
        for (const auto& [name, value] : env) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if execvp failed; _exit keeps the child from running the parent's exit
        // handlers or flushing its copied buffers.
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
    fcntl(out_fd_, F_SETFL, O_NONBLOCK);
    fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

Process::~Process() {
    if (!done_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        wait(std::chrono::seconds(5));
    }
    if (out_fd_ >= 0) close(out_fd_);
    if (err_fd_ >= 0) close(err_fd_);
}

void Process::signal(int sig) {
    // After the child is reaped its number may belong to another process, hence the check of
    // done_.
    if (pid_ > 0 && !done_) kill(pid_, sig);
}

void Process::drain(int timeout_ms) {
    pollfd p[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (poll(p, 2, timeout_ms) <= 0) return;
    char buf[65536];
    for (int i = 0; i < 2; ++i) {
        if (p[i].fd < 0) continue;
        for (;;) {
            ssize_t n = read(p[i].fd, buf, sizeof buf);
            if (n <= 0) break;
            (i == 0 ? result_.out : result_.err).append(buf, static_cast<size_t>(n));
        }
    }
}

const std::string& Process::out_so_far() {
    if (!done_) drain(0);
    return result_.out;
}

const std::string& Process::err_so_far() {
    if (!done_) drain(0);
    return result_.err;
}

ProcessResult Process::wait(std::chrono::milliseconds timeout) {
    if (done_ || pid_ <= 0) return result_;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        drain(20);
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        // Past the deadline the child is killed and reaped with a blocking waitpid, so no zombie
        // is left.
        if (std::chrono::steady_clock::now() > deadline) {
            result_.timed_out = true;
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
    }
    // Collect whatever is still in the pipes.
    for (int i = 0; i < 5; ++i)
        drain(10);
    done_ = true;
    if (WIFEXITED(status)) {
        result_.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result_.status = -1;
        result_.term_signal = WTERMSIG(status);
    }
    return result_;
}

ProcessResult run(const std::vector<std::string>& argv, const EnvChanges& env,
                  std::chrono::milliseconds timeout) {
    Process p(argv, env);
    return p.wait(timeout);
}

bool wait_until_ended(pid_t pid, std::chrono::milliseconds timeout) {
    const std::string proc = "/proc/" + std::to_string(pid) + "/stat";
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::string stat = read_file(proc);
        const size_t paren = stat.rfind(')');
        // The name in parentheses may itself contain ")", so the last one is searched for. The
        // state follows it, and a zombie (Z) counts as ended.
        if (paren == std::string::npos || stat.compare(paren, 3, ") Z") == 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string sluicemon_path() {
    return SLUICEMON_BIN;
}

} // namespace testsupport
