// How the real program answers Expose in each render mode, and what it does when its window is
// covered, moved off the screen, resized or unmapped by another client, or larger than the
// screen; and that its screenshot is what it painted.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "tests/app/app_session.h"
#include "tests/support/test_png_decode.h"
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
        {"immediate", true, true}, // a whole repaint, copied onto the whole window
        {"dirty", false, false},   // only the exposed rectangle comes back
        {"retained", true, true},  // the whole window comes back from the picture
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

TEST(Exposure, APartOffTheScreenIsWholeOnceMovedOnAndNothingLoops) {
    // A 960 x 680 window reaches past an 800 x 600 screen: what lies off the screen is still
    // painted into the picture, and moving the window shows it from there.
    SessionSetup setup;
    setup.screen = {"-screen", "0", "800x600x24"};
    setup.args = {"--geometry", "960x680"};
    AppSession s(setup);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.wait_for_out(kReportHeader));
    // Up, so that Stop is on the screen.
    XMoveWindow(s.display(), s.window(), 20, -120);
    XSync(s.display(), False);
    ASSERT_TRUE(s.click(kStopX, kRowY));
    ASSERT_TRUE(s.wait_for_out("sluicemon: stopped after "));
    // The pointer's events go to the test from now on, so that no motion repaints the window.
    ASSERT_EQ(XGrabPointer(s.display(), DefaultRootWindow(s.display()), False, 0, GrabModeAsync,
                           GrabModeAsync, None, None, CurrentTime),
              GrabSuccess);
    XSync(s.display(), False);

    // Nothing the program's copies send back may make it repaint in a loop.
    const pid_t pid = s.program().pid();
    const double cpu0 = cpu_seconds(pid);
    std::this_thread::sleep_for(1s);
    EXPECT_LT(cpu_seconds(pid) - cpu0, 0.5);

    XMoveWindow(s.display(), s.window(), -160, -80);
    XSync(s.display(), False);
    EXPECT_TRUE(s.wait_for_pixel(950, 670, kWhite, 5s)) << std::hex << s.pixel(950, 670);
    EXPECT_TRUE(s.wait_for_pixel(930, 500, kWhite, 5s)) << std::hex << s.pixel(930, 500);
    EXPECT_EQ(s.close().status, 0);
}

TEST(Exposure, AWindowMappedAndRemovedOverTheProgramNeverLeavesAStalePatch) {
    // Each trial maps a window over the list and the controls, moves the pointer over the
    // graph (the window repaints while the cover is up), removes the cover soon after and
    // checks that what showed under it comes back as the program painted it.
    SessionSetup setup;
    setup.args = {"--theme", "nord"};
    AppSession s(setup);
    start_example(s);
    const WindowImage before = s.settled();
    ASSERT_FALSE(before.empty());
    Display* d = s.display();
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(d, s.window(), &a));
    int wx = 0, wy = 0;
    Window child;
    XTranslateCoordinates(d, s.window(), DefaultRootWindow(d), 0, 0, &wx, &wy, &child);
    XSetWindowAttributes cover_attributes{};
    cover_attributes.override_redirect = True;
    cover_attributes.background_pixel = kMarker;
    const Window cover = XCreateWindow(d, DefaultRootWindow(d), wx, wy + 295, 960, 300, 0,
                                       CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel, &cover_attributes);
    struct Probe {
        int x, y;
    };
    const Probe probes[] = {{60, 310}, {480, 450}, {355, 562}, {200, 585}, {930, 520}};
    int stale = 0;
    for (int trial = 0; trial < 200; ++trial) {
        XMapRaised(d, cover);
        XSync(d, False);
        XWarpPointer(d, None, s.window(), 0, 0, 0, 0, 300 + trial % 200, 150 + trial % 50);
        XSync(d, False);
        // The cover goes at a different moment of the repaint in each trial: a themed repaint
        // of the window takes a few milliseconds at most.
        std::this_thread::sleep_for(std::chrono::microseconds(trial % 50 * 100));
        XUnmapWindow(d, cover);
        XSync(d, False);
        for (const Probe& p : probes)
            if (!s.wait_for_pixel(p.x, p.y, before.at(p.x, p.y), 2s)) {
                ++stale;
                break;
            }
    }
    EXPECT_EQ(stale, 0);
    XDestroyWindow(d, cover);
    EXPECT_EQ(s.close().status, 0);
}

