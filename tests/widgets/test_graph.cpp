// The graph's state without a display: construction, keys, wheel zoom, drag pan, focus, the
// readout and legend texts, and the callback that reports each view change.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <X11/keysym.h>

#include "widgets/graph.h"

#include "common/rounded_style.h"
#include "common/theme.h"

#include "tests/widgets/flat_look.h"

namespace {

// The arguments of one on_view_changed call, kept in order so that tests can check both how often
// the view was reported and with what values.
struct ViewCall {
    double start, count;
};

// A graph without a display, its view changes recorded. 304 pixels wide with the default
// margins gives a plot 240 wide: 10 pixels per index with 24 in view.
class GraphState : public ::testing::Test {
  protected:
    // The callback captures the fixture and not the local graph, so it stays valid after the graph
    // is returned by value. The graph's left edge at 20 plus the margin of 56 puts the plot's left
    // edge at 76.
    Graph make(int w = 304, int h = 200) {
        Graph g(nullptr, 0, 0, nullptr, nullptr, 20, 30, w, h);
        g.on_view_changed = [this](double start, double count, Graph&) {
            calls.push_back({start, count});
        };
        return g;
    }

    // Shared by every graph that make() builds in a test. A test that counts calls over several
    // graphs has to clear it in between.
    std::vector<ViewCall> calls;

  private:
    widgettest::FlatLook flat_;
};

// Gives 0, 1, ... n - 1, and an empty vector for n of 0 or less. The zoom test needs the number of
// samples, not their values.
std::vector<double> ramp(int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i);
    return v;
}

} // namespace

TEST_F(GraphState, ConstructorHoldsTheDemonstration) {
    Graph g = make();
    EXPECT_EQ(g.class_name, "XGraph");
    EXPECT_EQ(g.text, "Graph");
    ASSERT_EQ(g.series.size(), 2u);
    EXPECT_EQ(g.series[0].name, "DEMO");
    EXPECT_EQ(g.series[0].kind, SeriesKind::Candles);
    EXPECT_EQ(g.series[0].colour, (Rgb{60, 60, 60}));
    EXPECT_EQ(g.series[0].candles.size(), 48u);
    EXPECT_EQ(g.series[0].up_colour, (Rgb{0, 150, 0}));
    EXPECT_EQ(g.series[0].down_colour, (Rgb{200, 30, 30}));
    EXPECT_EQ(g.series[1].name, "MA(5)");
    EXPECT_EQ(g.series[1].kind, SeriesKind::Line);
    EXPECT_EQ(g.series[1].colour, (Rgb{230, 126, 34}));
    EXPECT_EQ(g.series[1].values, moving_average_of_closes(g.series[0].candles));
    EXPECT_EQ(g.x_labels, demo_x_labels());
    EXPECT_EQ(g.max_len(), 48u);
    EXPECT_EQ(g.background_colour, (Rgb{255, 255, 255}));
    EXPECT_EQ(g.grid_colour, (Rgb{225, 225, 225}));
    EXPECT_EQ(g.axis_colour, (Rgb{150, 150, 150}));
    EXPECT_EQ(g.margin, 56);
    EXPECT_EQ(g.min_margin, 56);
    EXPECT_EQ(g.bottom_margin, 20);
    EXPECT_TRUE(g.auto_range);
    EXPECT_FALSE(g.focused);

    // The theme has to be in place before make(), because the colours are chosen during
    // construction. The first graph was built without it and got the fixed colours checked above.
    current_theme = find_theme("github-dark");
    ASSERT_NE(current_theme, nullptr);
    const Graph themed = make();
    EXPECT_EQ(themed.background_colour, theme_slot_rgb(*current_theme, kSlotBackground));
    EXPECT_EQ(themed.grid_colour, theme_slot_rgb(*current_theme, kSlotBorder));
    EXPECT_EQ(themed.axis_colour, theme_slot_rgb(*current_theme, kSlotMuted));
}

TEST_F(GraphState, AddLineSeriesUsesTheDefaults) {
    Graph g = make();
    // Removes the two demonstration series, so that the added one is at index 0 and alone decides
    // max_len.
    g.series.clear();
    g.add_line_series("drops/s", {200, 30, 30}, {1, 2, 3});
    ASSERT_EQ(g.series.size(), 1u);
    const Series& s = g.series[0];
    EXPECT_EQ(s.name, "drops/s");
    EXPECT_EQ(s.kind, SeriesKind::Line);
    EXPECT_EQ(s.values, (std::vector<double>{1, 2, 3}));
    EXPECT_TRUE(s.candles.empty());
    EXPECT_EQ(s.up_colour, (Rgb{0, 150, 0}));
    EXPECT_EQ(s.down_colour, (Rgb{200, 30, 30}));
}

