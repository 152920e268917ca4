// Full and partial repaints through the off-screen picture, and the answer to Expose events.
#include "draw/repaint.h"

#include <algorithm>
#include <mutex>

#include "common/painted_picture.h"
#include "common/render_mode.h"
#include "draw/x_error_trap.h"
#include "draw/quiet_gc.h"

namespace {

// Keeps one pixmap the size of the window and shows it by copying, so that an Expose can be
// answered without painting again. repaint_all has the paint function draw into the pixmap and
// repaint_part redraws a piece of it; both then copy the result onto the window. What to paint
// sits in the target below, the pixmap's state in render_state(), and painted_picture() is written
// only with picture_mutex held. Until set_repaint_target has given a display, the painting
// functions return without doing anything.
struct RepaintTarget {
    Display* display = nullptr;
    Window window = 0;
    void (*paint)(Drawable) = nullptr;
    unsigned long background = 0;
};

RepaintTarget target;

// Negative sizes become 0 before the cast, since -1 would otherwise turn into 4294967295.
unsigned size_of(int n) {
    return static_cast<unsigned>(std::max(n, 0));
}

void copy(Drawable from, Drawable to, int x, int y, int w, int h, int to_x, int to_y) {
    if (w <= 0 || h <= 0) return;
    XCopyArea(target.display, from, to, quiet_gc(target.display), x, y, size_of(w), size_of(h),
              to_x, to_y);
}

// The window's size, asked once when no ConfigureNotify has told it yet.
void know_window_size(RenderState& s) {
    // When the query below fails the size stays unknown, make_picture then returns false, and
    // repaint_all paints straight onto the window.
    if (s.window_width > 0 && s.window_height > 0) return;
    XWindowAttributes a;
    if (!XGetWindowAttributes(target.display, target.window, &a)) return;
    s.window_width = a.width;
    s.window_height = a.height;
}

// A picture of the window's size filled with its background; false (and no picture) when the
// server refuses it, for example with BadAlloc for a window on a huge screen. The round trip
// inside the trap is what makes the refusal known here: pixmap creation has no reply of its
// own. Called with picture_mutex held: the old picture is freed here.
bool make_picture(RenderState& s) {
    if (s.picture) {
        XFreePixmap(target.display, s.picture);
        s.picture = 0;
        painted_picture() = {};
    }
    // Cleared before the early returns, so that a failed attempt cannot leave restore_from_backing
    // copying from the pixmap just freed.
    s.picture_valid = false;
    const int w = s.window_width, h = s.window_height;
    if (w <= 0 || h <= 0) return false;
    // A refused size is not asked for again, which spares a round trip at every repaint. A picture
    // made at another size clears the note, after which the refused size gets a new try.
    if (w == s.refused_width && h == s.refused_height) return false;
    XErrorTrap trap(target.display);
    const Pixmap pixmap = XCreatePixmap(
        target.display, target.window, size_of(w), size_of(h),
        static_cast<unsigned>(DefaultDepth(target.display, DefaultScreen(target.display))));
    XSync(target.display, False);
    if (trap.caught()) {
        s.refused_width = w;
        s.refused_height = h;
        return false;
    }
    s.refused_width = s.refused_height = 0;
    s.picture = pixmap;
    s.picture_width = w;
    s.picture_height = h;
    // A new pixmap's contents are undefined, so every pixel is set before the paint function
    // draws.
    fill_background(pixmap, 0, 0, w, h);
    return true;
}

// Compares against the last noted window size, so note_window_size makes a picture stale without
// touching picture_valid.
bool picture_fits(const RenderState& s) {
    return s.picture && s.picture_width == s.window_width && s.picture_height == s.window_height;
}

} // namespace

RenderState& render_state() {
    static RenderState state;
    return state;
}

void reset_render_state() {
    render_state() = RenderState{};
    std::lock_guard<std::mutex> lock(picture_mutex());
    painted_picture() = {};
}

void set_repaint_target(Display* display, Window window, void (*paint)(Drawable),
                        unsigned long background_pixel) {
    target = {display, window, paint, background_pixel};
}

void set_repaint_paint(void (*paint)(Drawable)) {
    target.paint = paint;
}

void fill_background(Drawable drawable, int x, int y, int width, int height) {
    if (!target.display || width <= 0 || height <= 0) return;
    GC gc = quiet_gc(target.display);
    XSetForeground(target.display, gc, target.background);
    XFillRectangle(target.display, drawable, gc, x, y, size_of(width), size_of(height));
}

