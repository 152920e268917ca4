// Drawing shaded boxes on private Xvfb servers: blending over content, clipping, the flat
// answers, the opaque fallback and boxes reaching beyond the screen.
#include <gtest/gtest.h>

#include <functional>

#include "draw/rasterizer.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "common/rounded_style.h"
#include "draw/box_image.h"
#include "tests/support/xvfb.h"

namespace {

const Rgb kTop{220, 180, 90};
const Rgb kBottom{120, 60, 30};
const Rgb kBorder{250, 250, 250};

// The known content painted under every box: a different value at nearly every pixel.
uint32_t pattern(int x, int y) {
    return uint32_t((x * 37 + y * 11) & 255) << 16 | uint32_t((x * 5 + y * 23) & 255) << 8 |
           uint32_t((x ^ y) & 255);
}

// The blend of ARGB s over d, written out per channel.
uint32_t expected_blend(uint32_t s, uint32_t d) {
    uint32_t a = s >> 24, out = 0;
    for (int shift : {16, 8, 0}) {
        uint32_t sc = s >> shift & 255, dc = d >> shift & 255;
        out |= ((sc * a + dc * (255 - a)) / 255) << shift;
    }
    return out;
}

BoxKey key_for(int w, int h, int radius, double strength) {
    return box_key_for(w, h, radius, strength, kTop, kBottom, kBorder, rounded_style.backdrop,
                       rounded_style);
}

int count_errors = 0;
int counting_handler(Display*, XErrorEvent*) {
    ++count_errors;
    return 0;
}

class XTest : public ::testing::Test {
  protected:
    explicit XTest(std::vector<std::string> args = {"-screen", "0", "1280x1024x24"})
        : server_(std::move(args)) {}

    void SetUp() override {
        XInitThreads(); // as the program does: exercises the display lock of the read-back
        ASSERT_TRUE(server_.ok());
        display_ = XOpenDisplay(server_.display().c_str());
        ASSERT_NE(display_, nullptr);
        gc_ = DefaultGC(display_, DefaultScreen(display_));
    }
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
    }