TEST_F(GraphState, KeysNeedFocusAndReportEveryChange) {
    Graph g = make();
    EXPECT_FALSE(g.key(XK_plus));
    EXPECT_TRUE(calls.empty());
    g.focused = true;

    ASSERT_TRUE(g.key(XK_plus));
    // Zooming in multiplies the count by 0.8: 48 becomes 38.4. The keys zoom around the middle, so
    // half of the 9.6 indices given up is taken at the start, which moves to 4.8.
    EXPECT_DOUBLE_EQ(g.view_count, 38.4);
    EXPECT_DOUBLE_EQ(g.view_start, 4.8);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_DOUBLE_EQ(calls[0].start, 4.8);
    EXPECT_DOUBLE_EQ(calls[0].count, 38.4);

    ASSERT_TRUE(g.key(XK_Right));
    // An arrow moves a tenth of the view, 3.84 indices, so 4.8 becomes 8.64. The next step would
    // reach 12.48 and is held at 9.6, where the view's end meets the end of the data.
    EXPECT_DOUBLE_EQ(g.view_start, 8.64);
    ASSERT_TRUE(g.key(XK_Right)); // at most max_len - N = 9.6
    EXPECT_DOUBLE_EQ(g.view_start, 9.6);
    ASSERT_TRUE(g.key(XK_Right)); // at the end: unchanged, still reported
    EXPECT_DOUBLE_EQ(g.view_start, 9.6);
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_DOUBLE_EQ(calls.back().count, 38.4);

    ASSERT_TRUE(g.key(XK_Left));
    EXPECT_NEAR(g.view_start, 9.6 - 3.84, 1e-9);
    ASSERT_TRUE(g.key(XK_minus));
    EXPECT_DOUBLE_EQ(g.view_count, 48);
    EXPECT_DOUBLE_EQ(g.view_start, 0);
    ASSERT_TRUE(g.key(XK_equal));
    ASSERT_TRUE(g.key(XK_r));
    EXPECT_EQ(g.view_start, 0.0);
    EXPECT_EQ(g.view_count, 48.0);
    EXPECT_EQ(calls.back().start, 0.0);
    EXPECT_EQ(calls.back().count, 48.0);
    for (KeySym k : {XK_R, XK_Home})
        EXPECT_TRUE(g.key(k));

    // Refused keys must not report a view change either, so the number of calls is compared before
    // and after them.
    const std::size_t before = calls.size();
    for (KeySym k : {XK_Page_Up, XK_Page_Down, XK_End, XK_Up, XK_Down, XK_a})
        EXPECT_FALSE(g.key(k)) << k;
    EXPECT_EQ(calls.size(), before);

    // The graph still has focus here, so the refusal comes from enabled alone.
    g.enabled = false;
    EXPECT_FALSE(g.key(XK_plus));
}

TEST_F(GraphState, TheKeypadPlusAndMinusZoomLikeTheMainKeys) {
    struct Case {
        KeySym main, keypad;
    };
    for (const Case c : {Case{XK_plus, XK_KP_Add}, Case{XK_minus, XK_KP_Subtract}}) {
        SCOPED_TRACE(c.keypad);
        // Twin graphs get the same keys except for the last one, so any difference in their views
        // comes from the keypad key.
        Graph by_main = make(), by_keypad = make();
        by_main.focused = by_keypad.focused = true;
        ASSERT_TRUE(by_main.key(XK_plus)); // zoomed in first, so that minus has room to act
        ASSERT_TRUE(by_keypad.key(XK_plus));
        ASSERT_TRUE(by_main.key(c.main));
        ASSERT_TRUE(by_keypad.key(c.keypad));
        EXPECT_DOUBLE_EQ(by_keypad.view_count, by_main.view_count);
        EXPECT_DOUBLE_EQ(by_keypad.view_start, by_main.view_start);
    }
}

