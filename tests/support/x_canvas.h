// Test helpers for drawing checks: a connection to a private Xvfb kept open for the whole
// process, a mapped window to draw on, pixel read-back and server request counting.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "common/rgb.h"
#include "tests/support/xvfb.h"

namespace drawtest {

// Opens `name` and never closes it: the toolkit's caches are keyed by connection pointer, so a
// closed connection whose address a later one reuses would see stale entries.
Display* open_kept_display(const std::string& name);

// The process-wide default server (one 1280x1024x24 screen) and its kept connection.
Display* shared_display();

// A mapped top-level window at (0, 0) on the default screen, cleared to `background`.
class ProbeWindow {
  public:
    explicit ProbeWindow(Display* display, int width = 480, int height = 320,
                         Rgb background = {0, 0, 0});
    ~ProbeWindow();
    ProbeWindow(const ProbeWindow&) = delete;
    ProbeWindow& operator=(const ProbeWindow&) = delete;

    Display* display() const { return display_; }
    Window window() const { return window_; }
    GC gc() const { return gc_; }

    // Fills the whole window with `colour` (through the GC, which keeps that foreground); the
    // shaded boxes drawn afterwards start a new picture (begin_box_layer).
    void clear(Rgb colour);
    // The colour at (x, y) after an XSync.
    Rgb pixel(int x, int y);
    // The colours of columns x0..x1-1, rows y0..y1-1, row by row.
    std::vector<Rgb> area(int x0, int y0, int x1, int y1);
    // Counts pixels of exactly `colour` in columns x0..x1-1, rows y0..y1-1.
    int count(Rgb colour, int x0, int y0, int x1, int y1);
    // Every pixel in the box that differs from `colour`, as (x, y, colour) text; empty when none.
    std::string differing(Rgb colour, int x0, int y0, int x1, int y1);

  private:
    XImage* grab(int x0, int y0, int x1, int y1);
    Display* display_;
    Window window_ = 0;
    GC gc_;
    int width_, height_;
};

// The 24-bit TrueColor pixel value of a colour (red at bits 16..23).
unsigned long pixel_of(Rgb c);

// Requests sent on `display` since `since` (a value of XNextRequest).
unsigned long requests_since(Display* display, unsigned long since);

// Calls to XTextWidth made by this process so far (counted by an interposed XTextWidth).
unsigned long text_width_calls();

} // namespace drawtest