void repaint_all() {
    if (!target.display || !target.paint) return;
    RenderState& s = render_state();
    if (s.batch_depth > 0) {
        s.repaint_due = true;
        return;
    }
    know_window_size(s);
    bool painted = false;
    {
        std::lock_guard<std::mutex> lock(picture_mutex());
        if (picture_fits(s) || make_picture(s)) {
            // Runs with picture_mutex held, and a std::mutex cannot be locked twice by one thread:
            // a paint function must not call repaint_all or repaint_part.
            target.paint(s.picture);
            s.picture_valid = true;
            // Published under the same lock and only after the paint, so whoever holds the mutex
            // never finds a half-painted picture here.
            painted_picture() = {target.window, s.picture, s.picture_width, s.picture_height};
            painted = true;
        }
    }
    if (painted)
        copy(s.picture, target.window, 0, 0, s.picture_width, s.picture_height, 0, 0);
    else
        target.paint(target.window);
    XFlush(target.display);
}

void repaint_part(int x, int y, int width, int height, void (*paint)(Drawable)) {
    RenderState& s = render_state();
    if (!target.display || !paint) return;
    // Inside a batch `paint` is dropped and only repaint_due is set, so the full paint function
    // must be able to show the same change by itself.
    if (s.batch_depth > 0 || !s.picture_valid || !picture_fits(s)) {
        repaint_all();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(picture_mutex());
        paint(s.picture);
    }
    copy(s.picture, target.window, x, y, width, height, x, y);
    XFlush(target.display);
}

bool save_picture_part(Pixmap pixmap, int x, int y, int width, int height) {
    const RenderState& s = render_state();
    if (!target.display || !s.picture) return false;
    copy(s.picture, pixmap, x, y, width, height, 0, 0);
    return true;
}

bool restore_picture_part(Pixmap pixmap, int x, int y, int width, int height) {
    const RenderState& s = render_state();
    if (!target.display || !s.picture_valid) return false;
    copy(pixmap, s.picture, 0, 0, width, height, x, y);
    return true;
}

bool restore_from_backing(Display* display, Window window, int x, int y, int width, int height) {
    RenderState& s = render_state();
    const RenderMode mode = current_render_mode();
    if (mode == RenderMode::Immediate) return false;
    if (!s.picture_valid || !picture_fits(s) || display != target.display ||
        window != target.window)
        return false;
    if (mode == RenderMode::Dirty && width > 0 && height > 0) {
        // Clipped to the picture: an Expose at x = -10 of width 50 copies columns 0 to 39. A
        // rectangle wholly outside copies nothing and still counts as answered.
        const int cx0 = std::max(x, 0), cy0 = std::max(y, 0);
        const int cx1 = std::min(s.picture_width, x + width);
        const int cy1 = std::min(s.picture_height, y + height);
        if (cx0 < cx1 && cy0 < cy1)
            copy(s.picture, window, cx0, cy0, cx1 - cx0, cy1 - cy0, cx0, cy0);
    } else {
        copy(s.picture, window, 0, 0, s.picture_width, s.picture_height, 0, 0);
    }
    XFlush(display);
    return true;
}

bool note_window_size(int width, int height) {
    RenderState& s = render_state();
    if (width <= 0 || height <= 0) return false; // no size at all: nothing to go by
    // ConfigureNotify also arrives when the window merely moves; an unchanged size must not cost a
    // repaint.
    if (width == s.window_width && height == s.window_height) return false;
    s.window_width = width;
    s.window_height = height;
    return true;
}

void begin_repaint_batch() {
    ++render_state().batch_depth;
}

bool end_repaint_batch() {
    RenderState& s = render_state();
    if (s.batch_depth > 0) --s.batch_depth;
    // Batches nest: an inner end takes the depth from 2 to 1 and leaves repaint_due for the
    // outermost one.
    if (s.batch_depth > 0 || !s.repaint_due) return false;
    s.repaint_due = false;
    repaint_all();
    return true;
}

void abandon_repaint_batch() {
    RenderState& s = render_state();
    if (s.batch_depth > 0) --s.batch_depth;
    // An abandoned inner batch keeps the note, because the outer batch still has to paint.
    if (s.batch_depth == 0) s.repaint_due = false;
}
