// Full repaints and the backing pixmap: which render mode answers an Expose how, and when the
// pixmap is made, refreshed, remade or distrusted.
#include <gtest/gtest.h>

#include "draw/repaint.h"

#include <X11/Xutil.h>

#include "common/render_mode.h"
#include "tests/draw/x_canvas.h"
#include "tests/support/xvfb.h"

using drawtest::Canvas;

namespace {

const Rgb kPainted{30, 160, 60};
const Rgb kMarker{250, 0, 250};

// What the repaint's paint function draws: the whole window in kPainted.
Canvas* painted_canvas = nullptr;
int paint_calls = 0;

void paint_whole_window() {
    ++paint_calls;
    XWindowAttributes a;
    XGetWindowAttributes(painted_canvas->display(), painted_canvas->window(), &a);
    XSetForeground(painted_canvas->display(), painted_canvas->gc(), drawtest::pixel_of(kPainted));
    XFillRectangle(painted_canvas->display(), painted_canvas->window(), painted_canvas->gc(), 0, 0,
                   static_cast<unsigned>(a.width), static_cast<unsigned>(a.height));
}

// A fresh render state in `mode`, repainting `canvas`.
void start(Canvas& canvas, RenderMode mode) {
    reset_render_state();
    current_render_mode() = mode;
    painted_canvas = &canvas;
    paint_calls = 0;
    set_repaint_target(canvas.display(), canvas.window(), &paint_whole_window);
}

// The first Expose after mapping, as the main loop handles it.
void first_expose(Canvas& canvas) {
    if (!restore_from_backing(canvas.display(), canvas.window(), 0, 0, 10, 10)) repaint_all();
    XSync(canvas.display(), False);
}

void mark(Canvas& canvas, int x, int y) {
    XSetForeground(canvas.display(), canvas.gc(), drawtest::pixel_of(kMarker));
    XFillRectangle(canvas.display(), canvas.window(), canvas.gc(), x, y, 4, 4);
    XSync(canvas.display(), False);
}

Rgb pixmap_pixel(Display* display, Pixmap pixmap, int x, int y) {
    XImage* image = XGetImage(display, pixmap, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return {-1, -1, -1};
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
            static_cast<int>(p & 0xFF)};
}

// Hands every GraphicsExpose and NoExpose that arrived to the render state, as the main loop
// does; returns how many GraphicsExpose events there were.
int deliver_copy_events(Display* display) {
    XSync(display, False);
    int graphics = 0;
    XEvent ev;
    while (XCheckTypedEvent(display, GraphicsExpose, &ev)) {
        ++graphics;
        note_graphics_expose(ev.xgraphicsexpose);
    }
    while (XCheckTypedEvent(display, NoExpose, &ev)) {
    }
    return graphics;
}

} // namespace

TEST(Repaint, EachRenderModeAnswersAnExposeItsOwnWay) {
    struct Case {
        const char* name;
        RenderMode mode;
        bool restored;         // restore_from_backing's answer
        bool inside_repainted; // the marker inside the exposed rectangle is gone
        bool outside_repainted;
    };
    const Case cases[] = {
        {"immediate", RenderMode::Immediate, false, false, false},
        {"dirty", RenderMode::Dirty, true, true, false},
        {"retained", RenderMode::Retained, true, true, true},
    };
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(d, 300, 200);
        start(canvas, c.mode);
        first_expose(canvas);
        EXPECT_EQ(paint_calls, 1);
        EXPECT_EQ(render_state().backing_pixmap != 0, c.mode != RenderMode::Immediate);
        mark(canvas, 20, 20);
        mark(canvas, 200, 150);
        EXPECT_EQ(restore_from_backing(d, canvas.window(), 10, 10, 50, 50), c.restored);
        EXPECT_EQ(canvas.pixel(21, 21) == kPainted, c.inside_repainted);
        EXPECT_EQ(canvas.pixel(201, 151) == kPainted, c.outside_repainted);
        EXPECT_EQ(paint_calls, 1); // restoring never repaints
    }
}

TEST(Repaint, NoPixmapBeforeTheFirstExposeNorInImmediateMode) {
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    Canvas canvas(d, 200, 100);
    start(canvas, RenderMode::Retained);
    repaint_all();
    repaint_all();
    EXPECT_EQ(paint_calls, 2);
    EXPECT_EQ(render_state().backing_pixmap, 0u);

    start(canvas, RenderMode::Immediate);
    for (int i = 0; i < 3; ++i)
        first_expose(canvas);
    EXPECT_EQ(paint_calls, 3); // every Expose repaints
    EXPECT_EQ(render_state().backing_pixmap, 0u);
    EXPECT_TRUE(render_state().expose_seen);
}

TEST(Repaint, DirtyExposeOutsideTheWindowCopiesNothingButCountsAsHandled) {
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    Canvas canvas(d, 200, 100);
    start(canvas, RenderMode::Dirty);
    first_expose(canvas);
    mark(canvas, 0, 0);
    EXPECT_TRUE(restore_from_backing(d, canvas.window(), 500, 500, 20, 20));
    EXPECT_TRUE(restore_from_backing(d, canvas.window(), -50, -50, 40, 40));
    EXPECT_EQ(canvas.pixel(1, 1), kMarker);
    // An empty rectangle in dirty mode copies the whole window, as retained does.
    EXPECT_TRUE(restore_from_backing(d, canvas.window(), 0, 0, 0, 0));
    EXPECT_EQ(canvas.pixel(1, 1), kPainted);
}

