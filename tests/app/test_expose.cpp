// How the real program answers Expose in each render mode, and what it does when its window is
// moved off the screen, resized or unmapped by another client, or larger than the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "tests/app/app_session.h"
#include "tests/common/test_png_decode.h"
#include "tests/support/temp_dir.h"

using namespace testsupport;
using namespace testsupport::places;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kMarker = 0xFF00FF; // a colour the program never paints

void start_example(AppSession& s) {
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.show_example());
    s.park_pointer();
}

void expose(AppSession& s, int x, int y, int w, int h) {
    XClearArea(s.display(), s.window(), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
               True);
    XSync(s.display(), False);
}

// CPU seconds (user and system) the process has used so far.
double cpu_seconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stol(field);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

WindowImage part(const WindowImage& image, int x0, int y0, int x1, int y1) {
    WindowImage out;
    out.width = x1 - x0;
    out.height = y1 - y0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            out.pixels.push_back(image.at(x, y));
    return out;
}

} // namespace

TEST(Exposure, EachRenderModeRestoresWhatItShould) {
    struct Case {
        const char* mode;
        bool widget_restored;     // a marker on a widget outside the exposed rectangle
        bool background_restored; // a marker on the bare background outside it
    };
    const Case cases[] = {
        {"immediate", true, false}, // every widget repaints; the bare background is left alone
        {"dirty", false, false},    // only the exposed rectangle comes back
        {"retained", true, true},   // the whole window comes back from the pixmap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SessionSetup setup;
        setup.env = {{"FENNEL_RENDER_MODE", c.mode}};
        AppSession s(setup);
        start_example(s);
        const WindowImage before = s.settled();
        ASSERT_FALSE(before.empty());
        s.mark(110, 110, 10, 10, kMarker); // inside the exposed rectangle, on the graph
        s.mark(100, 400, 10, 10, kMarker); // on the list
        s.mark(945, 650, 8, 8, kMarker);   // on the background
        expose(s, 100, 100, 40, 40);
        ASSERT_TRUE(s.wait_for_pixel(112, 112, before.at(112, 112)));
        if (c.widget_restored) {
            ASSERT_TRUE(s.wait_for_pixel(102, 402, before.at(102, 402)));
        }
        if (c.background_restored) {
            ASSERT_TRUE(s.wait_for_pixel(947, 652, kWhite));
        }
        const WindowImage after = s.settled();
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after.at(102, 402) == before.at(102, 402), c.widget_restored);
        EXPECT_EQ(after.at(102, 402) == kMarker, !c.widget_restored);
        EXPECT_EQ(after.at(947, 652) == kMarker, !c.background_restored);
        EXPECT_EQ(part(after, 100, 100, 140, 140), part(before, 100, 100, 140, 140));
        EXPECT_EQ(s.close().status, 0);
    }
}

TEST(Exposure, ACopyThatMissedTheOffScreenPartIsNotUsedAfterAMove) {
    // The 960 x 680 window reaches past an 800 x 600 screen: the copy into the backing pixmap
    // misses that part, and the server says so with GraphicsExpose.
    SessionSetup setup;
    setup.screen = {"-screen", "0", "800x600x24"};
    AppSession s(setup);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.wait_for_out(kReportHeader));
    ASSERT_TRUE(s.click(kStopX, kRowY));
    ASSERT_TRUE(s.wait_for_out("sluicemon: stopped after "));
    // The pointer's events go to the test from now on, so that no motion repaints the window.
    ASSERT_EQ(XGrabPointer(s.display(), DefaultRootWindow(s.display()), False, 0, GrabModeAsync,
                           GrabModeAsync, None, None, CurrentTime),
              GrabSuccess);
    XSync(s.display(), False);

    // Answering a GraphicsExpose with a repaint would loop: the process would stay busy.
    const pid_t pid = s.program().pid();
    const double cpu0 = cpu_seconds(pid);
    std::this_thread::sleep_for(1s);
    EXPECT_LT(cpu_seconds(pid) - cpu0, 0.5);

    // Moved up and left, the part that was off the screen shows: it must be painted, not
    // copied from the incomplete pixmap.
    XMoveWindow(s.display(), s.window(), -160, -80);
    XSync(s.display(), False);
    EXPECT_TRUE(s.wait_for_pixel(950, 670, kWhite, 5s)) << std::hex << s.pixel(950, 670);
    EXPECT_TRUE(s.wait_for_pixel(930, 500, kWhite, 5s)) << std::hex << s.pixel(930, 500);
    EXPECT_EQ(s.close().status, 0);
}

