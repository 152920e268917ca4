// The live watch without a window: one thread, one poll on a signal pipe, a sample every second.
#include "app/headless.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "app/actions.h"
#include "common/event_log.h"
#include "common/schedule.h"
#include "common/socket_count.h"
#include "stats/monitor_view.h"
#include "stats/report.h"
#include "stats/sampling.h"

namespace {

constexpr double kSampleSeconds = 1.0;

std::atomic<int> stop_signalled{0};
int signal_pipe[2] = {-1, -1};

void on_signal(int) {
    const int saved_errno = errno;
    stop_signalled = 1;
    if (signal_pipe[1] >= 0) {
        const char byte = 1;
        ssize_t ignored = write(signal_pipe[1], &byte, 1);
        (void)ignored;
    }
    errno = saved_errno;
}

void install_stop_signals() {
    if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        signal_pipe[0] = -1;
        signal_pipe[1] = -1;
    }
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // A report line blocked on a slow reader goes on after the signal instead of breaking off.
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
}

double now_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void write_sample_row() {
    std::lock_guard<std::mutex> lock(log_mutex);
    write_row(count_sockets(), "sample");
}

bool ending() {
    return stop_signalled != 0 || standard_output_lost();
}

// Waits until `deadline` on the monotonic clock, or until a stop signal arrives.
void wait_until(double deadline) {
    while (!ending()) {
        const double remaining = deadline - now_seconds();
        if (remaining <= 0) return;
        pollfd p{signal_pipe[0], POLLIN, 0};
        if (poll(&p, 1, poll_timeout_ms(remaining)) < 0 && errno != EINTR) return;
    }
}

} // namespace

bool wants_no_window(const CommonOptions& options) {
    return std::find(options.app_args.begin(), options.app_args.end(), kNoWindowOption) !=
           options.app_args.end();
}

int run_without_window(const CommonOptions& options, const char* app_name,
                       const std::vector<std::string>& log_columns) {
    if (!options.screenshot_path.empty())
        return usage_error("--no-window cannot be used with --screenshot (there is no window "
                           "to capture)");
    const bool logging = !options.logging_path.empty();
    if (logging) {
        std::string error;
        if (!open_log(options.logging_path, app_name, log_columns, error)) {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return 2;
        }
    }
    install_stop_signals();

    start_live_watch();
    if (!monitor_state().watching) {
        std::fprintf(stderr, "%s\n", monitor_view().status_text.c_str());
        close_with_shutdown();
        return 1;
    }

    const double start = now_seconds();
    double next_sample = start + kSampleSeconds;
    double next_row = start;
    while (!ending()) {
        if (logging && now_seconds() >= next_row) {
            write_sample_row();
            next_row = advance_next_sample(next_row, now_seconds(), options.interval_seconds);
        }
        if (now_seconds() >= next_sample) {
            take_sample();
            next_sample = advance_next_sample(next_sample, now_seconds(), kSampleSeconds);
        }
        wait_until(logging ? std::min(next_sample, next_row) : next_sample);
    }

    // The stop line tells how the run went; with nobody left reading standard output it goes
    // where the messages go.
    const std::string message = stop_message();
    if (standard_output_lost())
        monitor_state().watching = false;
    else
        stop_watch();
    const bool written = finish_standard_output();
    if (!written || standard_output_lost()) std::fprintf(stderr, "%s\n", message.c_str());
    close_with_shutdown();
    return written ? 0 : 1;
}
