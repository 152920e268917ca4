// The window as a user reads it through a working day, on the real program: the axes of an
// idle watch, the crosshair leaving with the pointer, a readout that hides no legend, and a
// long table whose lower rows stay in reach while samples arrive.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/app_session.h"

using namespace testsupport;
using namespace testsupport::places;
using namespace std::chrono_literals;

namespace {

// The plot inside the graph as the layout places it: a 56-pixel band for the y labels, below
// the legend's one line (its baseline 18 below the graph's top, 16 high) and 9 more (the top
// label's 11-pixel ascent clear of the band), 8 right of the plot, 20 below it for the x
// labels and 6 more.
const Area kGraph = default_layout().graph;
const int kPlotLeft = kGraph.x + 56, kPlotTop = kGraph.y + 16 + 9, kPlotHeight = kGraph.h - 51,
          kPlotWidth = kGraph.w - 64;
const int kLegendBaseline = kGraph.y + 18;
const int kXLabelBaseline = kPlotTop + kPlotHeight + 16;
// The 13-pixel font's glyphs are 7 pixels wide.
constexpr int kGlyph = 7;

int text_width(const std::string& s) {
    return kGlyph * static_cast<int>(s.size());
}

// Softnet counters that never move: two processors, fifteen columns of zeros.
const std::string kQuietSoftnet =
    "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 "
    "00000000 00000000 00000000 00000000 00000000\n"
    "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 "
    "00000000 00000000 00000000 00000000 00000000\n";

// Waits until the graph's part of the window satisfies `done`.
template <typename Done> bool wait_for_graph(AppSession& s, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done(graph_part(s.grab()))) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// The samples the stop line reports, or -1.
long stopped_after(AppSession& s) {
    const std::string& out = s.out();
    const std::size_t at = out.rfind("sluicemon: stopped after ");
    long n = -1;
    if (at != std::string::npos) std::sscanf(out.c_str() + at, "sluicemon: stopped after %ld", &n);
    return n;
}

} // namespace

// An idle host, the first thing a new user sees: every figure 0. The y axis used to read
// "0 0 0 0 0 0 -0 -0 -0 -0 -0" from the top, the x axis had a label only every tenth sample,
// and the empty table said nothing.
TEST(DailyUse, AnIdleWatchHasReadableAxesAndSaysWhyTheTableIsEmpty) {
    FixtureNet net;
    net.add_interface("fx0");
    net.add_interface("fx1");
    net.set_softnet(kQuietSoftnet);
    SessionSetup setup;
    setup.net = &net;
    const std::time_t started = std::time(nullptr);
    AppSession s(setup);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.wait_for_out(kReportHeader, 3, 20s));
    ASSERT_TRUE(s.click(kStopX, kRowY)); // freezes the figures as they are
    ASSERT_TRUE(s.wait_for_out("sluicemon: stopped after "));
    const long n = stopped_after(s);
    ASSERT_GE(n, 3);
    const std::time_t stopped = std::time(nullptr);
    s.park_pointer();
    const WindowImage image = s.settled();
    ASSERT_FALSE(image.empty());

    // 0 to 1 in fifths, each label once, right-aligned 6 pixels left of the plot.
    const std::vector<std::string> y_labels = {"0", "0.2", "0.4", "0.6", "0.8", "1"};
    for (std::size_t k = 0; k < y_labels.size(); ++k) {
        const std::string& label = y_labels[k];
        const int y = kPlotTop + (kPlotHeight * (5 - static_cast<int>(k))) / 5;
        // Within a pixel of its fifth: the graph rounds where a fifth falls between two rows.
        bool shown_here = false;
        for (int dy = -1; dy <= 1 && !shown_here; ++dy)
            shown_here = text_shown_at(s, image, kPlotLeft - text_width(label) - 6, y + 4 + dy,
                                       label, kText, kWhite);
        EXPECT_TRUE(shown_here) << label;
    }
    // Every sample is labelled with its clock time and nine fit: from 3 samples on at least 3
    // show, centred on their slots, each a second of the run.
    const double slot = static_cast<double>(kPlotWidth) / static_cast<double>(n);
    const long step = (n + 8) / 9;
    int shown = 0;
    for (long i = 0; i < n; i += step) {
        const int x = kPlotLeft + static_cast<int>((static_cast<double>(i) + 0.5) * slot);
        bool found = false;
        for (std::time_t t = started; t <= stopped && !found; ++t) {
            char label[16];
            std::tm local{};
            localtime_r(&t, &local);
            std::strftime(label, sizeof label, "%H:%M:%S", &local);
            found = text_shown_at(s, image, x - text_width(label) / 2, kXLabelBaseline, label,
                                  kText, kWhite);
        }
        if (found)
            ++shown;
        else
            ADD_FAILURE() << "no clock label at sample " << i << " of " << n;
    }
    EXPECT_GE(shown, 3);
    EXPECT_TRUE(
        text_shown_at(s, image, kPlotLeft, kLegendBaseline, "all interfaces", kText, kWhite));

    // The table's first rows say why it is empty and how to see every interface.
    EXPECT_TRUE(text_shown_at(s, image, kCellX, list_row_baseline(0),
                              "(no interface has recorded any drops)", kText, kWhite));
    EXPECT_TRUE(text_shown_at(s, image, kCellX, list_row_baseline(1),
                              "(tick \"Show all\" to list every interface)", kText, kWhite));
    EXPECT_EQ(s.close().status, 0);
}

