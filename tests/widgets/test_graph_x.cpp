// Graph painting on a real server, read back: the polyline in its colour, tick labels and grid,
// the legend's last values, x labels, the crosshair and readout, candles, zoom and pan by wheel
// and drag, and the bad data and tiny plots that must paint safely.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "widgets/graph.h"

#include "draw/primitives.h"
#include "tests/widgets/text_probe.h"
#include "tests/widgets/widget_fixture.h"

namespace {

using namespace widgettest;

const Rgb kWhite{255, 255, 255};
const Rgb kGrid{225, 225, 225};
const Rgb kAxis{150, 150, 150};
const Rgb kRed{200, 30, 30};
const Rgb kBlue{30, 80, 200};

class GraphPaint : public WidgetCanvas {
  protected:
    // A 460 x 300 graph at (10, 10) holding only `values` as "drops/s".
    Graph graph_of(std::vector<double> values) {
        Graph g = make<Graph>(10, 10, 460, 300);
        g.series.clear();
        g.x_labels.clear();
        g.add_line_series("drops/s", kRed, std::move(values));
        return g;
    }

    // The mapping the last draw used.
    static Mapping mapping_of(const Graph& g) {
        return Mapping{g.plot(), g.view_start, g.slot_width(), g.compute_range()};
    }

    // True when a pixel of `colour` lies within `r` pixels of (x, y).
    bool near(Rgb colour, int x, int y, int r = 1) {
        return count(colour, x - r, y - r, x + r + 1, y + r + 1) > 0;
    }

    // Every finite value in view whose point lies in the plot has the series colour there
    // (the lines stop at the plot's frame).
    void expect_points(const Graph& g, const Series& s, Rgb colour) {
        const Mapping map = mapping_of(g);
        const IndexRange view = g.view();
        for (int64_t i = std::max<int64_t>(view.first, 0);
             i < std::min<int64_t>(view.end, static_cast<int64_t>(s.values.size())); ++i) {
            const double v = s.values[static_cast<std::size_t>(i)];
            if (!std::isfinite(v)) continue;
            const int x = map.x(static_cast<double>(i));
            if (x < map.plot.left || x > map.plot.right()) continue;
            EXPECT_TRUE(near(colour, x, map.y(v)))
                << "index " << i << " at " << x << "," << map.y(v);
        }
    }
};

std::vector<double> ramp(int n, double scale = 1.0) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i * scale);
    return v;
}

TEST_F(GraphPaint, PolylineTicksAndGrid) {
    Graph g = graph_of(ramp(10, 10)); // 0 .. 90
    g.draw();
    expect_points(g, g.series[0], kRed);
    const Mapping map = mapping_of(g);
    // Halfway between two points the line is there too.
    const int mx = (map.x(3) + map.x(4)) / 2, my = (map.y(30) + map.y(40)) / 2;
    EXPECT_TRUE(near(kRed, mx, my, 2));

    const std::vector<double> ticks = tick_values(g.compute_range());
    ASSERT_GE(ticks.size(), 5u);
    for (double t : ticks) {
        const int y = map.y(t);
        const std::string label = format_number(t);
        if (y > map.plot.top && y < map.plot.bottom()) {
            EXPECT_EQ(canvas().pixel(map.plot.left + 3, y), kGrid) << t;
        }
        EXPECT_EQ(text_miss(canvas(), font(), map.plot.left - tw(label) - 6, y + 4, label, kText),
                  "")
            << t;
    }
    // The margin fits the widest label: "90" is narrower than the minimum band.
    EXPECT_EQ(g.margin, 56);
    // Axis and plot frame.
    EXPECT_EQ(canvas().pixel(map.plot.left + 200, map.plot.bottom()), kAxis);
    EXPECT_EQ(canvas().pixel(map.plot.right(), map.plot.top + 100), kAxis);
    // Widget fill and its plain frame.
    EXPECT_EQ(canvas().pixel(20, 300), kWhite);
    EXPECT_EQ(canvas().pixel(10, 150), kBorder);
    EXPECT_EQ(canvas().pixel(470, 150), kBorder);
    EXPECT_EQ(painted_outside(10, 10, 471, 311), 0);
}

TEST_F(GraphPaint, WithoutSeriesTheUnitRangeIsLabelledAndNothingPlotted) {
    Graph g = make<Graph>(10, 10, 460, 300);
    g.series.clear();
    g.view_count = 1000; // beyond the data
    g.draw();
    const Mapping map = mapping_of(g);
    const std::vector<std::string> expected = {"0", "0.2", "0.4", "0.6", "0.8", "1"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string& label = expected[i];
        EXPECT_EQ(text_miss(canvas(), font(), map.plot.left - tw(label) - 6,
                            map.y(0.2 * static_cast<double>(i)) + 4, label, kText),
                  "")
            << label;
    }
    // No legend, no line, no x label: inside the plot only the grid.
    EXPECT_EQ(count(kText, map.plot.left, 10, 471, 311), 0);
    EXPECT_GT(count(kGrid, map.plot.left, map.plot.top, map.plot.right(), map.plot.bottom()), 0);
}

