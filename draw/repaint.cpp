// Full repaints, the backing pixmap and the answer to Expose events.
#include "draw/repaint.h"

#include <algorithm>

#include "common/render_mode.h"
#include "common/x_error_trap.h"

namespace {

struct RepaintTarget {
    Display* display = nullptr;
    Window window = 0;
    void (*paint)() = nullptr;
};

RepaintTarget target;

void copy_window_into_pixmap(Display* display, Window window, RenderState& s) {
    XCopyArea(display, window, s.backing_pixmap, DefaultGC(display, DefaultScreen(display)), 0, 0,
              static_cast<unsigned>(s.backing_width), static_cast<unsigned>(s.backing_height), 0,
              0);
}

// A pixmap of the window's size; false (and no pixmap) when the server refuses it, for
// example with BadAlloc for a window on a huge screen. The round trip inside the trap is what
// makes the refusal known here: pixmap creation has no reply of its own.
bool create_backing_pixmap(Display* display, Window window, const XWindowAttributes& a,
                           RenderState& s) {
    XErrorTrap trap(display);
    const Pixmap pixmap =
        XCreatePixmap(display, window, static_cast<unsigned>(a.width),
                      static_cast<unsigned>(a.height), static_cast<unsigned>(a.depth));
    XSync(display, False);
    if (trap.caught()) return false;
    s.backing_pixmap = pixmap;
    s.backing_width = a.width;
    s.backing_height = a.height;
    return true;
}

void refresh_backing(Display* display, Window window) {
    RenderState& s = render_state();
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a)) return;
    if (window != s.backing_window) {
        s.backing_valid = false;
        s.backing_window = window;
    }
    if (a.map_state != IsViewable) {
        // The pixmap is left as it was, but it no longer shows what the window should.
        s.backing_valid = false;
        return;
    }
    if (s.backing_pixmap && s.backing_width == a.width && s.backing_height == a.height) {
        copy_window_into_pixmap(display, window, s);
        s.backing_valid = true;
        return;
    }
    if (s.backing_pixmap) {
        XFreePixmap(display, s.backing_pixmap);
        s.backing_pixmap = 0;
    }
    s.backing_valid = false;
    if (!create_backing_pixmap(display, window, a, s)) return;
    copy_window_into_pixmap(display, window, s);
    s.backing_valid = true;
}

} // namespace

RenderState& render_state() {
    static RenderState state;
    return state;
}

void reset_render_state() {
    render_state() = RenderState{};
}

void set_repaint_target(Display* display, Window window, void (*paint)()) {
    target = {display, window, paint};
}

void repaint_all() {
    if (!target.display || !target.paint) return;
    target.paint();
    XFlush(target.display);
    if (current_render_mode() == RenderMode::Immediate || !render_state().expose_seen) return;
    refresh_backing(target.display, target.window);
}

bool restore_from_backing(Display* display, Window window, int x, int y, int width, int height) {
    RenderState& s = render_state();
    s.expose_seen = true;
    const RenderMode mode = current_render_mode();
    if (mode == RenderMode::Immediate) return false;
    if (!s.backing_valid || !s.backing_pixmap || window != s.backing_window) return false;
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a)) return false;
    if (a.width != s.backing_width || a.height != s.backing_height) {
        s.backing_valid = false;
        return false;
    }
    GC gc = DefaultGC(display, DefaultScreen(display));
    if (mode == RenderMode::Dirty && width > 0 && height > 0) {
        const int cx0 = std::max(x, 0), cy0 = std::max(y, 0);
        const int cx1 = std::min(s.backing_width, x + width);
        const int cy1 = std::min(s.backing_height, y + height);
        if (cx0 < cx1 && cy0 < cy1)
            XCopyArea(display, s.backing_pixmap, window, gc, cx0, cy0,
                      static_cast<unsigned>(cx1 - cx0), static_cast<unsigned>(cy1 - cy0), cx0, cy0);
    } else {
        XCopyArea(display, s.backing_pixmap, window, gc, 0, 0,
                  static_cast<unsigned>(s.backing_width), static_cast<unsigned>(s.backing_height),
                  0, 0);
    }
    XFlush(display);
    return true;
}

void note_window_mapped(const XMapEvent& event) {
    RenderState& s = render_state();
    if (event.window == s.backing_window) s.backing_valid = false;
}

void note_graphics_expose(const XGraphicsExposeEvent& event) {
    RenderState& s = render_state();
    if (s.backing_pixmap && event.drawable == s.backing_pixmap) s.backing_valid = false;
}
