// draw/: the toolkit's drawing layer, the only one besides app/ that calls Xlib. The colour
// cache, fonts and styles, the shaded-box rasteriser, the shape primitives, this drawing context
// and the window's picture. It may include common/ and the X headers; never widgets/ or app/.
//
// Canvas: the one drawing context of a window, through which widgets and the shape primitives
// draw. It holds the connection, the drawable painted into (the window, or its off-screen
// picture while a paint goes there), the shared GC and the style registry, and offers the small
// set of calls the toolkit draws with. Widgets see Xlib's types through this header and call no
// Xlib function themselves.
#pragma once

#include <string_view>

#include <X11/Xlib.h>

#include "common/rgb.h"
#include "draw/fonts.h"

struct Canvas {
    Display* display = nullptr; // borrowed
    int screen = 0;
    Window window = 0;     // the window the context belongs to
    Drawable drawable = 0; // where the calls draw: the window, or the picture during a paint
    GC gc = nullptr;       // the screen's default GC, borrowed and shared
    FontRegistry* fonts = nullptr; // borrowed

    // The pixel of a colour, through the colour cache.
    unsigned long pixel(Rgb colour) const;

    // The GC's foreground, line width and line style for the calls that follow.
    void set_colour(unsigned long pixel) const;
    void set_line_width(int width) const;
    void set_dashed(bool dashed) const;

    // A filled rectangle (skipped when either size is 0 or less) and an outlined one as
    // XDrawRectangle draws it (skipped when either size is negative). Sizes past the protocol's
    // 16-bit fields are cut to the largest it carries rather than wrapped.
    void fill_rect(int x, int y, int w, int h) const;
    void draw_rect(int x, int y, int w, int h) const;

    // A line from (x0, y0) to (x1, y1), a polyline through `count` points.
    void line(int x0, int y0, int x1, int y1) const;
    void lines(const XPoint* points, int count) const;

    // The quarter arc (or filled quarter disc) of the 2r x 2r circle at (x, y) from `angle`
    // (1/64 degree) through 90 degrees.
    void quarter_arc(int x, int y, int r, int angle) const;
    void fill_quarter_arc(int x, int y, int r, int angle) const;

    // Drawing limited to a rectangle until unclip.
    void clip(int x, int y, int w, int h) const;
    void unclip() const;

    // `text` in `font` and `pixel` with its baseline at y; nothing without a font or text.
    void text(XFontStruct* font, unsigned long pixel, int x, int y, std::string_view text) const;
};

// The one context for a window's handles: made at the first call with these handles, the same
// one at every later call, so that everything built for the window draws through it.
Canvas* canvas_for(Display* display, int screen, Window window, GC gc, FontRegistry* fonts);