TEST(Exposure, AWindowResizedByAnotherClientKeepsItsLayoutAndGetsANewPixmap) {
    AppSession s;
    start_example(s);
    const WindowImage before = s.settled();
    ASSERT_FALSE(before.empty());
    XResizeWindow(s.display(), s.window(), 1100, 800);
    XSync(s.display(), False);
    const WindowImage after = s.settled();
    ASSERT_EQ(after.width, 1100);
    EXPECT_EQ(difference(part(after, 0, 0, 960, 680), before), "");
    // The pixmap now has the new size: a retained Expose brings back the new part too.
    s.mark(1050, 750, 10, 10, kMarker);
    expose(s, 5, 5, 10, 10);
    EXPECT_TRUE(s.wait_for_pixel(1052, 752, kWhite, 5s));
    EXPECT_EQ(s.close().status, 0);
}

TEST(Exposure, AThemedWindowUnmappedDuringAWatchKeepsSamplingAndIsWholeWhenMapped) {
    FixtureNet net;
    net.add_interface("fx0");
    net.set("fx0", "statistics/rx_dropped", 7);
    SessionSetup setup;
    setup.args = {"--theme", "nord"};
    setup.net = &net;
    AppSession s(setup);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.wait_for_out(kReportHeader));
    s.park_pointer();
    const WindowImage before = s.settled();
    ASSERT_FALSE(before.empty());

    XUnmapWindow(s.display(), s.window());
    XSync(s.display(), False);
    const std::size_t reports = s.count_out(kReportHeader);
    ASSERT_TRUE(s.wait_for_out(kReportHeader, reports + 2));
    XMapWindow(s.display(), s.window());
    XSync(s.display(), False);
    ASSERT_NE(s.window(), 0u);
    const WindowImage after = s.settled();
    ASSERT_FALSE(after.empty());
    // The list and the row of controls do not change from one sample to the next.
    EXPECT_EQ(difference(part(after, 0, 296, 960, 600), part(before, 0, 296, 960, 600)), "");
    EXPECT_EQ(s.close().status, 0);
}

TEST(Exposure, AWindowLargerThanTheScreenRunsWithoutAPixmap) {
    // A server allowed 300 MB (about 70 MB more than it starts with) cannot hold a pixmap of
    // the largest window (7680 x 4320, 132 MB): the repaint goes without one.
    SessionSetup setup;
    setup.args = {"--geometry", "7680x4320", "--theme", "nord"};
    setup.server_memory = 300ul << 20;
    AppSession s(setup);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.wait_for_out(kReportHeader, 2));
    expose(s, 0, 0, 100, 100);
    ASSERT_TRUE(s.wait_for_out(kReportHeader, 3));
    ProcessResult r = s.close();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

TEST(Exposure, TheProgramsOwnScreenshotShowsWhatAnIndependentOneShows) {
    // The screenshot is taken two seconds after the start; the example run and an independent
    // capture of the window (ImageMagick's import) come before it.
    TempDir dir;
    const std::string own = dir.file("own.png"), other = dir.file("import.png");
    SessionSetup setup;
    setup.args = {"--theme", "nord", "--screenshot", own};
    AppSession s(setup);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.show_example());
    s.park_pointer();
    ProcessResult imported = run({"import", "-window", std::to_string(s.window()), other},
                                 {{"DISPLAY", DisplayString(s.display())}});
    ASSERT_EQ(imported.status, 0) << imported.err;
    ProcessResult r = s.program().wait(std::chrono::seconds(10));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<uint8_t> a = testpng::decode_with_imagemagick(own);
    const std::vector<uint8_t> b = testpng::decode_with_imagemagick(other);
    ASSERT_EQ(a.size(), 960u * 680u * 3u);
    EXPECT_TRUE(a == b);
}