TEST_F(GraphState, ZoomStopsAtFiveAndDoesNothingWithoutData) {
    Graph g = make();
    g.series.clear();
    g.add_line_series("a", {}, ramp(10));
    g.zoom(0.8, 0.5);
    EXPECT_DOUBLE_EQ(g.view_count, 8);
    // The count runs 8, 6.4, 5.12, and the next step would be 4.096; it is held at 5 and further
    // zooming leaves it there.
    for (int i = 0; i < 5; ++i)
        g.zoom(0.8, 0.5);
    EXPECT_DOUBLE_EQ(g.view_count, 5);

    g.series = {};
    g.add_line_series("short", {}, {1, 2, 3});
    g.view_start = 0;
    // A count of 0 stands for all the data. With three samples, zooming still stores the lower
    // limit of 5, more than there is, which is why the stored count and the reported one differ
    // below.
    g.view_count = 0;
    g.zoom(0.8, 0.5);
    EXPECT_EQ(g.view_count, 5.0);
    EXPECT_EQ(g.view_start, 0.0);
    EXPECT_EQ(calls.back().count, 3.0); // the count reported is at most max_len

    calls.clear();
    g.series.clear();
    g.view_count = 0;
    g.zoom(0.8, 0.5);
    EXPECT_EQ(g.view_count, 0.0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(GraphState, AnyButtonInsideFocusesOnlyWheelAndButtonOneAreTaken) {
    Graph g = make();
    // Focus is given before the button is looked at, so button 3 is refused and still leaves the
    // graph focused. Being outside, hidden or disabled is checked earlier and leaves focus alone.
    EXPECT_FALSE(g.pointer_press(100, 100, 3));
    EXPECT_TRUE(g.focused);
    EXPECT_FALSE(g.dragging);

    Graph outside = make();
    EXPECT_FALSE(outside.pointer_press(5, 5, 1));
    EXPECT_FALSE(outside.focused);

    Graph hidden = make();
    hidden.visible = false;
    EXPECT_FALSE(hidden.pointer_press(100, 100, 4));
    EXPECT_FALSE(hidden.focused);

    Graph off = make();
    off.enabled = false;
    EXPECT_FALSE(off.pointer_press(100, 100, 1));
    EXPECT_FALSE(off.focused);

    EXPECT_TRUE(g.pointer_press(150, 100, 1));
    EXPECT_TRUE(g.dragging);
    EXPECT_EQ(g.drag_x, 150);
    g.pointer_release();
    EXPECT_FALSE(g.dragging);
    // Presses that give focus or start a drag do not change the view, so none of them may call
    // back.
    EXPECT_TRUE(calls.empty());
}

TEST_F(GraphState, WheelZoomsAroundThePointer) {
    Graph g = make(); // plot 76 .. 316, 48 indices
    // The pointer at the plot's right edge keeps the view's end in place.
    ASSERT_TRUE(g.pointer_press(316, 100, 4));
    // The anchor is the pointer's share of the plot, (316 - 76) / 240 = 1, so all of the 48 - 38.4
    // = 9.6 indices given up come off the start.
    EXPECT_DOUBLE_EQ(g.view_count, 38.4);
    EXPECT_DOUBLE_EQ(g.view_start, 9.6);
    // Left of the plot the anchor is 0: the start stays.
    ASSERT_TRUE(g.pointer_press(30, 100, 5));
    // The count returns to 38.4 / 0.8 = 48, all the data. The start can be at most 48 - 48 = 0, so
    // it comes back from 9.6 to 0.
    EXPECT_DOUBLE_EQ(g.view_count, 48);
    EXPECT_DOUBLE_EQ(g.view_start, 0);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(GraphState, DragPansBySlotsWithinTheData) {
    Graph g = make();
    g.view_count = 24; // slot width 10
    ASSERT_EQ(g.slot_width(), 10.0);
    ASSERT_TRUE(g.pointer_press(250, 100, 1));
    // Dragging left moves the view forward: 100 pixels at 10 per index add 10 to the start. The
    // two motions after it go far past the ends and are held at 24 and 0.
    g.pointer_motion(150, 100); // 100 pixels to the left
    EXPECT_DOUBLE_EQ(g.view_start, 10);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_DOUBLE_EQ(calls[0].start, 10);
    EXPECT_DOUBLE_EQ(calls[0].count, 24);
    g.pointer_motion(-500, 100);
    EXPECT_DOUBLE_EQ(g.view_start, 24); // max_len - N
    g.pointer_motion(900, 100);
    EXPECT_DOUBLE_EQ(g.view_start, 0);
    // The hover position is kept as it came, even at x 900, far outside the graph; just the pan is
    // limited.
    EXPECT_TRUE(g.hover);
    EXPECT_EQ(g.hover_x, 900);

    g.pointer_release();
    g.pointer_motion(100, 100);
    EXPECT_DOUBLE_EQ(g.view_start, 0);
    EXPECT_EQ(calls.size(), 3u);
}

// A graph 64 wide has a plot of width 0: no anchor and no pan (both divide by it).
TEST_F(GraphState, PlotWithoutWidthNeitherPansNorAnchors) {
    // The width of 64 is used up by the margins. The second size has the usual plot width but just
    // 32 pixels of height, with 20 of them for the bottom margin, and must behave the same way.
    for (auto size : {std::pair{64, 200}, std::pair{304, 32}, std::pair{40, 20}}) {
        calls.clear();
        Graph g = make(size.first, size.second);
        g.view_count = 24;
        ASSERT_TRUE(g.pointer_press(g.right, g.top + 10, 1));
        g.pointer_motion(g.left, g.top + 10);
        EXPECT_EQ(g.view_start, 0.0);
        EXPECT_TRUE(calls.empty());
        // The wheel still zooms, 24 * 0.8 = 19.2. The pointer is at the right edge, where an
        // anchor of 1 would have moved the start to 4.8; it stays 0.
        ASSERT_TRUE(g.pointer_press(g.right, g.top + 10, 4));
        EXPECT_DOUBLE_EQ(g.view_start, 0); // anchor 0
        EXPECT_DOUBLE_EQ(g.view_count, 19.2);
    }
}

TEST_F(GraphState, ReadoutAndLegendTexts) {
    Graph g = make(544);           // plot 480 wide: 10 pixels per index
    g.series[1].values.resize(30); // MA(5) ends before index 40
    // The mapping and the view are taken once and passed in, so the readouts below depend on the x
    // given: 76 is index 0, and 76 + 405 is 40.5 slots in, index 40.
    const Mapping map{g.plot(), g.view_start, g.slot_width(), {0, 200}};
    const IndexRange view = g.view();
    EXPECT_EQ(g.readout_text(map, view, 76), "9:30  O 100 H 101.15 L 99.19 C 100.78  MA(5) 100.78");
    const Candle& c40 = g.series[0].candles[40];
    EXPECT_EQ(g.readout_text(map, view, 76 + 405),
              g.x_labels[40] + "  O " + format_number(c40.open) + " H " + format_number(c40.high) +
                  " L " + format_number(c40.low) + " C " + format_number(c40.close));
    // Exactly on plot_right: the last index in view, not one past it.
    EXPECT_EQ(g.readout_text(map, view, 76 + 480).substr(0, 5), "33:00");

    EXPECT_EQ(g.legend_text(g.series[0]), "DEMO " + format_number(g.series[0].candles[47].close));
    EXPECT_EQ(g.legend_text(g.series[1]), "MA(5) " + format_number(g.series[1].values[29]));
    Series empty;
    empty.name = "none";
    EXPECT_EQ(g.legend_text(empty), "none");
    // Just the last value counts: when it is not finite the legend shows the bare name and does
    // not go back to the finite 1 before it.
    Series nan_last = empty;
    nan_last.values = {1, std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(g.legend_text(nan_last), "none");
    nan_last.kind = SeriesKind::Bars; // a bar series with values but no candles
    EXPECT_EQ(g.legend_text(nan_last), "none");

    // Non-finite data at the index is left out; the label and value stay.
    g.series[1].values[0] = INFINITY;
    EXPECT_EQ(g.readout_text(map, view, 76), "9:30  O 100 H 101.15 L 99.19 C 100.78");
}

// What Escape asks of the graph: whether it shows less than everything, and everything again.
TEST_F(GraphState, ZoomedUntilEverythingShows) {
    struct Case {
        double start, count;
        bool zoomed;
    };
    // There are 48 samples. A count of 0, or one of 48 and more, shows everything from start 0,
    // but a start of 3 hides the first samples and counts as zoomed even with count 0.
    const Case cases[] = {{0, 0, false}, {0, 48, false}, {0, 60, false},
                          {0, 20, true}, {3, 0, true},   {28, 20, true}};
    for (const Case& c : cases) {
        Graph g = make(); // 48 demonstration samples
        g.view_start = c.start;
        g.view_count = c.count;
        EXPECT_EQ(g.zoomed(), c.zoomed) << c.start << " " << c.count;
        g.show_everything();
        EXPECT_FALSE(g.zoomed());
    }
}