    // A top-level window at (x, y); mapped and filled with `pattern` when `map` is set.
    Window make_window(int x, int y, int w, int h, bool map = true) {
        Window win =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, w, h, 0, 0, 0x202020);
        if (map) {
            XSelectInput(display_, win, ExposureMask);
            XMapWindow(display_, win);
            XEvent ev;
            XWindowEvent(display_, win, ExposureMask, &ev);
            fill_pattern(win, w, h);
        }
        XSync(display_, False);
        return win;
    }

    void fill_pattern(Window win, int w, int h) {
        std::vector<uint32_t> pixels(std::size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[std::size_t(y) * w + x] = pattern(x, y);
        put(win, pixels, 0, 0, w, h);
    }

    void put(Window win, std::vector<uint32_t>& pixels, int x, int y, int w, int h) {
        int s = DefaultScreen(display_);
        XImage* im = XCreateImage(display_, DefaultVisual(display_, s), DefaultDepth(display_, s),
                                  ZPixmap, 0, reinterpret_cast<char*>(pixels.data()), w, h, 32, 0);
        im->byte_order = LSBFirst;
        XPutImage(display_, win, gc_, im, 0, 0, x, y, w, h);
        im->data = nullptr;
        XDestroyImage(im);
        XSync(display_, False);
    }

    // Window pixels of a rectangle that lies on the screen, row-major.
    std::vector<uint32_t> read(Window win, int x, int y, int w, int h) {
        XImage* im = XGetImage(display_, win, x, y, w, h, AllPlanes, ZPixmap);
        std::vector<uint32_t> out;
        if (!im) return out;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                out.push_back(uint32_t(XGetPixel(im, i, j)) & 0xFFFFFFu);
        XDestroyImage(im);
        return out;
    }

    // Compares the window over the window-coordinate rectangle [rx0, rx1) x [ry0, ry1) with
    // the box composed over `under` (by default the backdrop) inside its reach, the visible
    // part of its image, and with the pattern the window was filled with outside it; returns
    // the number of partly transparent pixels seen.
    int expect_composed(Window win, const BoxImage& box, int x0, int y0, int rx0, int ry0, int rx1,
                        int ry1, const std::function<uint32_t(int, int)>& under = {},
                        const std::function<uint32_t(int, int)>& outside = {}) {
        std::vector<uint32_t> got = read(win, rx0, ry0, rx1 - rx0, ry1 - ry0);
        EXPECT_EQ(got.size(), std::size_t(rx1 - rx0) * (ry1 - ry0));
        if (got.empty()) return 0;
        const Rgb b = box.key.background;
        const uint32_t backdrop = uint32_t(b.r << 16 | b.g << 8 | b.b);
        const int ox = x0 - box.pad, oy = y0 - box.pad;
        int translucent = 0, wrong = 0;
        for (int y = ry0; y < ry1; ++y) {
            for (int x = rx0; x < rx1; ++x) {
                int i = x - ox, j = y - oy;
                uint32_t want = outside ? outside(x, y) : pattern(x, y);
                if (i >= box.visible.x0 && j >= box.visible.y0 && i < box.visible.x1 &&
                    j < box.visible.y1) {
                    uint32_t s = box.pixels[std::size_t(j) * box.image_width + i];
                    if ((s >> 24) > 0 && (s >> 24) < 255) ++translucent;
                    want = expected_blend(s, under ? under(x, y) : backdrop);
                }
                uint32_t have = got[std::size_t(y - ry0) * (rx1 - rx0) + (x - rx0)];
                if (have != want && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << have
                                  << ", expected " << want;
            }
        }
        EXPECT_EQ(wrong, 0);
        return translucent;
    }

    testsupport::Xvfb server_;
    Display* display_ = nullptr;
    GC gc_ = nullptr;
};

TEST_F(XTest, ABoxIsComposedOverTheBackdropAndLeavesTheWindowAloneOutsideItsReach) {
    Window win = make_window(0, 0, 400, 300);
    begin_box_layer();
    ASSERT_TRUE(rasterize_box(display_, win, 50, 60, 250, 160, 16, kTop, kBottom, kBorder, 1.0,
                              std::nullopt));
    XSync(display_, False);
    const BoxImage& box = cached_box_image(key_for(200, 100, 16, 1.0));
    ASSERT_EQ(box.pad, 24);
    // The whole area the image covers, plus a ring that must be left untouched. What the
    // window held under the box does not show through: the program knows what it painted.
    int translucent = expect_composed(win, box, 50, 60, 20, 30, 280, 190);
    EXPECT_GT(translucent, 1000); // soft edge and shadow were really blended
    // An interior pixel carries its gradient row's colour.
    Rgb row = box_row_color(box.key, 50);
    EXPECT_EQ(read(win, 150, 110, 1, 1)[0], uint32_t(row.r << 16 | row.g << 8 | row.b));
}

// Wherever a large box sits against the window's edges, every pixel it may change is the blend
// of the formula over the backdrop, and the server clips the copy to the window.
TEST_F(XTest, LargeBoxesAreComposedWholeAndClippedByTheWindow) {
    Window win = make_window(0, 0, 1200, 900);
    struct Case {
        int x0, y0, x1, y1, radius;
        double strength;
    };
    const Case cases[] = {
        {100, 100, 1000, 400, 18, 1.0}, // all four bands inside the window
        {-10, -15, 700, 300, 18, 1.0},  // top band and left strip cut off by the window
        {600, 500, 1220, 880, 30, 1.0}, // no right strip, bottom band cut
        {50, 450, 550, 850, 8, 0.0},    // no shadow: two-pixel bands
        {300, 150, 340, 850, 12, 1.0},  // tall and narrow
    };
    for (const Case& c : cases) {
        fill_pattern(win, 1200, 900);
        begin_box_layer();
        ASSERT_TRUE(rasterize_box(display_, win, c.x0, c.y0, c.x1, c.y1, c.radius, kTop, kBottom,
                                  kBorder, c.strength, std::nullopt));
        XSync(display_, False);
        const BoxImage& box =
            cached_box_image(key_for(c.x1 - c.x0, c.y1 - c.y0, c.radius, c.strength));
        SCOPED_TRACE(testing::Message() << "box at " << c.x0 << "," << c.y0);
        EXPECT_GT(expect_composed(win, box, c.x0, c.y0, std::max(0, c.x0 - box.pad - 3),
                                  std::max(0, c.y0 - box.pad - 3),
                                  std::min(1200, c.x1 + box.pad + 3),
                                  std::min(900, c.y1 + box.pad + 3)),
                  10);
    }
}

TEST_F(XTest, ClipsToTheWindowAndSkipsBoxesOutsideIt) {
    Window win = make_window(0, 0, 300, 200);
    // Reaching past the left and bottom edges: only the inside is drawn.
    ASSERT_TRUE(rasterize_box(display_, win, -30, 150, 100, 230, 40, kTop, kBottom, kBorder, 0.5,
                              std::nullopt));
    XSync(display_, False);
    const BoxImage& box = cached_box_image(key_for(130, 80, 40, 0.5));
    EXPECT_EQ(box.key.radius, 40);
    EXPECT_GT(expect_composed(win, box, -30, 150, 0, 100, 300, 200), 100);

    // Wholly outside: true, and nothing of the window changes.
    std::vector<uint32_t> before = read(win, 0, 0, 300, 200);
    for (auto [x0, y0] : {std::pair{400, 50}, {50, 260}, {-200, 50}, {50, -150}})
        EXPECT_TRUE(rasterize_box(display_, win, x0, y0, x0 + 100, y0 + 60, 8, kTop, kBottom,
                                  kBorder, 1.0, std::nullopt))
            << x0 << "," << y0;
    EXPECT_EQ(read(win, 0, 0, 300, 200), before);
}

TEST_F(XTest, ABoxOverAnEarlierOneIsComposedOverIt) {
    Window win = make_window(0, 0, 400, 300);
    begin_box_layer();
    ASSERT_TRUE(rasterize_box(display_, win, 40, 40, 240, 140, 16, kTop, kBottom, kBorder, 1.0,
                              std::nullopt));
    ASSERT_TRUE(rasterize_box(display_, win, 60, 150, 300, 250, 16, kBorder, kBorder, kTop, 1.0,
                              std::nullopt));
    XSync(display_, False);
    // What the first box left over the backdrop is what the second is blended over.
    const BoxImage first = cached_box_image(key_for(200, 100, 16, 1.0));
    const Rgb b = first.key.background;
    const uint32_t backdrop = uint32_t(b.r << 16 | b.g << 8 | b.b);
    auto first_or = [&](int x, int y, uint32_t otherwise) {
        const int i = x - (40 - first.pad), j = y - (40 - first.pad);
        if (i < first.visible.x0 || j < first.visible.y0 || i >= first.visible.x1 ||
            j >= first.visible.y1)
            return otherwise;
        return expected_blend(first.pixels[std::size_t(j) * first.image_width + i], backdrop);
    };
    auto under = [&](int x, int y) { return first_or(x, y, backdrop); };
    auto outside = [&](int x, int y) { return first_or(x, y, pattern(x, y)); };
    BoxKey second_key = key_for(240, 100, 16, 1.0);
    second_key.top = second_key.bottom = kBorder;
    second_key.border = kTop;
    const BoxImage& second = cached_box_image(second_key);
    EXPECT_GT(expect_composed(win, second, 60, 150, 40, 126, 340, 290, under, outside), 1000);
}

TEST_F(XTest, TheSamePictureAgainIsOneCopyPerBoxAndNoReadBack) {
    Window win = make_window(0, 0, 400, 300);
    auto picture = [&] {
        begin_box_layer();
        rasterize_box(display_, win, 40, 40, 240, 140, 16, kTop, kBottom, kBorder, 1.0,
                      std::nullopt);
        rasterize_box(display_, win, 60, 150, 300, 250, 8, kTop, kBottom, kBorder, 0.5,
                      std::nullopt);
    };
    picture();
    XSync(display_, False);
    const std::vector<uint32_t> first = read(win, 0, 0, 400, 300);
    const std::size_t composed = composed_box_count();
    fill_pattern(win, 400, 300);
    const unsigned long before = NextRequest(display_);
    picture();
    EXPECT_EQ(NextRequest(display_) - before, 2u); // two XCopyArea requests
    EXPECT_EQ(composed_box_count(), composed);
    EXPECT_EQ(read(win, 0, 0, 400, 300), first);
}

TEST_F(XTest, SmallBoxesAndClampedRadius) {
    Window win = make_window(0, 0, 200, 200);
    EXPECT_FALSE(
        rasterize_box(display_, win, 10, 10, 12, 50, 4, kTop, kBottom, kBorder, 1.0, std::nullopt));
    EXPECT_FALSE(
        rasterize_box(display_, win, 10, 10, 50, 12, 4, kTop, kBottom, kBorder, 1.0, std::nullopt));
    std::size_t cached = box_cache_size();
    begin_box_layer();
    ASSERT_TRUE(rasterize_box(display_, win, 100, 100, 103, 103, 4, kTop, kBottom, kBorder, 0.0,
                              std::nullopt));
    XSync(display_, False);
    // The 3 x 3 box went into the cache with its radius clamped to 1.
    EXPECT_EQ(box_cache_size(), cached + 1);
    const BoxImage& box = cached_box_image(key_for(3, 3, 1, 0.0));
    EXPECT_EQ(box_cache_size(), cached + 1);
    EXPECT_EQ(box.pad, 2);
    expect_composed(win, box, 100, 100, 95, 95, 108, 108);

    // A radius far beyond half the short side is clamped before the key is formed.
    ASSERT_TRUE(rasterize_box(display_, win, 20, 20, 60, 40, 500, kTop, kBottom, kBorder, 1.0,
                              std::nullopt));
    cached = box_cache_size();
    cached_box_image(key_for(40, 20, 10, 1.0));
    EXPECT_EQ(box_cache_size(), cached);
}

TEST_F(XTest, UnmappedWindowTakesTheFallbackWithoutAnError) {
    Window win = make_window(10, 10, 200, 150, /*map=*/false);
    count_errors = 0;
    XErrorHandler before = XSetErrorHandler(counting_handler);
    EXPECT_TRUE(rasterize_box(display_, win, 20, 20, 120, 80, 8, kTop, kBottom, kBorder, 1.0,
                              Rgb{1, 2, 3}));
    XSync(display_, False);
    EXPECT_EQ(count_errors, 0);
    // The handler in place before the call is the one in place after it.
    EXPECT_EQ(XSetErrorHandler(before), counting_handler);
}

// The blend works on two channels at once and divides by 255 with shifts; every alpha, source
// and dest channel value must still give the per-channel formula, with the lanes independent.
TEST(BoxBlend, MatchesThePerChannelFormulaForEveryValue) {
    long wrong = 0;
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t sc = 0; sc < 256; ++sc)
            for (uint32_t dc = 0; dc < 256; ++dc) {
                const uint32_t s = a << 24 | sc << 16 | (255 - sc) << 8 | (sc ^ dc);
                const uint32_t d = 0xAB000000u | dc << 16 | (dc ^ 0x5A) << 8 | (255 - dc);
                if (blend_pixel(s, d) != expected_blend(s, d) && ++wrong <= 5)
                    ADD_FAILURE() << std::hex << s << " over " << d;
            }
    EXPECT_EQ(wrong, 0);
}