// The legend sits in a band above the plot: the title, then each series' swatch and last
// value, on one line while they fit; nothing of it lies inside the plot.
TEST_F(GraphPaint, LegendAboveThePlotSaysWhatItShowsAndEachLastValue) {
    Graph g = graph_of({5, 7, 12.5});
    g.title = "eth0";
    g.add_line_series("softnet/s", kBlue, {1, 2, 3, 4});
    g.add_line_series("empty", {0, 0, 0}, {});
    g.draw();
    const PlotRect plot = g.plot();
    EXPECT_EQ(g.top_band, kLegendPitch);
    EXPECT_EQ(plot.top, 10 + 6 + kLegendPitch);
    const int baseline = 10 + GraphSizes{}.legend_baseline;
    int x = plot.left;
    EXPECT_EQ(text_miss(canvas(), font(), x, baseline, "eth0", kText), "");
    x += tw("eth0") + kLegendGap;
    const std::vector<std::string> texts = {"drops/s 12.5", "softnet/s 4", "empty"};
    const std::vector<Rgb> colours = {kRed, kBlue, {0, 0, 0}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(text_miss(canvas(), font(), x + kLegendSwatch, baseline, texts[k], kText), "")
            << k;
        EXPECT_EQ(canvas().pixel(x + 9, baseline - 4), colours[k]) << k;
        x += kLegendSwatch + tw(texts[k]) + kLegendGap;
    }
    EXPECT_EQ(count(kText, plot.left + 1, plot.top + 1, plot.right(), plot.bottom()), 0);
}

// A series of one value has no line to draw: it shows as a dot at its point.
TEST_F(GraphPaint, ASingleSampleIsADot) {
    Graph g = graph_of({61.03});
    g.draw();
    const Mapping map = mapping_of(g);
    const int x = map.x(0), y = map.y(61.03);
    EXPECT_EQ(canvas().pixel(x, y), kRed);
    EXPECT_EQ(canvas().pixel(x - kDotRadius, y + kDotRadius), kRed);
    EXPECT_NE(canvas().pixel(x - kDotRadius - 2, y), kRed);
}

TEST_F(GraphPaint, XLabelsOfAHistoryEveryTenSeconds) {
    std::vector<std::string> labels(120);
    for (int i = 0; i < 120; i += 10)
        labels[static_cast<std::size_t>(i)] = std::to_string(i) + "s";
    Graph g = graph_of(ramp(120));
    g.x_labels = labels;
    g.draw();
    const Mapping map = mapping_of(g);
    const int64_t step = x_label_step(map.plot.width, 120, tw("110s"));
    ASSERT_EQ(step, 30); // 396 pixels: 4 labels wanted
    for (int i = 0; i < 120; i += static_cast<int>(step)) {
        const int x = map.x(i);
        EXPECT_EQ(canvas().pixel(x, map.plot.bottom() + 3), kAxis) << i;
        const std::string& label = labels[static_cast<std::size_t>(i)];
        EXPECT_EQ(
            text_miss(canvas(), font(), x - tw(label) / 2, map.plot.bottom() + 16, label, kText),
            "")
            << i;
    }
    // Between the tick lines the band stays empty.
    EXPECT_EQ(canvas().pixel(map.x(15), map.plot.bottom() + 3), kWhite);
}

