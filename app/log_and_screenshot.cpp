// The log-and-screenshot thread: log rows on a steady schedule and the screenshot after the
// settle delay, until a stop signal.
#include "app/log_and_screenshot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <X11/Xlibint.h> // XESetCloseDisplay
#undef min               // Xlibint.h's own macros would shadow std::min and std::max
#undef max

#include "draw/capture.h"
#include "common/child_group.h"
#include "common/event_log.h"
#include "common/schedule.h"
#include "common/sample_row.h"
#include "common/stop_signal.h"
#include "draw/picture.h"

namespace {

// What the thread needs from the options, copied once: the thread may still run while
// exit handlers and static destructors tear the application's objects down.
struct ThreadPlan {
    std::string screenshot_path;
    bool logging = false;
    double interval_seconds = 5.0;
    bool quiet = false;
    ThreadEndHandler on_end = nullptr;
};

const ThreadPlan* plan = nullptr;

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

// An interval of "inf" or 1e300 is a valid number > 0; a billion seconds is as good as forever.
constexpr double kLongestWait = 1e9;

void finish(ThreadEnd end) {
    // The main thread may be waiting for tc right now; it must not outlive the run.
    kill_running_child_group();
    close_with_shutdown();
    plan->on_end(end);
}

} // namespace

void log_and_screenshot_main(Display* display, Window window) {
    const ThreadPlan& p = *plan;
    const double start = monotonic_seconds();
    bool screenshot = !p.screenshot_path.empty();
    Periodic row{0.0, p.interval_seconds};
    if (p.logging) {
        write_sample_row();
        row.next = p.interval_seconds;
    }
    for (;;) {
        if (stop_requested) return finish(ThreadEnd::stopped);
        const double elapsed = monotonic_seconds() - start;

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
                    return finish(ThreadEnd::screenshot_written);
                }
                fprintf(stderr, "error: %s\n", error.c_str());
                return finish(ThreadEnd::screenshot_failed);
            }
            // The window was closed and the main thread is ending the process: no picture and
            // no exit of ours; rows go on until the end.
            screenshot = false;
        }

        if (p.logging && row.due(elapsed)) {
            write_sample_row();
            row.served(elapsed);
        }

        double target = row.next;
        if (screenshot)
            target = p.logging ? std::min(kScreenshotDelay, row.next) : kScreenshotDelay;
        else if (!p.logging)
            target = elapsed + kLongestWait; // nothing left but a stop signal
        wait_for_stop_until(start + target);
    }
}

bool start_log_and_screenshot(Display* display, Window window, const CommonOptions& options,
                              const char* app_name, const std::vector<std::string>& log_columns,
                              ThreadEndHandler on_end) {
    if (options.screenshot_path.empty() && options.logging_path.empty()) return true;

    if (!options.logging_path.empty()) {
        std::string error;
        if (!open_log(options.logging_path, app_name, log_columns, error)) {
            fprintf(stderr, "error: %s\n", error.c_str());
            return false;
        }
        atexit([] { close_with_shutdown(); });
    }

    watch_display_close(display);

    // Never freed: the thread may outlive the application's own objects during exit.
    ThreadPlan* copy = new ThreadPlan;
    copy->screenshot_path = options.screenshot_path;
    copy->logging = !options.logging_path.empty();
    copy->interval_seconds = options.interval_seconds;
    copy->quiet = options.verbosity < 0;
    copy->on_end = on_end;
    plan = copy;

    install_stop_signals();
    std::thread(log_and_screenshot_main, display, window).detach();
    return true;
}
