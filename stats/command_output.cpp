// Helper programs with a deadline: vfork and exec in a process group of their own, poll on the
// pipe, kill the group and reap.
#include "stats/command_output.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <dirent.h>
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

// Waits until `pid` has ended by itself or `deadline` has passed; true with its wait status when
// it ended. The child stays unreaped (WNOWAIT), so that its number, and its group's, stay ours.
// It usually ends within a moment of closing its output; the waits grow from 1 to 8 ms.
bool wait_own_end(pid_t pid, long long deadline, int& status) {
    for (int pause_ms = 0;; pause_ms = std::min(pause_ms == 0 ? 1 : pause_ms * 2, 8)) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid) {
            status = info.si_code == CLD_EXITED ? info.si_status << 8 : info.si_status & 0x7f;
            return true;
        }
        if (errno == EINTR) continue;
        if (monotonic_ms() >= deadline) return false;
        if (pause_ms) poll(nullptr, 0, pause_ms);
    }
}

// The children of every thread of this process, as the kernel lists them.
std::vector<pid_t> current_children() {
    std::vector<pid_t> children;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return children;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%.20s/children", task->d_name);
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        std::string text;
        char buf[4096];
        for (ssize_t got; (got = read(fd, buf, sizeof buf)) > 0;)
            text.append(buf, static_cast<std::size_t>(got));
        close(fd);
        const char* p = text.c_str();
        for (char* end = nullptr;; p = end) {
            const long pid = std::strtol(p, &end, 10);
            if (end == p) break;
            if (pid > 0) children.push_back(static_cast<pid_t>(pid));
        }
    }
    closedir(tasks);
    return children;
}

// Once per process: descendants whose parent ends are handed to this process instead of init,
// so that a helper that left its process group (setsid) can still be found and ended.
void become_subreaper() {
    static const bool done = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    (void)done;
}

// Ends what is left of a helper after its leader was reaped: its group, and every child of this
// process that was not one before the helper started (descendants that left the group, handed
// over when their parents ended). Each one killed is reaped, which hands its own children over
// in turn; the rounds end when the group is empty and no new child is left.
void end_leftovers(pid_t group, const std::vector<pid_t>& before) {
    const long long give_up = monotonic_ms() + 1000;
    for (int pause_ms = 0;; pause_ms = std::min(pause_ms == 0 ? 1 : pause_ms * 2, 8)) {
        bool found = kill(-group, SIGKILL) == 0;
        for (pid_t child : current_children()) {
            if (std::find(before.begin(), before.end(), child) != before.end()) continue;
            found = true;
            kill(child, SIGKILL);
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        if (!found || monotonic_ms() >= give_up) return;
        if (pause_ms) poll(nullptr, 0, pause_ms);
    }
}

} // namespace

bool read_program_output(const char* path, const char* const* argv, int timeout_ms,
                         std::size_t max_bytes, std::string& out, int* exit_status) {
    out.clear();
    become_subreaper();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    const std::vector<pid_t> children_before = current_children();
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
    bool complete = started && collect(fds[0], deadline, max_bytes, out);
    close(fds[0]);
    // The output is whole only when the program then ends by itself: one killed mid-output (the
    // out-of-memory killer) or one that stays after closing it has not said all it had to say.
    int status = 0;
    if (complete) complete = wait_own_end(pid, deadline, status);
    // The unreaped leader keeps the group's number ours: whatever of the program is still
    // running (a hung tc, a background child holding the pipe) goes now.
    kill(-pid, SIGKILL);
    // Forgotten before the leader is reaped, after which its number may be anyone's.
    set_running_child_group(0);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    end_leftovers(pid, children_before);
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
