// Window capture on a private X server: the pixels that reach the file, the black-picture
// retry, and X errors of the capture turned into a returned failure.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "draw/capture.h"
#include "common/options.h"
#include "tests/support/test_png_decode.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

using testsupport::read_file;
using testsupport::TempDir;
using testsupport::Xvfb;

namespace {

struct Rgb8 {
    uint8_t r, g, b;
};

// Packs a colour as 0xRRGGBB, so {0x12, 0x34, 0x56} gives 0x123456. This matches the 24 bit
// screens of the fixture; the test of other depths asks the server for its pixels instead.
unsigned long pixel_of(Rgb8 c) {
    return (unsigned long)c.r << 16 | (unsigned long)c.g << 8 | c.b;
}

// A connection to a private server and top-level windows on it.
class CaptureTest : public ::testing::Test {
  protected:
    // Each test gets its own fixture object and with it its own server. TearDown closes the
    // connection before the members are destroyed, so the server is still there at that point.
    explicit CaptureTest(std::vector<std::string> server = {"-screen", "0", "1280x1024x24"})
        : server_(std::move(server)) {}

    void SetUp() override {
        ASSERT_TRUE(server_.ok());
        display_ = XOpenDisplay(server_.display().c_str());
        ASSERT_NE(display_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when display_ may still be null.
        if (display_) XCloseDisplay(display_);
    }

    // Mapping is followed by a sync, so the server has handled the window before the test goes on.
    // With map false the window exists but is not viewable. Windows left over go away when the
    // connection closes.
    Window make_window(int x, int y, int width, int height, Rgb8 background, bool map = true) {
        Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, width, height,
                                       0, 0, pixel_of(background));
        if (map) {
            XMapWindow(display_, w);
            XSync(display_, False);
        }
        return w;
    }

    Xvfb server_;
    Display* display_ = nullptr;
    TempDir dir_;
};

class SmallScreenCaptureTest : public CaptureTest {
  protected:
    SmallScreenCaptureTest() : CaptureTest({"-screen", "0", "800x600x24"}) {}
};

bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Xlib's error handler is a plain function with no user data, so the count has to be a global.
// Tests that install the handler reset it first. While installed, it replaces the default handler,
// which would end the process.
int errors_seen = 0;
int count_error(Display*, XErrorEvent*) {
    ++errors_seen;
    return 0;
}

} // namespace

TEST_F(CaptureTest, FileHoldsTheWindowPixels) {
    const int w = 120, h = 80;
    const Rgb8 colours[4] = {{255, 0, 0}, {0, 200, 0}, {0, 0, 150}, {0x12, 0x34, 0x56}};
    Window win = make_window(30, 40, w, h, {255, 255, 255});
    // Quadrants, as the window's background so that the server keeps them drawn.
    Pixmap pattern = XCreatePixmap(display_, win, w, h, DefaultDepth(display_, 0));
    GC gc = XCreateGC(display_, pattern, 0, nullptr);
    for (int q = 0; q < 4; ++q) {
        XSetForeground(display_, gc, pixel_of(colours[q]));
        // q % 2 picks the column and q / 2 the row: q = 3 starts at (60, 40), the bottom right.
        // The last colour has three different channel values, so swapped channels would show.
        XFillRectangle(display_, pattern, gc, (q % 2) * w / 2, (q / 2) * h / 2, w / 2, h / 2);
    }
    XSetWindowBackgroundPixmap(display_, win, pattern);
    // Setting a background does not repaint a window by itself; clearing it draws the new pattern.
    XClearWindow(display_, win);
    XSync(display_, False);

    const std::string path = dir_.file("shots/pattern.png");
    std::string error;
    // Width and height of 0 leave the size to the capture, and the picture must then come out at
    // the window's own 120 x 80.
    ASSERT_TRUE(capture_window_png(display_, win, 0, 0, path, error)) << error;
    testpng::Decoded d = testpng::decode_with_python(path);
    ASSERT_TRUE(d.ok) << d.message;
    ASSERT_EQ(d.width, uint32_t(w));
    ASSERT_EQ(d.height, uint32_t(h));
    int mismatches = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Reverses the quadrant layout: pixel (70, 50) gives 1 * 2 + 1 = 3. Its bytes start at
            // (50 * 120 + 70) * 3 = 18210.
            const Rgb8 c = colours[(y >= h / 2) * 2 + (x >= w / 2)];
            const uint8_t* p = &d.rgb[(size_t(y) * w + x) * 3];
            mismatches += p[0] != c.r || p[1] != c.g || p[2] != c.b;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // A second, independent decoder must read the same bytes, so the result does not rest on one
    // reader's leniency.
    EXPECT_TRUE(testpng::decode_with_imagemagick(path) == d.rgb);
    XFreeGC(display_, gc);
    XFreePixmap(display_, pattern);
}

