// The background sampler thread: CSV sample rows at the logging interval, the delayed
// self-screenshot, and a clean end of the process on SIGINT and SIGTERM.
#pragma once

#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "common/options.h"

// Called once on the main thread after the window is created. Does nothing unless
// `options` asks for a screenshot or a log; ends the process with status 2 when the log
// cannot be opened. `options` must outlive the process (the thread reads it).
void start_sampler(Display* display, Window window, const CommonOptions& options,
                   const char* app_name, const std::vector<std::string>& log_columns);