TEST(Exposure, TheScreenshotHoldsTheProgramWhereAnotherWindowCoversIt) {
    // Two runs on fixed counters, one with a window over the list and the controls: the
    // screenshots agree there (the live figures above them may differ by a sample).
    // From the table's top to the controls' bottom, where the layout puts them.
    const int kCoverTop = default_layout().list.y - 1;
    const int kCoverBottom = default_layout().example.y + default_layout().example.h;
    std::vector<uint8_t> shots[2];
    for (int covered = 0; covered < 2; ++covered) {
        SCOPED_TRACE(covered ? "covered" : "uncovered");
        FixtureNet net;
        net.add_interface("fx0");
        net.set("fx0", "statistics/rx_dropped", 7);
        SessionSetup setup;
        setup.net = &net;
        const std::string path = net.file("shot.png");
        setup.args = {"--theme", "nord", "--screenshot", path};
        AppSession s(setup);
        ASSERT_TRUE(s.ok());
        Window cover = 0;
        if (covered) {
            Display* d = s.display();
            int wx = 0, wy = 0;
            Window child;
            XTranslateCoordinates(d, s.window(), DefaultRootWindow(d), 0, 0, &wx, &wy, &child);
            XSetWindowAttributes attributes{};
            attributes.override_redirect = True;
            attributes.background_pixel = kMarker;
            cover = XCreateWindow(d, DefaultRootWindow(d), wx, wy + kCoverTop, 960,
                                  kCoverBottom - kCoverTop, 0, CopyFromParent, InputOutput,
                                  CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
            XMapRaised(d, cover);
            XSync(d, False);
        }
        ProcessResult r = s.program().wait(std::chrono::seconds(10));
        ASSERT_EQ(r.status, 0) << r.err;
        shots[covered] = testpng::decode_with_imagemagick(path);
        ASSERT_EQ(shots[covered].size(), 960u * 680u * 3u);
    }
    const std::size_t row = 960 * 3;
    const auto band = [&](const std::vector<uint8_t>& shot) {
        return std::vector<uint8_t>(shot.begin() + (kCoverTop + 1) * row,
                                    shot.begin() + kCoverBottom * row);
    };
    EXPECT_TRUE(band(shots[0]) == band(shots[1]));
    // Not a single pixel of the cover's colour.
    for (std::size_t i = 0; i + 2 < shots[1].size(); i += 3)
        ASSERT_FALSE(shots[1][i] == 0xFF && shots[1][i + 1] == 0 && shots[1][i + 2] == 0xFF)
            << i / 3;
}

TEST(Exposure, AScreenshotOfAWindowLargerThanTheScreenIsWhole) {
    TempDir dir;
    const std::string path = dir.file("large.png");
    SessionSetup setup;
    setup.args = {"--geometry", "1600x1000", "--screenshot", path};
    AppSession s(setup);
    ASSERT_TRUE(s.ok());
    ProcessResult r = s.program().wait(std::chrono::seconds(10));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "screenshot written to " + path + "\n");
    const std::vector<uint8_t> shot = testpng::decode_with_imagemagick(path);
    ASSERT_EQ(shot.size(), 1600u * 1000u * 3u);
    // The part beyond the screen holds the background the program painted there.
    const std::size_t corner = (999u * 1600u + 1599u) * 3u;
    EXPECT_EQ(shot[corner], 0xFF);
    EXPECT_EQ(shot[corner + 1], 0xFF);
    EXPECT_EQ(shot[corner + 2], 0xFF);
}

TEST(Exposure, AWindowResizedByAnotherClientIsLaidOutAnewAndGetsANewPicture) {
    AppSession s;
    start_example(s);
    const WindowImage before = s.settled();
    ASSERT_FALSE(before.empty());
    XResizeWindow(s.display(), s.window(), 1100, 800);
    XSync(s.display(), False);
    const WindowImage after = s.settled();
    ASSERT_EQ(after.width, 1100);
    // The title line stays where it was; the controls and the summary go down with the
    // bottom edge, and the graph and the table grow.
    EXPECT_EQ(difference(part(after, 0, 0, 600, 30), part(before, 0, 0, 600, 30)), "");
    const Area summary = default_layout().summary;
    EXPECT_EQ(difference(part(after, 0, summary.y + 120, 600, summary.bottom() + 120),
                         part(before, 0, summary.y, 600, summary.bottom())),
              "");
    // The picture now has the new size: a retained Expose brings back the new part too.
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
    const Area list = default_layout().list;
    const Area controls = default_layout().example;
    EXPECT_EQ(difference(part(after, 0, list.y - 4, 960, controls.bottom() + 4),
                         part(before, 0, list.y - 4, 960, controls.bottom() + 4)),
              "");
    EXPECT_EQ(s.close().status, 0);
}

TEST(Exposure, AWindowTooLargeForAPictureIsPaintedDirectly) {
    // A server allowed 300 MB (about 70 MB more than it starts with) cannot hold a picture of
    // the largest window (7680 x 4320, 132 MB): the repaint goes straight onto the window.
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
