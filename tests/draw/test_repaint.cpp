// Repaints through the off-screen picture: which render mode answers an Expose how, when the
// picture is made or remade, batches, partial repaints, and a picture the server refuses.
#include <gtest/gtest.h>

#include "draw/picture.h"

#include <X11/Xutil.h>

#include "common/render_mode.h"
#include "tests/support/x_canvas.h"
#include "tests/support/xvfb.h"

using drawtest::ProbeWindow;

namespace {

const Rgb kPainted{30, 160, 60};
const Rgb kMarker{250, 0, 250};
const Rgb kBackground{10, 20, 30};

// What the repaint's paint function draws: a 100 x 50 block in kPainted at the top left, on
// whatever the picture held (a new one holds the background).
ProbeWindow* painted_canvas = nullptr;
int paint_calls = 0;
Drawable last_target = 0;

void paint_block(Drawable target) {
    ++paint_calls;
    last_target = target;
    XSetForeground(painted_canvas->display(), painted_canvas->gc(), drawtest::pixel_of(kPainted));
    XFillRectangle(painted_canvas->display(), target, painted_canvas->gc(), 0, 0, 100, 50);
}

void paint_marker_corner(Drawable target) {
    XSetForeground(painted_canvas->display(), painted_canvas->gc(), drawtest::pixel_of(kMarker));
    XFillRectangle(painted_canvas->display(), target, painted_canvas->gc(), 0, 0, 10, 10);
}

// A fresh render state in `mode`, repainting `canvas`.
void start(ProbeWindow& canvas, RenderMode mode) {
    reset_picture();
    current_render_mode() = mode;
    painted_canvas = &canvas;
    paint_calls = 0;
    set_repaint_target(canvas.display(), canvas.window(), &paint_block,
                       drawtest::pixel_of(kBackground));
}

void mark(ProbeWindow& canvas, int x, int y) {
    XSetForeground(canvas.display(), canvas.gc(), drawtest::pixel_of(kMarker));
    XFillRectangle(canvas.display(), canvas.window(), canvas.gc(), x, y, 4, 4);
    XSync(canvas.display(), False);
}

} // namespace

TEST(Repaint, APaintGoesIntoThePictureWhichIsCopiedOntoTheWindow) {
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    ProbeWindow canvas(d, 300, 200);
    start(canvas, RenderMode::Retained);
    repaint_all();
    EXPECT_EQ(paint_calls, 1);
    ASSERT_NE(window_picture().pixmap, 0u);
    EXPECT_EQ(last_target, window_picture().pixmap);
    EXPECT_EQ(canvas.pixel(50, 25), kPainted);
    EXPECT_EQ(canvas.pixel(250, 150), kBackground); // a new picture starts as the background
    // The screenshot is offered the same picture.
    std::lock_guard<std::mutex> lock(picture_mutex());
    EXPECT_EQ(painted_picture().pixmap, window_picture().pixmap);
    EXPECT_EQ(painted_picture().width, 300);
}

TEST(Repaint, EachRenderModeAnswersAnExposeItsOwnWay) {
    struct Case {
        const char* name;
        RenderMode mode;
        bool restored;         // whether answer_expose copied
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
        ProbeWindow canvas(d, 300, 200);
        start(canvas, c.mode);
        repaint_all();
        mark(canvas, 20, 20);
        mark(canvas, 200, 150);
        EXPECT_EQ(answer_expose(d, canvas.window(), 10, 10, 50, 50) != ExposeAnswer::Repaint,
                  c.restored);
        EXPECT_EQ(canvas.pixel(21, 21) == kPainted, c.inside_repainted);
        EXPECT_EQ(canvas.pixel(201, 151) == kBackground, c.outside_repainted);
        EXPECT_EQ(paint_calls, 1); // restoring never repaints
    }
}

TEST(Repaint, DirtyExposeOutsideTheWindowCopiesNothingButCountsAsHandled) {
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    ProbeWindow canvas(d, 200, 100);
    start(canvas, RenderMode::Dirty);
    repaint_all();
    mark(canvas, 0, 0);
    EXPECT_NE(answer_expose(d, canvas.window(), 500, 500, 20, 20), ExposeAnswer::Repaint);
    EXPECT_NE(answer_expose(d, canvas.window(), -50, -50, 40, 40), ExposeAnswer::Repaint);
    EXPECT_EQ(canvas.pixel(1, 1), kMarker);
    // An empty rectangle in dirty mode copies the whole window, as retained does.
    EXPECT_NE(answer_expose(d, canvas.window(), 0, 0, 0, 0), ExposeAnswer::Repaint);
    EXPECT_EQ(canvas.pixel(1, 1), kPainted);
}