TEST_F(GraphPaint, CrosshairAndReadoutUnderThePointer) {
    Graph g = graph_of(ramp(20, 5));
    g.x_labels = std::vector<std::string>(20, "");
    g.x_labels[8] = "t8";
    g.draw(); // settles the margin
    const Mapping map = mapping_of(g);
    g.pointer_motion(map.x(8), map.plot.top + 60);
    canvas().clear(kBackdrop);
    g.draw();

    const std::string readout = g.readout_text(map, g.view(), g.hover_x);
    EXPECT_EQ(readout, "t8  drops/s 40");
    // The box sits in the plot, below the legend's band, and hides none of the legend.
    const int bx = readout_x(g.hover_x, map.plot.right(), tw(readout));
    const int by = map.plot.top + 4;
    EXPECT_EQ(readout_top(map.plot), by);
    EXPECT_EQ(text_miss(canvas(), font(), bx + 4, by + 12, readout, kText), "");
    EXPECT_EQ(canvas().pixel(bx, by), kAxis);
    EXPECT_EQ(canvas().pixel(bx + tw(readout) + 8, by + 16), kAxis);
    EXPECT_EQ(text_miss(canvas(), font(), map.plot.left + kLegendSwatch,
                        10 + GraphSizes{}.legend_baseline, g.legend_text(g.series[0]), kText),
              "");

    // Dashed lines: some pixels on, some off along each.
    int on = 0, length = 0;
    for (int y = map.plot.top + 40; y < map.plot.bottom() - 1; ++y, ++length)
        if (canvas().pixel(g.hover_x, y) == kAxis) ++on;
    EXPECT_GT(on, length / 4);
    EXPECT_LT(on, length * 3 / 4);
    on = length = 0;
    for (int x = map.plot.left + 1; x < map.plot.left + 80; ++x, ++length)
        if (canvas().pixel(x, g.hover_y) == kAxis) ++on;
    EXPECT_GT(on, length / 4);
    EXPECT_LT(on, length * 3 / 4);

    // Outside the plot there is neither crosshair nor readout.
    g.pointer_motion(map.plot.left - 3, map.plot.top + 60);
    canvas().clear(kBackdrop);
    g.draw();
    EXPECT_EQ(
        count(kAxis, map.plot.left + 1, map.plot.top + 1, map.plot.right(), map.plot.bottom()), 0);
}

TEST_F(GraphPaint, CandlesInUpAndDownColoursWithAFlatBodyOnePixelHigh) {
    Graph g = make<Graph>(10, 10, 460, 300);
    g.series.resize(1);
    Series& s = g.series[0];
    s.candles = {{10, 14, 8, 12}, {12, 13, 7, 9}, {9, 11, 8, 9}};
    g.draw();
    const Mapping map = mapping_of(g);
    const Rgb up = s.up_colour, down = s.down_colour;
    EXPECT_EQ(canvas().pixel(map.x(0) + 3, map.y(11)), up); // body
    EXPECT_EQ(canvas().pixel(map.x(0), map.y(13.5)), up);   // wick
    EXPECT_EQ(canvas().pixel(map.x(1) + 3, map.y(10.5)), down);
    EXPECT_EQ(canvas().pixel(map.x(2) + 3, map.y(9)), up); // close == open: up, 1 high
    EXPECT_EQ(canvas().pixel(map.x(2) + 3, map.y(9) + 1), kWhite);
    EXPECT_EQ(canvas().pixel(map.x(2) + 3, map.y(9) - 1), kWhite);

    s.kind = SeriesKind::Bars;
    canvas().clear(kBackdrop);
    g.draw();
    const int k = std::max(1, static_cast<int>(map.slot * 0.35));
    EXPECT_EQ(canvas().pixel(map.x(0) - k, map.y(10)), up);     // open tick, left
    EXPECT_EQ(canvas().pixel(map.x(0) + k - 1, map.y(12)), up); // close tick, right
    EXPECT_EQ(canvas().pixel(map.x(0) + 3, map.y(11.5)), kWhite);
}

TEST_F(GraphPaint, WheelZoomAndDragPanRepaintTheView) {
    Graph g = graph_of(ramp(120));
    g.draw();
    const PlotRect plot = g.plot();
    ASSERT_TRUE(g.pointer_press(plot.left + plot.width / 2, plot.top + 50, 4));
    EXPECT_DOUBLE_EQ(g.view_count, 96);
    EXPECT_DOUBLE_EQ(g.view_start, 12);
    canvas().clear(kBackdrop);
    g.draw();
    expect_points(g, g.series[0], kRed);
    // The y range follows the data in view.
    EXPECT_GT(g.compute_range().lo, 6);

    ASSERT_TRUE(g.pointer_press(300, 150, 1));
    const double slot = g.slot_width();
    g.pointer_motion(300 - static_cast<int>(slot * 5), 150);
    g.pointer_release();
    g.pointer_leave(); // no readout over the line
    EXPECT_NEAR(g.view_start, 17, 0.2);
    canvas().clear(kBackdrop);
    g.draw();
    expect_points(g, g.series[0], kRed);
}

TEST_F(GraphPaint, AViewPartWayThroughASlotKeepsItsLinesInThePlot) {
    // Five of ten indices in view, so a slot is a fifth of the plot wide. A start part-way
    // through a slot takes in an index on each side whose point lies outside the plot: to the
    // left of it (over the value labels) when the start is past half a slot, to the right
    // (past the widget's edge) when it is short of it.
    for (double start : {0.1, 0.4, 0.9, 4.6}) {
        canvas().clear(kBackdrop);
        Graph g = graph_of(ramp(10, 10));
        g.x_labels = {"0s", "", "", "", "", "", "", "", "", ""};
        g.view_count = 5;
        g.view_start = start;
        g.draw();
        const PlotRect p = g.plot();
        const int in_plot = count(kRed, p.left, p.top, p.right() + 1, p.bottom() + 1);
        EXPECT_GT(in_plot, 0) << start;
        // Above the plot only the legend's swatch is red.
        EXPECT_EQ(count(kRed, 0, p.top, kCanvasWidth, kCanvasHeight), in_plot) << start;
        EXPECT_EQ(painted_outside(10, 10, 471, 311), 0) << start;
    }
}

