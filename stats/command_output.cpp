// Helper commands with a deadline: fork, a process group, poll on the pipe, kill and reap.
#include "stats/command_output.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/child_group.h"

namespace {

long long monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// In the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void exec_command(const char* command, int out_fd) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program ignores SIGPIPE; the command should not inherit that.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, nullptr);
    if (dup2(out_fd, STDOUT_FILENO) < 0) _exit(127);
    execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
    _exit(127);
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

bool read_command_output(const char* command, int timeout_ms, std::size_t max_bytes,
                         std::string& out, int* exit_status) {
    out.clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    const long long deadline = monotonic_ms() + timeout_ms;
    const pid_t pid = fork();
    if (pid == 0) exec_command(command, fds[1]);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }
    // Also from here, so that the group exists whichever of the two runs first.
    setpgid(pid, pid);
    set_running_child_group(pid);

    const bool complete = collect(fds[0], deadline, max_bytes, out);
    close(fds[0]);
    // The unreaped leader keeps the group's number ours: whatever of the command is still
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
