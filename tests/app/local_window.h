// The program's window built inside a test's or a benchmark's own process: a mapped 960 x 680
// top-level window and its contents, made afresh as often as needed.
#pragma once

#include <X11/Xlib.h>

struct Theme;

namespace testsupport {

// Creates and maps a 960 x 680 window at (20, 20) on `display`, selecting Expose and structure
// events as the program does, and waits for its first Expose.
Window open_local_window(Display* display);

// Fills the application's handles for `window`, selects `theme` (none: flat) with its rounded
// look, starts from fresh sampling, view and render states (retained mode) and builds the
// window's contents.
void build_local_contents(Display* display, Window window, const Theme* theme);

// Deletes the eleven widgets, releases the registry and clears the handles and the theme.
void destroy_local_contents();

} // namespace testsupport
