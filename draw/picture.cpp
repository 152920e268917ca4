// The window's picture: full and partial repaints through it, the kept part, and the answer to
// Expose events.
#include "draw/picture.h"

#include <algorithm>
#include <mutex>

#include "common/render_mode.h"
#include "draw/x_error_trap.h"
#include "draw/quiet_gc.h"

namespace {

unsigned size_of(int n) {
    return static_cast<unsigned>(std::max(n, 0));
}

void copy(Drawable from, Drawable to, int x, int y, int w, int h, int to_x, int to_y) {
    Display* display = window_picture().display;
    if (w <= 0 || h <= 0) return;
    XCopyArea(display, from, to, quiet_gc(display), x, y, size_of(w), size_of(h), to_x, to_y);
}

// The window's size, asked once when no ConfigureNotify has told it yet.
void know_window_size(Picture& s) {
    if (s.window_width > 0 && s.window_height > 0) return;
    XWindowAttributes a;
    if (!XGetWindowAttributes(s.display, s.window, &a)) return;
    s.window_width = a.width;
    s.window_height = a.height;
}

// A picture of the window's size filled with its background; false (and no picture) when the
// server refuses it, for example with BadAlloc for a window on a huge screen. The round trip
// inside the trap is what makes the refusal known here: pixmap creation has no reply of its
// own. Called with picture_mutex held: the old picture is freed here.
bool make_picture(Picture& s) {
    if (s.pixmap) {
        XFreePixmap(s.display, s.pixmap);
        s.pixmap = 0;
        painted_picture() = {};
    }
    s.valid = false;
    s.kept.valid = false;
    const int w = s.window_width, h = s.window_height;
    if (w <= 0 || h <= 0) return false;
    if (w == s.refused_width && h == s.refused_height) return false;
    XErrorTrap trap(s.display);
    const Pixmap pixmap =
        XCreatePixmap(s.display, s.window, size_of(w), size_of(h),
                      static_cast<unsigned>(DefaultDepth(s.display, DefaultScreen(s.display))));
    XSync(s.display, False);
    if (trap.caught()) {
        s.refused_width = w;
        s.refused_height = h;
        return false;
    }
    s.refused_width = s.refused_height = 0;
    s.pixmap = pixmap;
    s.width = w;
    s.height = h;
    fill_background(pixmap, 0, 0, w, h);
    return true;
}

bool picture_fits(const Picture& s) {
    return s.pixmap && s.width == s.window_width && s.height == s.window_height;
}

} // namespace

std::mutex& picture_mutex() {
    static std::mutex mutex;
    return mutex;
}

PaintedPicture& painted_picture() {
    static PaintedPicture picture;
    return picture;
}

Picture& window_picture() {
    static Picture picture;
    return picture;
}

void reset_picture() {
    window_picture() = Picture{};
    std::lock_guard<std::mutex> lock(picture_mutex());
    painted_picture() = {};
}

void set_repaint_target(Display* display, Window window, void (*paint)(Drawable),
                        unsigned long background_pixel) {
    Picture& s = window_picture();
    // Without a display the kept part is forgotten: the connection may be closed already, and
    // its pixmaps went with it.
    if (!display) s.kept = {};
    s.display = display;
    s.window = window;
    s.paint = paint;
    s.background = background_pixel;
}

void set_repaint_paint(void (*paint)(Drawable)) {
    window_picture().paint = paint;
}

void fill_background(Drawable drawable, int x, int y, int width, int height) {
    const Picture& s = window_picture();
    if (!s.display || width <= 0 || height <= 0) return;
    GC gc = quiet_gc(s.display);
    XSetForeground(s.display, gc, s.background);
    XFillRectangle(s.display, drawable, gc, x, y, size_of(width), size_of(height));
}