TEST(Repaint, AnUnmappedWindowIsStillPaintedIntoItsPictureAndShownWhenMapped) {
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    ProbeWindow canvas(d, 200, 100);
    start(canvas, RenderMode::Retained);
    repaint_all();
    XUnmapWindow(d, canvas.window());
    XSync(d, False);
    set_repaint_paint(&paint_marker_corner);
    repaint_all();
    XMapWindow(d, canvas.window());
    XSync(d, False);
    EXPECT_NE(answer_expose(d, canvas.window(), 0, 0, 200, 100), ExposeAnswer::Repaint);
    EXPECT_EQ(canvas.pixel(5, 5), kMarker);
    EXPECT_EQ(canvas.pixel(50, 25), kPainted);
}

TEST(Repaint, ASizeChangeLeadsToAPictureOfTheNewSize) {
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    ProbeWindow canvas(d, 200, 100);
    start(canvas, RenderMode::Retained);
    repaint_all();
    XResizeWindow(d, canvas.window(), 260, 140);
    XSync(d, False);
    EXPECT_TRUE(note_window_size(260, 140));
    EXPECT_FALSE(note_window_size(260, 140));
    EXPECT_EQ(answer_expose(d, canvas.window(), 0, 0, 260, 140), ExposeAnswer::Repaint);
    repaint_all();
    EXPECT_EQ(window_picture().width, 260);
    EXPECT_EQ(window_picture().height, 140);
    mark(canvas, 250, 130);
    EXPECT_NE(answer_expose(d, canvas.window(), 0, 0, 260, 140), ExposeAnswer::Repaint);
    EXPECT_EQ(canvas.pixel(251, 131), kBackground);
}

TEST(Repaint, ABatchPaintsOnceAtItsEndAndAnAbandonedOneNotAtAll) {
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    ProbeWindow canvas(d, 200, 100);
    start(canvas, RenderMode::Retained);
    begin_repaint_batch();
    repaint_all();
    repaint_all();
    EXPECT_EQ(paint_calls, 0);
    EXPECT_TRUE(end_repaint_batch());
    EXPECT_EQ(paint_calls, 1);
    begin_repaint_batch();
    EXPECT_FALSE(end_repaint_batch()); // nothing asked: nothing painted
    begin_repaint_batch();
    repaint_all();
    abandon_repaint_batch();
    EXPECT_FALSE(end_repaint_batch());
    EXPECT_EQ(paint_calls, 1);
}

TEST(Repaint, APartialRepaintCopiesOnlyItsPartOntoTheWindow) {
    Display* d = drawtest::shared_display();
    ASSERT_NE(d, nullptr);
    ProbeWindow canvas(d, 200, 100);
    start(canvas, RenderMode::Retained);
    repaint_all();
    mark(canvas, 150, 80);
    repaint_part(0, 0, 20, 20, &paint_marker_corner);
    EXPECT_EQ(canvas.pixel(5, 5), kMarker);
    EXPECT_EQ(canvas.pixel(151, 81), kMarker); // outside the part: left as it was
    EXPECT_EQ(paint_calls, 1);
}

TEST(Repaint, APictureTheServerRefusesLeavesThePaintOnTheWindowAndEveryExposeToARepaint) {
    // A server allowed 600 MB cannot make a 20000 x 20000 pixmap (1.6 GB): BadAlloc. Without
    // the trap Xlib's default handler would end the process.
    testsupport::Xvfb server({"-screen", "0", "1280x1024x24"}, 600ul << 20);
    ASSERT_TRUE(server.ok());
    Display* d = drawtest::open_kept_display(server.display());
    ASSERT_NE(d, nullptr);
    ProbeWindow canvas(d, 20000, 20000);
    start(canvas, RenderMode::Retained);
    repaint_all();
    EXPECT_EQ(window_picture().pixmap, 0u);
    EXPECT_EQ(last_target, canvas.window());
    EXPECT_EQ(answer_expose(d, canvas.window(), 0, 0, 10, 10), ExposeAnswer::Repaint);
    repaint_all(); // the refusal is remembered: no second attempt at the same size
    EXPECT_EQ(paint_calls, 2);
    EXPECT_EQ(window_picture().refused_width, 20000);
    XSync(d, False);
}