TEST(Repaint, AnUnmappedWindowIsPaintedButItsPixmapIsLeftAndDistrusted) {
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    Canvas canvas(d, 200, 100);
    start(canvas, RenderMode::Retained);
    first_expose(canvas);
    const Pixmap pixmap = render_state().backing_pixmap;
    ASSERT_NE(pixmap, 0u);
    EXPECT_TRUE(render_state().backing_valid);

    XUnmapWindow(d, canvas.window());
    XSync(d, False);
    mark(canvas, 0, 0); // drawing on an unmapped window changes nothing, but the pixmap is ours
    XSetForeground(d, canvas.gc(), drawtest::pixel_of(kMarker));
    XFillRectangle(d, pixmap, canvas.gc(), 0, 0, 4, 4);
    repaint_all();
    XSync(d, False);
    EXPECT_EQ(paint_calls, 2);
    EXPECT_EQ(render_state().backing_pixmap, pixmap);
    EXPECT_EQ(pixmap_pixel(d, pixmap, 1, 1), kMarker); // not copied into
    // Once mapped again, the Expose repaints instead of showing the older copy.
    XMapWindow(d, canvas.window());
    XSync(d, False);
    EXPECT_FALSE(restore_from_backing(d, canvas.window(), 0, 0, 200, 100));
}

// The paint of a window that another client maps half-way through: the first half is lost.
Canvas* half_mapped = nullptr;
void paint_then_map_then_paint() {
    ++paint_calls;
    Display* d = half_mapped->display();
    XSetForeground(d, half_mapped->gc(), drawtest::pixel_of(kPainted));
    XFillRectangle(d, half_mapped->window(), half_mapped->gc(), 0, 0, 100, 100);
    XMapWindow(d, half_mapped->window());
    XFillRectangle(d, half_mapped->window(), half_mapped->gc(), 100, 0, 100, 100);
}

TEST(Repaint, APaintThatBeganUnmappedIsNotTakenForTheWholeWindow) {
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    Canvas canvas(d, 200, 100);
    start(canvas, RenderMode::Retained);
    first_expose(canvas);
    XSelectInput(d, canvas.window(), ExposureMask | StructureNotifyMask);
    XUnmapWindow(d, canvas.window());
    XSync(d, False);
    half_mapped = &canvas;
    set_repaint_target(d, canvas.window(), &paint_then_map_then_paint);
    repaint_all();
    XSync(d, False);
    // The MapNotify that the map sent (the canvas selects StructureNotify) arrives before the
    // Expose.
    XEvent ev;
    ASSERT_TRUE(XCheckTypedWindowEvent(d, canvas.window(), MapNotify, &ev));
    note_window_mapped(ev.xmap);
    EXPECT_FALSE(render_state().backing_valid);
    EXPECT_FALSE(restore_from_backing(d, canvas.window(), 0, 0, 200, 100));
}

TEST(Repaint, ASizeChangeLeadsToARepaintAndAPixmapOfTheNewSize) {
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    Canvas canvas(d, 200, 100);
    start(canvas, RenderMode::Retained);
    first_expose(canvas);
    XResizeWindow(d, canvas.window(), 260, 140);
    XSync(d, False);
    EXPECT_FALSE(restore_from_backing(d, canvas.window(), 0, 0, 260, 140));
    EXPECT_FALSE(render_state().backing_valid);
    repaint_all();
    XSync(d, False);
    EXPECT_EQ(render_state().backing_width, 260);
    EXPECT_EQ(render_state().backing_height, 140);
    EXPECT_TRUE(render_state().backing_valid);
    EXPECT_EQ(pixmap_pixel(d, render_state().backing_pixmap, 255, 135), kPainted);
    mark(canvas, 250, 130);
    EXPECT_TRUE(restore_from_backing(d, canvas.window(), 0, 0, 260, 140));
    EXPECT_EQ(canvas.pixel(251, 131), kPainted);
}

TEST(Repaint, ACopyThatMissesPartsOfTheWindowLeavesThePixmapInvalid) {
    struct Case {
        const char* screen;
        bool whole; // the window lies wholly on the screen
    };
    for (const Case c : {Case{"1280x1024x24", true}, Case{"800x600x24", false}}) {
        SCOPED_TRACE(c.screen);
        testsupport::Xvfb server({"-screen", "0", c.screen});
        ASSERT_TRUE(server.ok());
        Display* d = drawtest::open_kept_display(server.display());
        ASSERT_NE(d, nullptr);
        Canvas canvas(d, 960, 680);
        start(canvas, RenderMode::Retained);
        first_expose(canvas);
        const int graphics = deliver_copy_events(d);
        EXPECT_EQ(graphics == 0, c.whole);
        EXPECT_EQ(render_state().backing_valid, c.whole);
        EXPECT_EQ(restore_from_backing(d, canvas.window(), 0, 0, 960, 680), c.whole);
        EXPECT_EQ(paint_calls, 1);
    }
}

TEST(Repaint, APixmapTheServerRefusesLeavesEveryExposeToARepaint) {
    // A server allowed 600 MB cannot make a 20000 x 20000 pixmap (1.6 GB): BadAlloc. Without
    // the trap Xlib's default handler would end the process.
    testsupport::Xvfb server({"-screen", "0", "1280x1024x24"}, 600ul << 20);
    ASSERT_TRUE(server.ok());
    Display* d = drawtest::open_kept_display(server.display());
    ASSERT_NE(d, nullptr);
    Canvas canvas(d, 20000, 20000);
    start(canvas, RenderMode::Retained);
    first_expose(canvas);
    EXPECT_EQ(render_state().backing_pixmap, 0u);
    EXPECT_FALSE(render_state().backing_valid);
    first_expose(canvas);
    EXPECT_EQ(paint_calls, 2);
    XSync(d, False);
}