TEST_F(GraphPaint, FlatSeriesGetASpanWithDistinctLabels) {
    struct Case {
        double value;
        std::vector<std::string> labels;
        bool at_bottom; // else at mid-height
    };
    const std::vector<Case> cases = {
        {0, {"0", "0.2", "0.4", "0.6", "0.8", "1"}, true},
        {5, {"4.6", "4.8", "5", "5.2", "5.4"}, false},
        {3e6, {"2700000", "2800000", "2900000", "3000000", "3100000", "3200000", "3300000"}, false},
    };
    for (const Case& c : cases) {
        canvas().clear(kBackdrop);
        Graph g = graph_of(std::vector<double>(30, c.value));
        g.draw();
        const Mapping map = mapping_of(g);
        const std::vector<AxisTick> ticks = y_axis_ticks(g.compute_range());
        ASSERT_EQ(ticks.size(), c.labels.size()) << c.value;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_EQ(ticks[i].label, c.labels[i]) << c.value;
            EXPECT_EQ(text_miss(canvas(), font(), map.plot.left - tw(c.labels[i]) - 6,
                                map.y(ticks[i].value) + 4, c.labels[i], kText),
                      "")
                << c.value << " " << c.labels[i];
        }
        const int y = c.at_bottom ? map.plot.bottom() : map.plot.top + map.plot.height / 2;
        EXPECT_TRUE(near(kRed, map.x(15), y, 1)) << c.value;
    }
}

TEST_F(GraphPaint, MissingValuesLeaveGapsAndHugeOnesAreClamped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Graph g = graph_of({1, 2, 3, nan, 5, 6, inf, 8, 9, 10});
    g.draw();
    const Mapping map = mapping_of(g);
    expect_points(g, g.series[0], kRed);
    // No line through the slots of index 3 and 6.
    for (int i : {3, 6})
        EXPECT_EQ(count(kRed, map.x(i) - 5, map.plot.top, map.x(i) + 6, map.plot.bottom()), 0) << i;
    // The range is that of the finite values.
    EXPECT_LT(g.compute_range().hi, 11);

    // A fixed range far below huge data: every point is clamped, nothing wraps around.
    canvas().clear(kBackdrop);
    Graph huge = graph_of({1e300, -1e300, 1e300, std::numeric_limits<double>::max()});
    huge.auto_range = false;
    huge.fixed_min = 0;
    huge.fixed_max = 1;
    huge.view_start = -0.5;
    huge.draw();
    // Between the first two points the line runs from far above to far below the window.
    const Mapping huge_map = mapping_of(huge);
    EXPECT_GT(count(kRed, huge_map.x(0), 150, huge_map.x(1) + 1, 151), 0);
}

TEST_F(GraphPaint, PlotWithoutSizeDrawsOnlyTheWidget) {
    for (auto size : {std::pair{64, 200}, std::pair{300, 32}, std::pair{20, 10}}) {
        canvas().clear(kBackdrop);
        Graph g = make<Graph>(10, 10, size.first, size.second);
        g.add_line_series("x", kRed, ramp(50));
        g.hover = true;
        g.hover_x = 10 + size.first - 8;
        g.hover_y = 20;
        g.draw();
        EXPECT_EQ(count(kRed, 0, 0, kCanvasWidth, kCanvasHeight), 0) << size.first;
        EXPECT_EQ(count(kAxis, 0, 0, kCanvasWidth, kCanvasHeight), 0) << size.first;
        EXPECT_EQ(painted_outside(10, 10, 11 + size.first, 11 + size.second), 0) << size.first;
        EXPECT_EQ(canvas().pixel(10, 10), kBorder);
    }
}

TEST_F(GraphPaint, ThemedBoxCarriesTheFrame) {
    use_theme("github-dark");
    Graph g = graph_of(ramp(30));
    g.draw();
    expect_points(g, g.series[0], kRed);
    // No plain frame: the rounded box leaves its corner pixel alone.
    const Style style = find_style(*fonts(), "");
    EXPECT_NE(canvas().pixel(10, 10), style.border_rgb);
}

TEST_F(GraphPaint, HiddenGraphPaintsNothing) {
    Graph g = graph_of(ramp(30));
    g.visible = false;
    g.draw();
    EXPECT_EQ(painted_outside(0, 0, 0, 0), 0);
}

} // namespace
