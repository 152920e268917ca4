// The live watch without a window: one thread waiting on the stop signals, a sample every second.
#include "app/headless.h"

#include <algorithm>
#include <cstdio>

#include "app/actions.h"
#include "common/event_log.h"
#include "common/schedule.h"
#include "common/sample_row.h"
#include "common/stop_signal.h"
#include "stats/monitor_view.h"
#include "stats/report.h"
#include "stats/watch.h"

namespace {

// Runs the watch in a single loop that sleeps until the next sample or log row is due. A stop
// signal sets a flag and writes to a pipe, which wakes the sleeping poll; lost standard output
// ends the loop too. The log is opened and the signals are installed before the watch starts, and
// the log is closed on each way out after that.
constexpr double kSampleSeconds = 1.0;

bool ending() {
    return stop_requested != 0 || standard_output_lost();
}

} // namespace

bool wants_no_window(const CommonOptions& options) {
    return std::find(options.app_args.begin(), options.app_args.end(), kNoWindowOption) !=
           options.app_args.end();
}

HeadlessEnd run_without_window(const CommonOptions& options, const char* app_name,
                               const std::vector<std::string>& log_columns) {
    if (!options.screenshot_path.empty()) {
        usage_error("--no-window cannot be used with --screenshot (there is no window to "
                    "capture)");
        return HeadlessEnd::screenshot_asked;
    }
    const bool logging = !options.logging_path.empty();
    if (logging) {
        std::string error;
        if (!open_log(options.logging_path, app_name, log_columns, error)) {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return HeadlessEnd::log_cannot_be_opened;
        }
    }
    install_stop_signals();

    start_live_watch();
    if (!monitor_state().watching) {
        std::fprintf(stderr, "%s\n", monitor_view().status_text.c_str());
        close_with_shutdown();
        return HeadlessEnd::counters_missing;
    }

    const double start = monotonic_seconds();
    Periodic sample{start + kSampleSeconds, kSampleSeconds};
    Periodic row{start, options.interval_seconds};
    while (!ending()) {
        if (logging && row.due(monotonic_seconds())) {
            write_sample_row();
            row.served(monotonic_seconds());
        }
        if (sample.due(monotonic_seconds())) {
            take_sample();
            sample.served(monotonic_seconds());
        }
        wait_for_stop_until(logging ? std::min(sample.next, row.next) : sample.next);
    }

    // The stop line tells how the run went; with nobody left reading standard output it goes
    // where the messages go.
    const std::string message = stop_message();
    if (standard_output_lost())
        monitor_state().watching = false;
    else
        stop_watch();
    const bool written = finish_standard_output();
    // The stop line is said where the messages go when the report's reader cannot take it.
    if (!written || standard_output_lost() || standard_output_pending())
        std::fprintf(stderr, "%s\n", message.c_str());
    close_with_shutdown();
    return written ? HeadlessEnd::stopped : HeadlessEnd::report_lost;
}
