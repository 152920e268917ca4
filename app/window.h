// The window's contents: until the widget set exists, a plain painting of the view's texts.
#pragma once

#include <X11/Xlib.h>

// Application-wide handles, set once during start-up.
struct AppHandles {
    Display* display = nullptr;
    int screen = 0;
    Window window = 0;
    GC gc = nullptr;
    Atom delete_atom = 0;
};

AppHandles& app_handles();

// Builds what the window shows and installs the repaint hook.
void build_window_contents();

// Paints the whole window from the monitor view.
void paint_window();

// Releases what build_window_contents loaded (before the display is closed).
void release_window_contents();