TEST(XDepth16, EveryBoxIsLeftToTheFlatPath) {
    testsupport::Xvfb server({"-screen", "0", "1280x1024x16"});
    ASSERT_TRUE(server.ok());
    Display* display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(DefaultDepth(display, DefaultScreen(display)), 16);
    Window win = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 200, 0, 0, 0);
    XMapWindow(display, win);
    XSync(display, False);
    std::size_t cached = box_cache_size();
    for (int size : {3, 40, 150})
        EXPECT_FALSE(rasterize_box(display, win, 10, 10, 10 + size, 10 + size, 8, kTop, kBottom,
                                   kBorder, 1.0, std::nullopt));
    EXPECT_EQ(box_cache_size(), cached);
    XCloseDisplay(display);
}

// A 960 x 680 window on an 800 x 600 screen: boxes reaching beyond the screen need nothing
// from it, end nothing, and are whole where the screen shows them.
class OffScreen : public XTest {
  protected:
    OffScreen() : XTest({"-screen", "0", "800x600x24"}) {}
};

TEST_F(OffScreen, BoxPartlyOffScreenIsComposedWhereVisible) {
    Window win = make_window(20, 20, 960, 680);
    begin_box_layer();
    count_errors = 0;
    XErrorHandler before = XSetErrorHandler(counting_handler);
    // Reaching beyond the right and bottom screen edges, and one lying off the screen wholly
    // but inside the window.
    EXPECT_TRUE(rasterize_box(display_, win, 600, 450, 900, 650, 18, kTop, kBottom, kBorder, 1.0,
                              std::nullopt));
    EXPECT_TRUE(rasterize_box(display_, win, 820, 600, 940, 660, 8, kTop, kBottom, kBorder, 1.0,
                              std::nullopt));
    XSync(display_, False);
    EXPECT_EQ(count_errors, 0);
    EXPECT_EQ(XSetErrorHandler(before), counting_handler);

    // The on-screen part of the first box: window x < 780, y < 580.
    const BoxImage& box = cached_box_image(key_for(300, 200, 18, 1.0));
    EXPECT_GT(expect_composed(win, box, 600, 450, 560, 410, 780, 580), 1000);
}

