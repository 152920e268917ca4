// The live watch without a window: the per-sample report on standard output, the CSV log, and
// no X connection at all.
#pragma once

#include <string>
#include <vector>

#include "common/options.h"

// The option that asks for it, and the application help text that names it.
constexpr const char* kNoWindowOption = "--no-window";
constexpr const char* kAppHelp =
    "app options:\n"
    "  --no-window            no window and no X server: the report on standard output\n"
    "                         (and the CSV log, when asked for)\n"
    "  --scale FACTOR         size of text and widgets, 0.5..4 (default: from the screen)\n"
    "  --top N                start with Top: at N rows (1..128, default 20)\n"
    "  --all                  start with Show all ticked";

// True when the command line asked for no window (an argument the parser handed on).
bool wants_no_window(const CommonOptions& options);

// How a watch without a window ended.
enum class HeadlessEnd {
    stopped,             // a stop signal, or standard output lost its reader
    report_lost,         // stopped, but the report could not be written (said on stderr)
    counters_missing,    // the counters were not available at the start (said on stderr)
    screenshot_asked,    // --screenshot with it: a usage error, nothing started
    log_cannot_be_opened // said on standard error, nothing started
};

// Runs the watch on the host's counters until SIGINT, SIGTERM or SIGHUP arrives, or standard
// output has lost its reader. A sample is taken once a second and printed; a log row is
// written at once and then every `interval_seconds` when `logging_path` is set. The run ends
// with the stop line (on standard error when standard output is gone) and the log's
// "shutdown" row; what is still queued for standard output gets up to kFinishOutputMs. Returns
// how it ended; the caller decides the exit status.
HeadlessEnd run_without_window(const CommonOptions& options, const char* app_name,
                               const std::vector<std::string>& log_columns);
