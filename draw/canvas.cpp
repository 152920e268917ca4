// The drawing context: its Xlib calls and the one context per window.
#include "draw/canvas.h"

#include <algorithm>
#include <deque>

#include "draw/color_cache.h"

namespace {

// Xlib sends rectangle sizes as 16-bit fields; a larger size would wrap.
unsigned size_of(int n) {
    return static_cast<unsigned>(std::clamp(n, 0, 32767));
}

// Xlib sends coordinates as 16-bit fields.
short coord(int n) {
    return static_cast<short>(std::clamp(n, -32768, 32767));
}

} // namespace

unsigned long Canvas::pixel(Rgb colour) const {
    return alloc_color(display, screen, colour);
}

void Canvas::set_colour(unsigned long pixel_) const {
    XSetForeground(display, gc, pixel_);
}

void Canvas::set_line_width(int width) const {
    XGCValues values{};
    values.line_width = width;
    XChangeGC(display, gc, GCLineWidth, &values);
}

void Canvas::set_dashed(bool dashed) const {
    XGCValues values{};
    values.line_style = dashed ? LineOnOffDash : LineSolid;
    XChangeGC(display, gc, GCLineStyle, &values);
}

void Canvas::fill_rect(int x, int y, int w, int h) const {
    if (w <= 0 || h <= 0) return;
    XFillRectangle(display, drawable, gc, x, y, size_of(w), size_of(h));
}

void Canvas::draw_rect(int x, int y, int w, int h) const {
    if (w < 0 || h < 0) return;
    XDrawRectangle(display, drawable, gc, x, y, size_of(w), size_of(h));
}

void Canvas::line(int x0, int y0, int x1, int y1) const {
    XDrawLine(display, drawable, gc, x0, y0, x1, y1);
}

void Canvas::lines(const XPoint* points, int count) const {
    // Xlib takes the points as non-const; it only reads them.
    XDrawLines(display, drawable, gc, const_cast<XPoint*>(points), count, CoordModeOrigin);
}

void Canvas::quarter_arc(int x, int y, int r, int angle) const {
    XDrawArc(display, drawable, gc, x, y, size_of(2 * r), size_of(2 * r), angle, 90 * 64);
}

void Canvas::fill_quarter_arc(int x, int y, int r, int angle) const {
    XFillArc(display, drawable, gc, x, y, size_of(2 * r), size_of(2 * r), angle, 90 * 64);
}

void Canvas::clip(int x, int y, int w, int h) const {
    XRectangle r{coord(x), coord(y), static_cast<unsigned short>(size_of(w)),
                 static_cast<unsigned short>(size_of(h))};
    XSetClipRectangles(display, gc, 0, 0, &r, 1, Unsorted);
}

void Canvas::unclip() const {
    XSetClipMask(display, gc, None);
}

void Canvas::text(XFontStruct* font, unsigned long pixel_, int x, int y,
                  std::string_view text_) const {
    if (!font || text_.empty()) return;
    XSetFont(display, gc, font->fid);
    XSetForeground(display, gc, pixel_);
    XDrawString(display, drawable, gc, x, y, text_.data(), static_cast<int>(text_.size()));
}

Canvas* canvas_for(Display* display, int screen, Window window, GC gc, FontRegistry* fonts) {
    // A deque keeps every context where it was made: widgets hold pointers to them. A window
    // has one; the toolkit's tests open a few displays in one process.
    static std::deque<Canvas> contexts;
    for (Canvas& c : contexts)
        if (c.display == display && c.screen == screen && c.window == window && c.gc == gc &&
            c.fonts == fonts)
            return &c;
    Canvas& made = contexts.emplace_back();
    made.display = display;
    made.screen = screen;
    made.window = window;
    made.drawable = window;
    made.gc = gc;
    made.fonts = fonts;
    return &made;
}