void repaint_all() {
    Picture& s = window_picture();
    if (!s.display || !s.paint) return;
    if (s.batch_depth > 0) {
        s.repaint_due = true;
        return;
    }
    know_window_size(s);
    bool painted = false;
    {
        std::lock_guard<std::mutex> lock(picture_mutex());
        if (picture_fits(s) || make_picture(s)) {
            s.paint(s.pixmap);
            s.valid = true;
            painted_picture() = {s.window, s.pixmap, s.width, s.height};
            painted = true;
        }
    }
    if (painted) {
        copy(s.pixmap, s.window, 0, 0, s.width, s.height, 0, 0);
    } else {
        s.kept.valid = false;
        s.paint(s.window);
    }
    XFlush(s.display);
}

void repaint_part(int x, int y, int width, int height, void (*paint)(Drawable)) {
    Picture& s = window_picture();
    if (!s.display || !paint) return;
    if (s.batch_depth > 0 || !s.valid || !picture_fits(s)) {
        repaint_all();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(picture_mutex());
        paint(s.pixmap);
    }
    copy(s.pixmap, s.window, x, y, width, height, x, y);
    XFlush(s.display);
}

bool keep_part(Drawable target, int x, int y, int width, int height) {
    Picture& s = window_picture();
    KeptPart& k = s.kept;
    k.valid = false;
    if (!s.display || !s.pixmap || target != s.pixmap || width <= 0 || height <= 0) return false;
    if (!k.pixmap || k.width != width || k.height != height) {
        if (k.pixmap) XFreePixmap(s.display, k.pixmap);
        k.pixmap =
            XCreatePixmap(s.display, s.pixmap, size_of(width), size_of(height),
                          static_cast<unsigned>(DefaultDepth(s.display, DefaultScreen(s.display))));
    }
    k.x = x;
    k.y = y;
    k.width = width;
    k.height = height;
    copy(s.pixmap, k.pixmap, x, y, width, height, 0, 0);
    k.valid = true;
    return true;
}

bool put_back_kept_part() {
    const Picture& s = window_picture();
    const KeptPart& k = s.kept;
    if (!s.display || !s.valid || !k.valid) return false;
    copy(k.pixmap, s.pixmap, 0, 0, k.width, k.height, k.x, k.y);
    return true;
}

bool repaint_kept_part(void (*paint)(Drawable)) {
    const KeptPart& k = window_picture().kept;
    if (!k.valid) return false;
    repaint_part(k.x, k.y, k.width, k.height, paint);
    return true;
}

ExposeAnswer answer_expose(Display* display, Window window, int x, int y, int width, int height) {
    Picture& s = window_picture();
    const RenderMode mode = current_render_mode();
    if (mode == RenderMode::Immediate) return ExposeAnswer::Repaint;
    if (!s.valid || !picture_fits(s) || display != s.display || window != s.window)
        return ExposeAnswer::Repaint;
    const ExposeAnswer answer =
        mode == RenderMode::Dirty ? ExposeAnswer::CopiedPart : ExposeAnswer::CopiedWhole;
    if (mode == RenderMode::Dirty && width > 0 && height > 0) {
        const int cx0 = std::max(x, 0), cy0 = std::max(y, 0);
        const int cx1 = std::min(s.width, x + width);
        const int cy1 = std::min(s.height, y + height);
        if (cx0 < cx1 && cy0 < cy1)
            copy(s.pixmap, window, cx0, cy0, cx1 - cx0, cy1 - cy0, cx0, cy0);
    } else {
        copy(s.pixmap, window, 0, 0, s.width, s.height, 0, 0);
    }
    XFlush(display);
    return answer;
}

bool note_window_size(int width, int height) {
    Picture& s = window_picture();
    if (width <= 0 || height <= 0) return false; // no size at all: nothing to go by
    if (width == s.window_width && height == s.window_height) return false;
    s.window_width = width;
    s.window_height = height;
    return true;
}

void begin_repaint_batch() {
    ++window_picture().batch_depth;
}

bool end_repaint_batch() {
    Picture& s = window_picture();
    if (s.batch_depth > 0) --s.batch_depth;
    if (s.batch_depth > 0 || !s.repaint_due) return false;
    s.repaint_due = false;
    repaint_all();
    return true;
}

void abandon_repaint_batch() {
    Picture& s = window_picture();
    if (s.batch_depth > 0) --s.batch_depth;
    if (s.batch_depth == 0) s.repaint_due = false;
}
