// The stop signals turned into a flag and pipe input, and the wait that watches them.
#include "common/stop_signal.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "common/schedule.h"

std::atomic<int> stop_requested{0};
int wake_pipe[2] = {-1, -1};

void on_stop_signal(int) {
    // A full pipe (nothing reads it) fails the write with EAGAIN; the code this handler
    // interrupted may be about to read errno.
    const int saved_errno = errno;
    stop_requested = 1;
    if (wake_pipe[1] >= 0) {
        const char byte = 1;
        ssize_t ignored = write(wake_pipe[1], &byte, 1);
        (void)ignored;
    }
    errno = saved_errno;
}

void install_stop_signals() {
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_pipe[0] = -1;
        wake_pipe[1] = -1;
    }
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // SIGHUP: the terminal went away, a stop like any other.
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
}

double monotonic_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void wait_for_stop_until(double deadline) {
    while (stop_requested == 0) {
        const double remaining = deadline - monotonic_seconds();
        if (remaining <= 0) return;
        pollfd p{wake_pipe[0], POLLIN, 0};
        if (poll(&p, 1, poll_timeout_ms(remaining)) < 0 && errno != EINTR) return;
    }
}