TEST_F(OffScreen, LaterErrorsStillReachTheHandlerInPlace) {
    Window win = make_window(20, 20, 960, 680);
    count_errors = 0;
    XSetErrorHandler(counting_handler);
    EXPECT_TRUE(rasterize_box(display_, win, 700, 500, 900, 650, 18, kTop, kBottom, kBorder, 1.0,
                              std::nullopt));
    XSync(display_, False);
    EXPECT_EQ(count_errors, 0);
    XMapWindow(display_, 0x7FFFFFF); // no such window
    XSync(display_, False);
    EXPECT_EQ(count_errors, 1);
    XSetErrorHandler(nullptr);
}

// With Xlib's own handler left in place, the off-screen box is survived and an unrelated
// error afterwards still ends the process the default way.
TEST_F(OffScreen, DefaultHandlerStillEndsTheProcessOnOtherErrors) {
    const std::string name = server_.display();
    EXPECT_EXIT(
        {
            Display* d = XOpenDisplay(name.c_str());
            if (!d) std::exit(3);
            Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 20, 20, 960, 680, 0, 0, 0);
            XMapWindow(d, w);
            XSync(d, False);
            if (!rasterize_box(d, w, 600, 450, 900, 650, 18, kTop, kBottom, kBorder, 1.0,
                               std::nullopt))
                std::exit(4);
            XSync(d, False);
            std::fprintf(stderr, "survived the box\n");
            XMapWindow(d, 0x7FFFFFF);
            XSync(d, False);
            std::exit(5);
        },
        ::testing::ExitedWithCode(1), "survived the box(.|\n)*BadWindow");
}

} // namespace