TEST(CaptureDepths, ChannelsComeFromTheVisualsMasks) {
    // White and the three primaries are exact at every depth; a grey is as near as the
    // channel's bits allow.
    const Rgb8 colours[5] = {
        {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 64, 200}};
    for (const char* depth : {"24", "16", "15"}) {
        SCOPED_TRACE(std::string("depth ") + depth);
        Xvfb server({"-screen", "0", std::string("640x480x") + depth});
        ASSERT_TRUE(server.ok());
        Display* display = XOpenDisplay(server.display().c_str());
        ASSERT_NE(display, nullptr);
        const int w = 100, h = 20;
        Window win = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, w, h, 0, 0,
                                         WhitePixel(display, 0));
        XMapWindow(display, win);
        Pixmap pattern = XCreatePixmap(display, win, w, h, DefaultDepth(display, 0));
        GC gc = XCreateGC(display, pattern, 0, nullptr);
        for (int i = 0; i < 5; ++i) {
            XColor c{};
            // X colour channels have 16 bits. Multiplying by 257 maps 0 to 0 and 255 to exactly
            // 65535. XAllocColor then supplies the pixel value that suits this server's visual.
            c.red = static_cast<unsigned short>(colours[i].r * 257);
            c.green = static_cast<unsigned short>(colours[i].g * 257);
            c.blue = static_cast<unsigned short>(colours[i].b * 257);
            c.flags = DoRed | DoGreen | DoBlue;
            ASSERT_TRUE(XAllocColor(display, DefaultColormap(display, 0), &c));
            XSetForeground(display, gc, c.pixel);
            XFillRectangle(display, pattern, gc, i * 20, 0, 20, h);
        }
        XSetWindowBackgroundPixmap(display, win, pattern);
        XClearWindow(display, win);
        XSync(display, False);

        TempDir dir;
        const std::string path = dir.file("depth.png");
        std::string error;
        ASSERT_TRUE(capture_window_png(display, win, 0, 0, path, error)) << error;
        testpng::Decoded d = testpng::decode_with_python(path);
        ASSERT_TRUE(d.ok) << d.message;
        ASSERT_EQ(d.width, uint32_t(w));
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            // Samples the middle of each 20 pixel stripe on the middle row, away from the edges.
            // Stripe 2 is read at x = 50, byte offset (10 * 100 + 50) * 3 = 3150.
            const uint8_t* p = &d.rgb[(size_t(h / 2) * w + i * 20 + 10) * 3];
            // Channels of 0 and 255 exist at any depth and must match exactly. A 5 bit channel has
            // 32 levels about 8.2 apart, so the mixed colour may be off by up to 8.
            const int tolerance = i < 4 ? 0 : 8;
            EXPECT_NEAR(p[0], colours[i].r, tolerance);
            EXPECT_NEAR(p[1], colours[i].g, tolerance);
            EXPECT_NEAR(p[2], colours[i].b, tolerance);
        }
        XFreeGC(display, gc);
        XFreePixmap(display, pattern);
        XCloseDisplay(display);
    }
}

TEST_F(CaptureTest, BlackWindowIsTakenThreeTimesThenRefused) {
    Window win = make_window(0, 0, 200, 150, {0, 0, 0});
    const std::string path = dir_.file("black.png");
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    // Black is the window's true content here, so no retry can help. The call must fail, after all
    // its sleeps, and leave no file behind.
    EXPECT_FALSE(capture_window_png(display_, win, 0, 0, path, error));
    const double took = seconds_since(start);
    EXPECT_EQ(error, "screenshot is solid black after retries");
    EXPECT_GE(took, 0.9) << "three 300 ms settle sleeps";
    EXPECT_LT(took, 5.0);
    EXPECT_FALSE(exists(path));
}

