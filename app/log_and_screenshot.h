// The log-and-screenshot thread beside the window: CSV sample rows at the logging interval,
// the delayed self-screenshot, and the end of the run on SIGINT, SIGTERM and SIGHUP.
#pragma once

#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "common/options.h"

// Why the thread ended the run.
enum class ThreadEnd {
    stopped,            // a stop signal arrived
    screenshot_written, // the screenshot is on disk
    screenshot_failed,  // the screenshot could not be taken or written (said on standard error)
};

// Called on the thread once it ends the run, after the log's "shutdown" row and with no tc
// child left running; it decides what the process does (the thread ends when it returns).
using ThreadEndHandler = void (*)(ThreadEnd end);

// Called once on the main thread after the window is created. Does nothing unless `options`
// asks for a screenshot or a log. Returns false, with the reason on standard error and nothing
// started, when the log cannot be opened. The thread keeps its own copy of what it needs from
// `options`. Once XCloseDisplay has begun on `display` the thread no longer touches it: a
// screenshot not yet begun is dropped, and the process ends the main thread's way.
bool start_log_and_screenshot(Display* display, Window window, const CommonOptions& options,
                              const char* app_name, const std::vector<std::string>& log_columns,
                              ThreadEndHandler on_end);

// The thread body: runs until a stop signal or the screenshot, then hands the end to the
// handler. Runs only after start_log_and_screenshot has set it up.
void log_and_screenshot_main(Display* display, Window window);

// Seconds before the screenshot is taken, counted from the thread's start.
constexpr double kScreenshotDelay = 2.0;
