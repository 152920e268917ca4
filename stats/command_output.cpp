// Helper programs with a deadline: vfork and exec in a process group of their own, poll on the
// pipe, kill the group and reap.
#include "stats/command_output.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/child_group.h"

extern char** environ;

namespace {

long long monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Everything the child needs, prepared by the parent: between vfork and exec the child shares
// the parent's memory and may only make async-signal-safe calls.
struct Launch {
    const char* path;
    char* const* argv;
    int out_fd;
    pid_t parent;
    sigset_t parent_mask;  // restored just before exec
    volatile int exec_err; // written by the child when exec fails
};

[[noreturn]] __attribute__((noinline)) void run_child(Launch* launch) {
    // The parent's handlers must never run here, on memory that is still the parent's, and the
    // program ignores SIGPIPE, which the helper should not inherit.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig == SIGKILL || sig == SIGSTOP) continue;
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) != 0) continue;
        const bool ignored = now.sa_handler == SIG_IGN && !(now.sa_flags & SA_SIGINFO);
        const bool defaulted = now.sa_handler == SIG_DFL && !(now.sa_flags & SA_SIGINFO);
        if (!defaulted && (!ignored || sig == SIGPIPE)) sigaction(sig, &dfl, nullptr);
    }
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent thread may have ended before the death signal was armed.
    if (getppid() != launch->parent) _exit(127);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (dup2(launch->out_fd, STDOUT_FILENO) < 0 || null_fd < 0 ||
        dup2(null_fd, STDERR_FILENO) < 0) {
        launch->exec_err = errno ? errno : EBADF;
        _exit(127);
    }
    sigprocmask(SIG_SETMASK, &launch->parent_mask, nullptr);
    execve(launch->path, launch->argv, environ);
    launch->exec_err = errno ? errno : ENOEXEC;
    _exit(127);
}

// Starts the child; the parent resumes once it has called exec or ended. Signals stay blocked
// across the vfork, so that none is handled on the shared memory before the child has reset
// its handlers.
pid_t launch_child(Launch* launch) {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &launch->parent_mask);
    const pid_t pid = vfork();
    if (pid == 0) run_child(launch);
    pthread_sigmask(SIG_SETMASK, &launch->parent_mask, nullptr);
    return pid;
}

// Reads until the end of the output, the deadline or more than `max_bytes`; true at the end.
bool collect(int fd, long long deadline, std::size_t max_bytes, std::string& out) {
    char buf[65536];
    for (;;) {
        const long long remaining = deadline - monotonic_ms();
        if (remaining <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min(remaining, 60000LL)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue; // a timeout: the deadline check above decides
        const std::size_t room = max_bytes + 1 - out.size();
        const ssize_t got = read(fd, buf, std::min(sizeof buf, room));
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        out.append(buf, static_cast<std::size_t>(got));
        if (out.size() > max_bytes) return false;
    }
}

} // namespace

bool read_program_output(const char* path, const char* const* argv, int timeout_ms,
                         std::size_t max_bytes, std::string& out, int* exit_status) {
    out.clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    const long long deadline = monotonic_ms() + timeout_ms;
    Launch launch{path, const_cast<char* const*>(argv), fds[1], getpid(), {}, 0};
    const pid_t pid = launch_child(&launch);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }
    set_running_child_group(pid);

    // A failed exec is known at once: the child wrote its errno before the parent resumed.
    const bool started = launch.exec_err == 0;
    const bool complete = started && collect(fds[0], deadline, max_bytes, out);
    close(fds[0]);
    // The unreaped leader keeps the group's number ours: whatever of the program is still
    // running (a hung tc, a background child holding the pipe) goes now.
    kill(-pid, SIGKILL);
    // Forgotten before the leader is reaped, after which its number may be anyone's.
    set_running_child_group(0);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!complete) out.clear();
    if (complete && exit_status)
        *exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return complete;
}

bool read_command_output(const char* command, int timeout_ms, std::size_t max_bytes,
                         std::string& out, int* exit_status) {
    const char* const argv[] = {"sh", "-c", command, nullptr};
    return read_program_output("/bin/sh", argv, timeout_ms, max_bytes, out, exit_status);
}
