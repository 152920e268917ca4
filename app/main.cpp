// sluicemon entry point: start-up, the window, and the wait-then-sample main loop.
#include <algorithm>
#include <csignal>
#include <optional>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "app/actions.h"
#include "app/dispatch.h"
#include "app/headless.h"
#include "app/log_and_screenshot.h"
#include "app/start_options.h"
#include "app/window.h"
#include "app/window_hints.h"
#include "common/options.h"
#include "common/schedule.h"
#include "common/text_scale.h"
#include "common/theme.h"
#include "draw/color_cache.h"
#include "stats/monitor_view.h"
#include "stats/report.h"
#include "stats/watch.h"

namespace {

const char* const kAppName = "sluicemon";
const std::vector<std::string> kLogColumns = {"tcp_sockets", "udp_sockets"};

// KeyPress | ButtonPress | ButtonRelease | PointerMotion | LeaveWindow | Exposure |
// StructureNotify | FocusChange (the focus marks follow the window's keyboard focus)
constexpr long kEventMask = KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            LeaveWindowMask | ExposureMask | StructureNotifyMask | FocusChangeMask;
static_assert(kEventMask == 0x22806D);

// The options live for the whole process: the log-and-screenshot thread reads them.
CommonOptions options;

// How the log-and-screenshot thread's end ends the process: 1 when the screenshot failed or
// the report could not be written, else 0. What is still queued for standard output gets its
// chance first. _exit, because the main thread is still inside the window's loop.
[[noreturn]] void end_run(ThreadEnd end) {
    const bool written = finish_standard_output();
    _exit(end == ThreadEnd::screenshot_failed || !written ? 1 : 0);
}

// Opens /dev/null onto each of standard input, output and error that is closed. Otherwise the
// next descriptor opened, the X connection, would take its number, and the report written to
// standard output would land in the protocol stream.
void fill_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        const int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

// The watch without a window: 0 after a stop, 1 without counters or when the report could not
// be written, 2 for a usage error or a log that cannot be opened.
int exit_status_of(HeadlessEnd end) {
    switch (end) {
    case HeadlessEnd::stopped:
        return 0;
    case HeadlessEnd::report_lost:
    case HeadlessEnd::counters_missing:
        return 1;
    case HeadlessEnd::screenshot_asked:
    case HeadlessEnd::log_cannot_be_opened:
        return 2;
    }
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    fill_closed_standard_descriptors();
    // A reader of the report that goes away (a pipe into head) ends the run through the main
    // loop, with the log's shutdown row, rather than killing the process.
    signal(SIGPIPE, SIG_IGN);
    XInitThreads();

    int parsed = parse_common_options(argc, argv, kAppName, "1.0.0", kAppHelp, kStartOptionNames,
                                      kLogColumns, options);
    if (parsed == 1) return 0;
    if (parsed == 2) return 2;
    std::optional<double> scale;
    std::string scale_error;
    if (!scale_from_args(options.app_args, scale, scale_error)) return usage_error(scale_error);
    // Where the table starts, for the window and the watch without one alike.
    StartOptions table_start;
    std::string error;
    if (!parse_start_options(options.app_args, table_start, error)) return usage_error(error);
    monitor_view().top_text = std::to_string(table_start.top);
    monitor_view().show_all = table_start.show_all;
    if (wants_no_window(options))
        return exit_status_of(run_without_window(options, kAppName, kLogColumns));

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        fputs("sluicemon: cannot open display (--no-window watches without one)\n", stderr);
        return 1;
    }
    AppHandles& h = app_handles();
    h.display = display;
    h.screen = DefaultScreen(display);
    h.gc = DefaultGC(display, h.screen);

    unsigned long background = background_pixel(display, h.screen, options.theme);
    choose_text_size(scale);
    int x = 20, y = 20;
    // The default size fits on the screen beside its 20-pixel margin, down to the least size.
    WindowSize start = window_default_size();
    const WindowSize least = window_least_size();
    start.width =
        std::max(least.width, std::min(start.width, DisplayWidth(display, h.screen) - 2 * x));
    start.height =
        std::max(least.height, std::min(start.height, DisplayHeight(display, h.screen) - 2 * y));
    unsigned width = static_cast<unsigned>(options.width ? options.width : start.width);
    unsigned height = static_cast<unsigned>(options.height ? options.height : start.height);
    if (options.fullscreen) {
        x = 0;
        y = 0;
        width = static_cast<unsigned>(DisplayWidth(display, h.screen) - 2);
        height = static_cast<unsigned>(DisplayHeight(display, h.screen) - 2);
    }
    h.window = XCreateSimpleWindow(display, RootWindow(display, h.screen), x, y, width, height, 1,
                                   BlackPixel(display, h.screen), background);

    if (!start_log_and_screenshot(display, h.window, options, kAppName, kLogColumns, &end_run))
        return 2; // the log cannot be opened

    set_window_identity(display, h.window,
                        {x, y, static_cast<int>(width), static_cast<int>(height),
                         !options.fullscreen && (options.width != 0 || options.height != 0),
                         options.fullscreen});
    XSelectInput(display, h.window, kEventMask);
    h.delete_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, h.window, &h.delete_atom, 1);
    XMapWindow(display, h.window);

    build_window_contents();
    start_live_watch();

    const int fd = ConnectionNumber(display);
    // Runs until the close request, or until standard output has lost its reader (a pipe into
    // head that has ended): both end the run the same way.
    // Samples come on a steady clock, one a second whatever the events: events are handled as
    // they arrive, and the wait for them ends when the next sample is due.
    SampleSchedule schedule;
    bool closing = false;
    while (!closing) {
        const MonitorState& state = monitor_state();
        // A run primed and not yet sampled (a new watch) counts its seconds from that reading.
        if (state.watching && state.sample_count == 0) schedule.follow_run(state.snapshot_time);
        if (state.watching && schedule.due(sample_clock_seconds())) {
            take_sample();
            schedule.served(sample_clock_seconds());
            closing = standard_output_lost();
            continue;
        }
        if (XPending(display)) {
            closing = dispatch_pending(display) || standard_output_lost();
            continue;
        }
        // poll, not select: a process started with many descriptors open gets a connection
        // number beyond what an fd_set holds.
        pollfd connection{fd, POLLIN, 0};
        poll(&connection, 1, state.watching ? schedule.wait_ms(sample_clock_seconds()) : 1000);
        closing = standard_output_lost();
    }
    // A watch still on ends as Stop ends it, with its stop line.
    end_run_on_close();
    // The fonts go with the connection; the registry only forgets its styles afterwards.
    XCloseDisplay(display);
    release_window_contents();
    return finish_standard_output() ? 0 : 1;
}