TEST_F(CaptureTest, WindowThatTurnsWhileBlackIsTakenAgain) {
    Window win = make_window(0, 0, 200, 150, {0, 0, 0});
    // Another client repaints the window between the first and the second attempt.
    std::thread painter([&] {
        // The painter opens its own connection because the main thread is using display_ inside
        // the capture at the same time. If the connection fails, the window stays black and the
        // test fails at the check of ok.
        Display* other = XOpenDisplay(server_.display().c_str());
        if (!other) return;
        // With settle sleeps of 300 ms, the first attempt comes at about 300 ms and the second at
        // about 600 ms. Repainting at 450 ms falls between them, with some room on both sides.
        std::this_thread::sleep_for(std::chrono::milliseconds(450));
        XSetWindowBackground(other, win, 0xFFFFFF);
        XClearWindow(other, win);
        XSync(other, False);
        XCloseDisplay(other);
    });
    const std::string path = dir_.file("late.png");
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = capture_window_png(display_, win, 0, 0, path, error);
    const double took = seconds_since(start);
    // The join comes before any ASSERT, because an ASSERT returns from the test and destroying a
    // thread that is still joinable would terminate the process.
    painter.join();
    ASSERT_TRUE(ok) << error;
    EXPECT_GE(took, 0.6) << "at least a second attempt";
    testpng::Decoded d = testpng::decode_with_python(path);
    ASSERT_TRUE(d.ok) << d.message;
    // All 90000 bytes must be white, so nothing of the earlier black attempt may be left in the
    // file.
    EXPECT_TRUE(d.rgb == std::vector<uint8_t>(200 * 150 * 3, 0xFF)) << "the later, white capture";
}

TEST_F(CaptureTest, XErrorsOfTheCaptureAreReturnedNotFatal) {
    XSetErrorHandler(count_error);
    errors_seen = 0;
    Window unmapped = make_window(10, 10, 100, 100, {255, 255, 255}, false);
    Window destroyed = make_window(10, 10, 100, 100, {255, 255, 255});
    XDestroyWindow(display_, destroyed);
    // Makes sure the server has destroyed the window before the captures start. The id then names
    // nothing, and using it raises an X error.
    XSync(display_, False);
    struct Case {
        const char* name;
        Window window;
        int width, height;
    };
    const Case cases[] = {
        {"unmapped", unmapped, 0, 0},
        {"destroyed, size given", destroyed, 50, 50},
        {"destroyed, no size", destroyed, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a message left by the previous one cannot satisfy the
        // check.
        std::string error;
        const std::string path = dir_.file(std::string(c.name) + ".png");
        EXPECT_FALSE(capture_window_png(display_, c.window, c.width, c.height, path, error))
            << c.name;
        EXPECT_EQ(error, "XGetImage failed") << c.name;
        EXPECT_FALSE(exists(path)) << c.name;
    }
    EXPECT_EQ(errors_seen, 0) << "the capture's own errors stay inside it";
    // XSetErrorHandler returns the handler it replaces, so this one call checks that count_error
    // was put back and also restores the default.
    EXPECT_EQ(XSetErrorHandler(nullptr), count_error) << "the previous handler is back";
}

TEST_F(CaptureTest, EarlierErrorsStillReachThePreviousHandler) {
    XSetErrorHandler(count_error);
    errors_seen = 0;
    Window win = make_window(0, 0, 64, 64, {10, 20, 30});
    // The request may still sit in the output buffer when the capture begins, so its error can
    // arrive during the capture. It must reach count_error exactly once and must not make the
    // capture fail.
    XMapWindow(display_, 0x1FFFFFF); // BadWindow, not yet synced
    std::string error;
    EXPECT_TRUE(capture_window_png(display_, win, 0, 0, dir_.file("ok.png"), error)) << error;
    EXPECT_EQ(errors_seen, 1);
    XSetErrorHandler(nullptr);
}

TEST_F(SmallScreenCaptureTest, WindowPartlyOffTheScreenFails) {
    struct Case {
        const char* name;
        int x, y, width, height;
    };
    // XGetImage requires the window to lie fully within the screen, here 800 x 600. The first is
    // too wide and too high, the second reaches 700 + 200 = 900 and 500 + 150 = 650, and the third
    // starts at -50.
    const Case cases[] = {
        {"larger than the screen", 0, 0, 960, 680},
        {"dragged partly off", 700, 500, 200, 150},
        {"off to the left", -50, 10, 200, 150},
    };
    for (const Case& c : cases) {
        Window win = make_window(c.x, c.y, c.width, c.height, {200, 200, 200});
        std::string error;
        const std::string path = dir_.file(std::string(c.name) + ".png");
        EXPECT_FALSE(capture_window_png(display_, win, 0, 0, path, error)) << c.name;
        EXPECT_EQ(error, "XGetImage failed") << c.name;
        EXPECT_FALSE(exists(path));
        XDestroyWindow(display_, win);
    }
    // The connection is still good and a window inside the screen is captured.
    Window inside = make_window(10, 10, 200, 150, {200, 200, 200});
    std::string error;
    // Succeeding on the same connection shows that the failed captures left it usable.
    EXPECT_TRUE(capture_window_png(display_, inside, 0, 0, dir_.file("in.png"), error)) << error;
}
