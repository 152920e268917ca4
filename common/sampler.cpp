// Sampler thread: log rows on a steady schedule, the screenshot after the settle delay,
// and the stop signals turned into pipe input that poll can wait for.
#include "common/sampler.h"

#include <cerrno>
#include <csignal>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <X11/Xlibint.h> // XESetCloseDisplay
#undef min               // Xlibint.h's own macros would shadow std::min and std::max
#undef max

#include "common/capture.h"
#include "common/child_group.h"
#include "common/event_log.h"
#include "common/painted_picture.h"
#include "common/schedule.h"
#include "common/socket_count.h"

std::atomic<int> stop_requested{0};
int wake_pipe[2] = {-1, -1};
void (*before_sampler_exit)() = nullptr;

namespace {

// What the thread needs from the options, copied once: the thread may still run while
// exit handlers and static destructors tear the application's objects down.
struct SamplerPlan {
    std::string screenshot_path;
    bool logging = false;
    double interval_seconds = 5.0;
    bool quiet = false;
};

const SamplerPlan* plan = nullptr;

// The main thread closes the display when the window is closed and then ends the process; a
// screenshot due in that moment would lock a freed connection. XCloseDisplay calls the hook
// below (without the display lock) before it frees anything, and the thread uses the display
// only while it holds `display_mutex` and has seen no close.
std::mutex display_mutex;
bool display_closed = false;

int note_display_closed(Display*, XExtCodes*) {
    std::lock_guard<std::mutex> lock(display_mutex);
    display_closed = true;
    return 0;
}

void watch_display_close(Display* display) {
    XExtCodes* codes = XAddExtension(display);
    if (codes) XESetCloseDisplay(display, codes->extension, note_display_closed);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    return static_cast<double>(ms.count()) / 1000.0;
}

void write_sample_row() {
    std::lock_guard<std::mutex> lock(log_mutex);
    write_row(count_sockets(), "sample");
}

double monotonic_seconds(const timespec& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// An interval of "inf" or 1e300 is a valid number > 0 but has no time_t; a billion seconds is
// as good as forever and keeps the conversion defined.
constexpr double kLongestWait = 1e9;

// Sleeps `wait` seconds on CLOCK_MONOTONIC, or until the wake pipe has input.
void wait_or_wake(double wait) {
    if (!(wait < kLongestWait)) wait = kLongestWait;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const double whole = static_cast<double>(static_cast<long long>(wait));
    deadline.tv_sec += static_cast<time_t>(whole);
    deadline.tv_nsec += static_cast<long>((wait - whole) * 1e9);
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double remaining = monotonic_seconds(deadline) - monotonic_seconds(now);
        if (remaining <= 0) return;
        pollfd p{wake_pipe[0], POLLIN, 0};
        int r = poll(&p, 1, poll_timeout_ms(remaining));
        if (r < 0 && errno == EINTR) continue;
        return;
    }
}

[[noreturn]] void finish(int status) {
    // The main thread may be waiting for tc right now; it must not outlive the run.
    kill_running_child_group();
    close_with_shutdown();
    if (before_sampler_exit) before_sampler_exit();
    _exit(status);
}

} // namespace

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

void sampler_main(Display* display, Window window) {
    const SamplerPlan& p = *plan;
    const auto start = std::chrono::steady_clock::now();
    bool screenshot = !p.screenshot_path.empty();
    double next_sample = 0;
    if (p.logging) {
        write_sample_row();
        next_sample = p.interval_seconds;
    }
    for (;;) {
        if (stop_requested) finish(0);
        const double elapsed = seconds_since(start);

        if (screenshot && elapsed >= kScreenshotDelay) {
            std::string error;
            bool gone = false;
            bool ok = false;
            {
                std::lock_guard<std::mutex> lock(display_mutex);
                gone = display_closed;
                if (!gone) {
                    // The picture lock first: the main thread holds it while it paints and
                    // takes the display lock inside each Xlib call.
                    std::lock_guard<std::mutex> picture_lock(picture_mutex());
                    XLockDisplay(display);
                    ok = capture_window_png(display, window, 0, 0, p.screenshot_path, error);
                    XUnlockDisplay(display);
                }
            }
            if (!gone) {
                if (ok) {
                    if (!p.quiet)
                        fprintf(stderr, "screenshot written to %s\n", p.screenshot_path.c_str());
                    finish(0);
                }
                fprintf(stderr, "error: %s\n", error.c_str());
                finish(1);
            }
            // The window was closed and the main thread is ending the process: no picture and
            // no exit of ours; rows go on until the end.
            screenshot = false;
        }

        if (p.logging && elapsed >= next_sample) {
            write_sample_row();
            next_sample = advance_next_sample(next_sample, elapsed, p.interval_seconds);
        }

        double target = next_sample;
        if (screenshot)
            target = p.logging ? std::min(kScreenshotDelay, next_sample) : kScreenshotDelay;
        else if (!p.logging)
            target = elapsed + kLongestWait; // nothing left but a stop signal
        const double wait = target - elapsed;
        if (wait > 0) wait_or_wake(wait);
    }
}

void start_sampler(Display* display, Window window, const CommonOptions& options,
                   const char* app_name, const std::vector<std::string>& log_columns) {
    if (options.screenshot_path.empty() && options.logging_path.empty()) return;

    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_pipe[0] = -1;
        wake_pipe[1] = -1;
    }

    watch_display_close(display);

    if (!options.logging_path.empty()) {
        std::string error;
        if (!open_log(options.logging_path, app_name, log_columns, error)) {
            fprintf(stderr, "error: %s\n", error.c_str());
            exit(2);
        }
        atexit([] { close_with_shutdown(); });
    }

    // Never freed: the thread may outlive the application's own objects during exit.
    SamplerPlan* copy = new SamplerPlan;
    copy->screenshot_path = options.screenshot_path;
    copy->logging = !options.logging_path.empty();
    copy->interval_seconds = options.interval_seconds;
    copy->quiet = options.verbosity < 0;
    plan = copy;

    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr); // the terminal went away: a stop like any other

    std::thread(sampler_main, display, window).detach();
}
