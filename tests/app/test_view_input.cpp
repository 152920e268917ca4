// Zooming and panning the graph and moving through the list, with the real pointer and keys.
// The example data stops the watch, so no sample resets the view in between.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/app/app_session.h"

using namespace testsupport;
using namespace testsupport::places;

namespace {

// The graph as it looks with the pointer parked.
WindowImage graph_now(AppSession& s) {
    s.park_pointer();
    return graph_part(s.settled());
}

void start_example(AppSession& s) {
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.show_example());
    s.focus();
}

} // namespace

TEST(ViewInput, TheWheelAndThePlusAndMinusKeysZoomAndHomeResets) {
    AppSession s;
    start_example(s);
    ASSERT_TRUE(s.click(kGraphX, kGraphY)); // focuses the graph: its ring shows from now on
    const WindowImage whole = graph_now(s);
    ASSERT_FALSE(whole.empty());

    ASSERT_TRUE(s.click(kGraphX, kGraphY, 4)); // wheel up: zoom in
    const WindowImage zoomed = graph_now(s);
    EXPECT_NE(zoomed, whole);
    ASSERT_TRUE(s.keys({"Home"}));
    EXPECT_EQ(graph_now(s), whole);

    ASSERT_TRUE(s.keys({"plus"}));
    const WindowImage by_plus = graph_now(s);
    EXPECT_NE(by_plus, whole);
    ASSERT_TRUE(s.keys({"minus"})); // back out to all eight samples
    EXPECT_EQ(graph_now(s), whole);
    // The keypad's + and - do the same.
    ASSERT_TRUE(s.keys({"KP_Add"}));
    EXPECT_EQ(graph_now(s), by_plus);
    ASSERT_TRUE(s.keys({"KP_Subtract"}));
    EXPECT_EQ(graph_now(s), whole);

    ASSERT_TRUE(s.click(kGraphX, kGraphY, 4));
    ASSERT_TRUE(s.click(kGraphX, kGraphY, 5)); // wheel down undoes it
    EXPECT_EQ(graph_now(s), whole);
    EXPECT_EQ(s.close().status, 0);
}

TEST(ViewInput, DraggingPansTheZoomedGraph) {
    AppSession s;
    start_example(s);
    const WindowImage whole = graph_now(s);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(s.click(kGraphX, kGraphY, 4)); // down to five samples in view
    const std::string w = std::to_string(s.window());
    auto drag = [&](int from, int to) {
        return s.xdotool({"mousemove", "--window", w, std::to_string(from), "180", "mousedown", "1",
                          "mousemove", "--window", w, std::to_string(to), "180", "mouseup", "1"});
    };
    // Dragging to the right goes back to the first samples, as far as it can.
    ASSERT_TRUE(drag(300, 900));
    const WindowImage first = graph_now(s);
    EXPECT_NE(first, whole);
    // Dragging to the left brings later samples into view.
    ASSERT_TRUE(drag(700, 300));
    const WindowImage later = graph_now(s);
    EXPECT_NE(later, first);
    EXPECT_NE(later, whole);
    ASSERT_TRUE(drag(300, 900));
    EXPECT_EQ(graph_now(s), first);
    EXPECT_EQ(s.close().status, 0);
}

TEST(ViewInput, TheArrowKeysMoveTheListSelection) {
    AppSession s;
    start_example(s);
    const int row0 = list_row_top(0) + 2, row1 = list_row_top(1) + 2;
    ASSERT_TRUE(s.click(600, row0)); // focus the list on row 0
    s.park_pointer();
    ASSERT_TRUE(s.wait_for_pixel(900, row0, kSelection));
    ASSERT_TRUE(s.keys({"Down"}));
    ASSERT_TRUE(s.wait_for_pixel(900, row1, kSelection));
    EXPECT_EQ(s.pixel(900, row0), kWhite);
    ASSERT_TRUE(s.keys({"Down"})); // wlan0 is the last row: it stays selected
    ASSERT_TRUE(s.keys({"Up"}));
    ASSERT_TRUE(s.wait_for_pixel(900, row0, kSelection));
    EXPECT_EQ(s.pixel(900, row1), kWhite);
    EXPECT_EQ(s.close().status, 0);
}

TEST(ViewInput, TheWheelScrollsTheTableThreeRowsAStepWithinItsRows) {
    // Twenty interfaces with drops, fx00 the most: the table lists them in order, 11 at a time.
    FixtureNet net;
    auto name = [](int i) {
        char text[16];
        std::snprintf(text, sizeof text, "fx%02d", i);
        return std::string(text);
    };
    for (int i = 0; i < 20; ++i) {
        net.add_interface(name(i));
        net.set(name(i), "statistics/rx_dropped", static_cast<uint64_t>(100 - i));
    }
    SessionSetup setup;
    setup.net = &net;
    AppSession s(setup);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.wait_for_out(kReportHeader));
    ASSERT_TRUE(s.click(kStopX, kRowY)); // no sample rebuilds the table from here on
    ASSERT_TRUE(s.wait_for_out("sluicemon: stopped after"));
    auto first_row_shows = [&](int i) {
        s.park_pointer();
        const WindowImage image = s.settled();
        return text_shown_at(s, image, kCellX, list_row_baseline(0), name(i), kText, kWhite) ||
               // the selected first row
               text_shown_at(s, image, kCellX, list_row_baseline(0), name(i), kText, kSelection);
    };
    ASSERT_TRUE(first_row_shows(0));
    struct Step {
        int button;
        int first_row;
    };
    // Down three at a time until the last row is at the bottom, then back up.
    const WindowLayout& l = default_layout();
    const int shown = (l.list.h - l.header_height - 4) / l.row_height;
    ASSERT_LT(shown, 17);
    const int last = 20 - shown;
    std::vector<Step> steps;
    for (int top = 0, i = 0; i < 5; ++i)
        steps.push_back({5, top = std::min(top + 3, last)});
    for (int top = last, i = 0; i < 8; ++i)
        steps.push_back({4, top = std::max(top - 3, 0)});
    const int list_y = l.list.y + l.list.h / 2;
    // The scroll bar's thumb, in the text's colour, at the track's top while the first rows
    // show and at its bottom while the last do.
    const int bar_x = l.list.right() - 2 - l.scroll_bar_width / 2;
    const int track_top = l.list.y + l.header_height + 2, track_bottom = l.list.bottom() - 2;
    auto thumb_at = [&](int y) { return s.settled().at(bar_x, y) == kText; };
    EXPECT_TRUE(thumb_at(track_top + 1));
    EXPECT_FALSE(thumb_at(track_bottom - 2));
    for (const Step step : steps) {
        SCOPED_TRACE(step.button == 5 ? "down" : "up");
        ASSERT_TRUE(s.click(kGraphX, list_y, step.button));
        EXPECT_TRUE(first_row_shows(step.first_row)) << "expected " << name(step.first_row);
        if (step.first_row == last) {
            EXPECT_TRUE(thumb_at(track_bottom - 2));
            EXPECT_FALSE(thumb_at(track_top + 1));
        }
    }
    EXPECT_EQ(s.close().status, 0);
}