// The crosshair and its readout used to stay on screen once the pointer had left the window,
// and the readout box covered the first legend line when the pointer was near the plot's left;
// the legend now sits above the plot, and the readout inside it.
TEST(DailyUse, TheReadoutHidesNoLegendAndLeavesWithThePointer) {
    AppSession s;
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.show_example());
    s.park_pointer();
    const WindowImage parked_window = s.settled();
    ASSERT_FALSE(parked_window.empty());
    const WindowImage parked = graph_part(parked_window);
    // The title, then each line's swatch (24 pixels with its gap) and last value.
    const int device_x = kPlotLeft + text_width("all interfaces") + 16 + 24;
    ASSERT_TRUE(text_shown_at(s, parked_window, device_x, kLegendBaseline, "device drops/s 1.1",
                              kText, kWhite));

    // Near the plot's top left, where the box starts right of the pointer, under the legend.
    ASSERT_TRUE(s.move(kPlotLeft + 24, kPlotTop + 2));
    ASSERT_TRUE(wait_for_graph(s, [&](const WindowImage& g) { return g != parked; }));
    const WindowImage hovered = s.settled();
    ASSERT_FALSE(hovered.empty());
    // The whole legend looks as it did without the readout.
    int changed = 0;
    for (int y = kLegendBaseline - 11; y <= kLegendBaseline + 2; ++y)
        for (int x = kPlotLeft; x < kGraph.x + kGraph.w - 10; ++x)
            if (hovered.at(x, y) != parked_window.at(x, y)) ++changed;
    EXPECT_EQ(changed, 0) << "the readout covers the legend";

    // Straight out of the window: a LeaveNotify and no motion inside it on the way.
    XWindowAttributes a;
    XGetWindowAttributes(s.display(), s.window(), &a);
    ASSERT_TRUE(
        s.xdotool({"mousemove", std::to_string(a.x + a.width + 40), std::to_string(a.y + 300)}));
    EXPECT_TRUE(wait_for_graph(s, [&](const WindowImage& g) { return g == parked; }))
        << "the crosshair stayed after the pointer left";
    EXPECT_EQ(s.close().status, 0);
}

// With "Top: 20" and twenty interfaces the table shows eleven rows at a time. Every sample used
// to put the selection back on the first row and the list back at its top, so the rows below
// the eleventh could not be reached while the watch ran.
TEST(DailyUse, TheLowerRowsOfALongTableStayInReachWhileSamplesArrive) {
    FixtureNet net;
    for (int i = 0; i < 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "fx%02d", i);
        net.add_interface(name);
        net.set(name, "statistics/rx_dropped", 100 + static_cast<uint64_t>(i)); // fx19 ranks first
    }
    SessionSetup setup;
    setup.net = &net;
    AppSession s(setup);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.wait_for_out(kReportHeader));
    ASSERT_TRUE(s.click(600, list_row_top(0) + 2)); // focus the list on its first row
    s.focus();
    for (int i = 0; i < 19; ++i)
        ASSERT_TRUE(s.keys({"Down"}));
    s.park_pointer();
    // Two samples later the last interface is still selected and the list still scrolled.
    const std::size_t reports = s.count_out(kReportHeader);
    ASSERT_TRUE(s.wait_for_out(kReportHeader, reports + 2, 20s));
    const WindowImage image = s.settled();
    ASSERT_FALSE(image.empty());
    const WindowLayout& l = default_layout();
    const int shown = (l.list.h - l.header_height - 4) / l.row_height;
    ASSERT_LT(shown, 20);
    char first[16];
    std::snprintf(first, sizeof first, "fx%02d", shown - 1);
    EXPECT_EQ(image.at(900, list_row_top(shown - 1) + 2), kSelection);
    EXPECT_TRUE(
        text_shown_at(s, image, kCellX, list_row_baseline(shown - 1), "fx00", kText, kSelection));
    EXPECT_TRUE(text_shown_at(s, image, kCellX, list_row_baseline(0), first, kText, kWhite));
    EXPECT_EQ(image.at(900, list_row_top(0) + 2), kWhite);
    EXPECT_EQ(s.close().status, 0);
}
