// The background sampler thread: CSV sample rows at the logging interval, the delayed
// self-screenshot, and a clean end of the process on SIGINT, SIGTERM and SIGHUP.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "common/options.h"

// Called once on the main thread after the window is created. Does nothing unless
// `options` asks for a screenshot or a log; ends the process with status 2 when the log
// cannot be opened. The thread keeps its own copy of what it needs from `options`. Once
// XCloseDisplay has begun on `display` the thread no longer touches it: a screenshot not yet
// begun is dropped, and the process ends the main thread's way.
void start_sampler(Display* display, Window window, const CommonOptions& options,
                   const char* app_name, const std::vector<std::string>& log_columns);

// The thread body: never returns, ends the process with _exit after the screenshot
// (0, or 1 when it failed) or after a stop signal (0), writing the "shutdown" row first.
// Runs only after start_sampler has set it up.
[[noreturn]] void sampler_main(Display* display, Window window);

// SIGTERM, SIGINT and SIGHUP handler: sets `stop_requested` and writes one byte to
// `wake_pipe`.
// The interrupted code's errno is left as it was.
void on_stop_signal(int signal_number);

// Set to 1 by on_stop_signal, on whichever thread the signal lands; read by the sampler
// thread. Lock-free, so the handler may write it.
extern std::atomic<int> stop_requested;
static_assert(std::atomic<int>::is_always_lock_free);

// Read end [0] watched by the thread, write end [1] written by the handler; -1 when absent.
extern int wake_pipe[2];

// Run by the thread just before it ends the process (set by the application before
// start_sampler): what is still queued for standard output gets its chance to be written.
extern void (*before_sampler_exit)();

// Seconds before the screenshot is taken, counted from the thread's start.
constexpr double kScreenshotDelay = 2.0;
