// The graph's numeric rules without a display: demonstration data, number labels, range and
// ticks (with the flat and huge data that used to hang or overflow them), margin, plot
// rectangle, mappings, label steps, hover index, zoom and pan limits.
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "widgets/graph_model.h"

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Series line(std::vector<double> values) {
    Series s;
    s.name = "s";
    s.values = std::move(values);
    return s;
}

// The auto range of one line series with everything in view.
YRange range_of(std::vector<double> values) {
    const std::vector<Series> series{line(std::move(values))};
    const std::size_t n = max_series_length(series);
    return compute_range(series, index_range(0, static_cast<double>(n), n), true, 0, 1);
}

std::vector<std::string> labels(const std::vector<double>& ticks) {
    std::vector<std::string> out;
    for (double t : ticks)
        out.push_back(format_number(t));
    return out;
}

// A 920 x 230 graph at (20, 30) with the default margins: plot 856 x 198 at (76, 36).
Mapping wide_mapping(double view_start, double n, YRange range) {
    Mapping map;
    map.plot = plot_rect(20, 30, 940, 260, 56, 20);
    map.view_start = view_start;
    map.slot = slot_width(map.plot.width, n);
    map.range = range;
    return map;
}

} // namespace

TEST(GraphDemo, CandlesFollowTheGeneratorInDoubles) {
    const std::vector<Candle> candles = demo_candles();
    ASSERT_EQ(candles.size(), 48u);
    EXPECT_EQ(candles[0].open, 100.0);
    EXPECT_EQ(candles[0].high, 101.14646809289833);
    EXPECT_EQ(candles[0].low, 99.19002655110324);
    EXPECT_EQ(candles[0].close, 100.78068544572282);
    for (std::size_t i = 1; i < candles.size(); ++i) {
        const Candle& c = candles[i];
        EXPECT_EQ(c.open, candles[i - 1].close) << i;
        EXPECT_GE(c.high, std::max(c.open, c.close)) << i;
        EXPECT_LE(c.low, std::min(c.open, c.close)) << i;
    }
}

TEST(GraphDemo, MovingAverageAndClockLabels) {
    const std::vector<Candle> candles = demo_candles();
    const std::vector<double> ma = moving_average_of_closes(candles);
    ASSERT_EQ(ma.size(), 48u);
    EXPECT_EQ(ma[0], candles[0].close);
    EXPECT_DOUBLE_EQ(ma[1], (candles[0].close + candles[1].close) / 2);
    double sum = 0;
    for (int j = 3; j <= 7; ++j)
        sum += candles[j].close;
    EXPECT_DOUBLE_EQ(ma[7], sum / 5);

    const std::vector<std::string> x = demo_x_labels();
    ASSERT_EQ(x.size(), 48u);
    EXPECT_EQ(x[0], "9:30");
    EXPECT_EQ(x[1], "10:00");
    EXPECT_EQ(x[29], "24:00");
    EXPECT_EQ(x[47], "33:00");
}

TEST(GraphFormat, TwoDecimalsWithoutTrailingZeros) {
    struct Case {
        double x;
        const char* text;
    };
    const std::vector<Case> cases = {
        {2.5, "2.5"},         {100.0, "100"},   {0.004, "0"},    {-0.004, "-0"},
        {0.0, "0"},           {-2.25, "-2.25"}, {0.1, "0.1"},    {1e6, "1000000"},
        {12.345678, "12.35"}, {kInf, "inf"},    {-kInf, "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_number(c.x), c.text) << c.x;
    EXPECT_NE(format_number(kNan).find("nan"), std::string::npos);
    // The largest double fits the buffer whole: 309 digits.
    EXPECT_EQ(format_number(DBL_MAX).size(), 309u);
    EXPECT_EQ(format_number(-DBL_MAX).size(), 310u);
}

TEST(GraphRange, NoSeriesGivesZeroToOneWithTicksOfAFifth) {
    const YRange r = compute_range({}, index_range(0, 0, 0), true, 0, 1);
    EXPECT_EQ(r.lo, 0.0);
    EXPECT_EQ(r.hi, 1.0);
    EXPECT_EQ(tick_step(r), 0.2);
    EXPECT_EQ(labels(tick_values(r)),
              (std::vector<std::string>{"0", "0.2", "0.4", "0.6", "0.8", "1"}));
}

TEST(GraphRange, PadsTheFiniteDataInViewOnly) {
    const YRange r = range_of({0, 10, kNan, 5, kInf, -kInf});
    EXPECT_DOUBLE_EQ(r.lo, -0.6 - 1e-9);
    EXPECT_DOUBLE_EQ(r.hi, 10.6 + 1e-9);

    // Only indices floor(1.5) .. ceil(1.5 + 2) - 1 = 1 .. 3 count.
    const std::vector<Series> series{line({-100, 4, 6, 8, 100})};
    const YRange view = compute_range(series, index_range(1.5, 2, 5), true, 0, 1);
    EXPECT_DOUBLE_EQ(view.lo, 4 - 0.24 - 1e-9);
    EXPECT_DOUBLE_EQ(view.hi, 8 + 0.24 + 1e-9);

    // All values not finite: nothing to range, as with no data.
    const YRange none = range_of({kNan, kInf});
    EXPECT_EQ(none.lo, 0.0);
    EXPECT_EQ(none.hi, 1.0);
}

TEST(GraphRange, CandlesRangeByLowAndHighAndSkipIncompleteRecords) {
    Series s;
    s.kind = SeriesKind::Candles;
    s.candles = {{10, 12, 9, 11}, {11, 50, kNan, 12}, {12, 13, 8, 9}};
    s.values = {1000}; // not drawn by a candle series
    const YRange r = compute_range({s}, index_range(0, 3, 3), true, 0, 1);
    EXPECT_DOUBLE_EQ(r.lo, 8 - 0.3 - 1e-9);
    EXPECT_DOUBLE_EQ(r.hi, 13 + 0.3 + 1e-9);
}

TEST(GraphRange, FixedRangeIsUsedAsGiven) {
    const YRange r = compute_range({line({100})}, index_range(0, 1, 1), false, -3, 7);
    EXPECT_EQ(r.lo, -3.0);
    EXPECT_EQ(r.hi, 7.0);
}

TEST(GraphTicks, StepIsOneTwoOrFiveTimesAPowerOfTen) {
    struct Case {
        double lo, hi, step;
    };
    const std::vector<Case> cases = {{0, 1, 0.2}, {0, 6, 1},        {0, 12, 2},      {0, 30, 5},
                                     {0, 50, 10}, {-300, 300, 100}, {0, 0.06, 0.01}, {5, 5, 0},
                                     {7, 3, 0},   {0, kInf, 0},     {kNan, 1, 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(tick_step({c.lo, c.hi}), c.step) << c.lo << " .. " << c.hi;
}

// Labels in order of their ticks, all different and never "-0".
void expect_readable_axis(const std::vector<AxisTick>& axis, const std::string& what) {
    for (std::size_t k = 0; k < axis.size(); ++k) {
        EXPECT_TRUE(std::isfinite(axis[k].value)) << what;
        EXPECT_NE(axis[k].label, "-0") << what;
        if (k == 0) continue;
        EXPECT_GT(axis[k].value, axis[k - 1].value) << what;
        EXPECT_NE(axis[k].label, axis[k - 1].label) << what;
    }
}

// Flat data used to get a range only 2e-9 wide, labelled "-0 -0 -0 -0 -0 0 0 0 0 0 0" on an idle
// host and "5" eleven times for a constant 5; from about 3e6 on the step was lost in the rounding
// of t, and from 2^24 on the pad vanished altogether. Now it gets a span of its own.
TEST(GraphTicks, FlatDataGetsASpanAndDistinctLabels) {
    struct Case {
        std::vector<double> values;
        double lo, hi;
        std::vector<std::string> labels; // empty: only the rules of expect_readable_axis
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, 0, 1, {"0", "0.2", "0.4", "0.6", "0.8", "1"}},
        {{5, 5, 5}, 4.5, 5.5, {"4.6", "4.8", "5", "5.2", "5.4"}},
        {{0.3}, 0, 1, {"0", "0.2", "0.4", "0.6", "0.8", "1"}},
        {{-2, -2}, -2.5, -1.5, {"-2.4", "-2.2", "-2", "-1.8", "-1.6"}},
        {{1, 1 + 1e-12}, 0.5, 1.5, {"0.6", "0.8", "1", "1.2", "1.4"}},
        {{3e6, 3e6},
         2.7e6,
         3.3e6,
         {"2700000", "2800000", "2900000", "3000000", "3100000", "3200000", "3300000"}},
        {{1e16, 1e16 + 2}, 9e15, 1.1e16, {}},
        {{DBL_MAX, DBL_MAX}, 9e306, 1.1e307, {}},
    };
    for (const Case& c : cases) {
        const std::string what = format_number(c.values[0]);
        const YRange r = range_of(c.values);
        // Within the data's own rounding: 1 + 1e-12 is ranged around its middle.
        EXPECT_NEAR(r.lo, c.lo, 1e-9 * std::fabs(c.lo)) << what;
        EXPECT_NEAR(r.hi, c.hi, 1e-9 * std::fabs(c.hi)) << what;
        const std::vector<AxisTick> axis = y_axis_ticks(r);
        EXPECT_GE(axis.size(), 3u) << what;
        expect_readable_axis(axis, what);
        if (c.labels.empty()) continue;
        std::vector<std::string> shown;
        for (const AxisTick& t : axis)
            shown.push_back(t.label);
        EXPECT_EQ(shown, c.labels) << what;
    }
}

// A real span is ranged and ticked as before; its labels take the digits its step needs, and
// a zero tick reached from below reads "0".
TEST(GraphTicks, RealSpansKeepTheirRangeAndLabelTheirStep) {
    struct Case {
        std::vector<double> values;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {{0, 10}, {"0", "2", "4", "6", "8", "10"}},
        // Ticks -0.7, -0.6, ... 0: a running sum from -0.7 ends at -2.8e-17 ("-0").
        {{-0.75, 0.05}, {"-0.7", "-0.6", "-0.5", "-0.4", "-0.3", "-0.2", "-0.1", "0"}},
        // A step of 2e-4 needs four digits; two made every label "0".
        {{0.001, 0.002}, {"0.001", "0.0012", "0.0014", "0.0016", "0.0018", "0.002"}},
    };
    for (const Case& c : cases) {
        const std::string what = format_number(c.values[0]);
        const YRange r = range_of(c.values);
        const double pad = (c.values[1] - c.values[0]) * 0.06 + 1e-9;
        EXPECT_DOUBLE_EQ(r.lo, c.values[0] - pad) << what;
        EXPECT_DOUBLE_EQ(r.hi, c.values[1] + pad) << what;
        std::vector<std::string> shown;
        for (const AxisTick& t : y_axis_ticks(r))
            shown.push_back(t.label);
        EXPECT_EQ(shown, c.labels) << what;
    }
}

TEST(GraphTicks, LabelDigitsAndNegativeZero) {
    struct Case {
        double step;
        int decimals;
    };
    for (const Case& c : std::vector<Case>{
             {1, 2}, {0.01, 2}, {0.005, 3}, {0.001, 3}, {2e-4, 4}, {1e-30, kMaxLabelDecimals}})
        EXPECT_EQ(label_decimals(c.step), c.decimals) << c.step;
    EXPECT_EQ(tick_label(-0.0, 2), "0");
    EXPECT_EQ(tick_label(-2.7e-17, 2), "0");
    EXPECT_EQ(tick_label(-0.004, 2), "0");
    EXPECT_EQ(tick_label(-0.25, 2), "-0.25");
    EXPECT_EQ(tick_label(0.0012, 4), "0.0012");
    EXPECT_EQ(tick_label(1e6, 2), "1000000");
}

// A fixed range narrower than the last label digit: the repeated labels are dropped.
TEST(GraphTicks, FixedNarrowAndHugeRangesStayReadable) {
    for (YRange r : {YRange{1, 1 + 1e-11}, YRange{-DBL_MAX, DBL_MAX}, YRange{0, 1e-320},
                     YRange{1e300, 1e300 * (1 + 1e-15)}}) {
        const std::vector<AxisTick> axis = y_axis_ticks(r);
        EXPECT_LE(axis.size(), static_cast<std::size_t>(kMaxTicks));
        expect_readable_axis(axis, format_number(r.lo));
    }
}

TEST(GraphTicks, ZeroTickOfDataStartingAtZeroIsNotNegative) {
    // lo = -25.2 and a step of 100: ceil(-0.252) is -0.
    const std::vector<double> ticks = tick_values(range_of({0, 420}));
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(labels(ticks)[0], "0");
    EXPECT_FALSE(std::signbit(ticks[0]));
}

TEST(GraphTicks, FlatFixedRangeHasOneTickAndReversedOrOpenRangesNone) {
    EXPECT_EQ(tick_values({4, 4}), std::vector<double>{4});
    EXPECT_TRUE(tick_values({7, 3}).empty());
    EXPECT_TRUE(tick_values({0, kInf}).empty());
    EXPECT_TRUE(tick_values({kNan, kNan}).empty());
    EXPECT_TRUE(tick_values({0, 1e-320}).size() <= static_cast<std::size_t>(kMaxTicks));
    // The whole double line: the span overflows, the ticks do not.
    const std::vector<double> wide = tick_values({-DBL_MAX, DBL_MAX});
    ASSERT_FALSE(wide.empty());
    for (double t : wide)
        EXPECT_TRUE(std::isfinite(t));
}

TEST(GraphLayout, MarginAndPlotRectangle) {
    EXPECT_EQ(graph_margin(30, true, 56, 920), 56); // 44 is below the minimum
    EXPECT_EQ(graph_margin(80, true, 56, 920), 94); // the widest label + 14
    EXPECT_EQ(graph_margin(80, true, 56, 240), 80); // at most a third of the width
    EXPECT_EQ(graph_margin(80, true, 56, 150), 56); // but never below the minimum
    EXPECT_EQ(graph_margin(0, false, 10, 920), 14); // no tick
    EXPECT_EQ(graph_margin(INT32_MAX, true, 56, 920), 306);

    const PlotRect plot = plot_rect(20, 30, 940, 260, 56, 20);
    EXPECT_EQ(plot.left, 76);
    EXPECT_EQ(plot.width, 856);
    EXPECT_EQ(plot.top, 36);
    EXPECT_EQ(plot.height, 198);
    EXPECT_EQ(plot.right(), 932);
    EXPECT_EQ(plot.bottom(), 234);
    EXPECT_TRUE(plot.usable());
    EXPECT_FALSE(plot_rect(0, 0, 64, 200, 56, 20).usable()); // 64 wide: width 0
    EXPECT_FALSE(plot_rect(0, 0, 400, 32, 56, 20).usable()); // 32 high: height 0
    EXPECT_FALSE(plot_rect(0, 0, 10, 10, 56, 20).usable());
    // Extreme corners saturate instead of overflowing.
    EXPECT_TRUE(plot_rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 56, 20).usable());
}

TEST(GraphMapping, SlotCentresAndValueRows) {
    const Mapping map = wide_mapping(0, 8, {0, 100}); // slot 107
    EXPECT_EQ(map.slot, 107.0);
    EXPECT_EQ(map.x(0), 76 + 53);
    EXPECT_EQ(map.x(7), 76 + 802);
    EXPECT_EQ(map.y(100), 36);
    EXPECT_EQ(map.y(0), 36 + 198);
    EXPECT_EQ(map.y(50), 36 + 99);
    EXPECT_EQ(map.value_at(36), 100.0);
    EXPECT_EQ(map.value_at(36 + 198), 0.0);
    EXPECT_EQ(slot_width(856, 0), 856.0);

    const Mapping shifted = wide_mapping(0.5, 8, {0, 100});
    EXPECT_EQ(shifted.x(1), 76 + 107);
}

TEST(GraphMapping, CoordinatesStayInsideWhatXPointHolds) {
    const Mapping map = wide_mapping(0, 8, {0, 1});
    for (double v : {1e300, DBL_MAX, -1e300, -DBL_MAX}) {
        const int y = map.y(v);
        EXPECT_TRUE(y >= -32767 && y <= 32767) << v;
        EXPECT_GT(std::abs(y), 32000) << v;
    }
    EXPECT_EQ(map.x(1e18), 32767);
    EXPECT_EQ(map.x(-1e18), -32767);
    EXPECT_EQ(to_coord(kNan), 0);
    EXPECT_EQ(to_coord(kInf), 32767);

    // The whole double line as a fixed range: the span overflows, the mapping does not.
    const Mapping all = wide_mapping(0, 8, {-DBL_MAX, DBL_MAX});
    EXPECT_EQ(all.y(0), 36 + 99);
    EXPECT_EQ(all.y(DBL_MAX), 36);
    EXPECT_EQ(all.y(-DBL_MAX), 36 + 198);
    EXPECT_TRUE(std::isfinite(all.value_at(36 + 99)));

    // A huge view start or a tiny visible count.
    EXPECT_EQ(wide_mapping(1e300, 8, {0, 1}).x(0), -32767);
    const Mapping tiny = wide_mapping(0, 1e-300, {0, 1});
    EXPECT_EQ(tiny.x(3), 32767);
}

TEST(GraphMapping, RangeThatDoesNotSpanPlotsAtMidHeight) {
    for (YRange r : {YRange{2e7, 2e7}, YRange{5, 1}, YRange{kNan, 1}, YRange{0, kInf}}) {
        const Mapping map = wide_mapping(0, 8, r);
        EXPECT_EQ(map.y(2e7), 36 + 99) << r.lo << " .. " << r.hi;
        EXPECT_EQ(map.offset(-1), 99);
    }
    EXPECT_EQ(wide_mapping(0, 8, {3, 3}).value_at(100), 3.0);
    // Half of a plot taller than XPoint holds is kept within it too.
    Mapping tall = wide_mapping(0, 8, {3, 3});
    tall.plot.height = 65547;
    EXPECT_EQ(tall.offset(3), 32767);
}

TEST(GraphLabels, StepCountedFromTheFirstIndexInView) {
    struct Case {
        int plot_width;
        double n;
        int label_width;
        int64_t step;
    };
    const std::vector<Case> cases = {
        {856, 60, 0, 7},                       // 856 div 90 = 9 wanted, ceil(60 / 9)
        {856, 120, 0, 14},   {179, 30, 0, 30}, // narrow: one label wanted
        {856, 0, 0, 1},      {856, 3, 0, 1},
        {856, 120, 28, 14},  // "119s" fits 14 slots of 7.1 pixels
        {856, 60, 200, 15},  // a 200-pixel label needs ceil(208 / 14.3) slots
        {400, 100, 120, 32}, // 4 wanted gives 25; a 120-pixel label needs ceil(128 / 4)
    };
    for (const Case& c : cases)
        EXPECT_EQ(x_label_step(c.plot_width, c.n, c.label_width), c.step)
            << c.plot_width << " " << c.n << " " << c.label_width;
    EXPECT_EQ(first_label_index(5, 7), 5);
    EXPECT_EQ(first_label_index(-3, 7), 4);
    EXPECT_EQ(first_label_index(-7, 7), 0);
    EXPECT_EQ(first_label_index(-8, 7), 6);
}

// The window's history: every sample labelled "0s", "1s", ... in 7-pixel glyphs on an 856-pixel
// plot. From 3 samples on at least 3 labels show, and neighbours never touch.
TEST(GraphLabels, EveryHistoryFromThreeSamplesShowsThreeLabelsApart) {
    for (int n = 3; n <= 120; ++n) {
        const int widest = 7 * static_cast<int>(std::to_string(n - 1).size() + 1);
        const int64_t step = x_label_step(856, n, widest);
        const int64_t shown = (n + step - 1) / step;
        EXPECT_GE(shown, 3) << n;
        EXPECT_GE(static_cast<double>(step) * slot_width(856, n), widest + kLabelGap) << n;
    }
}

TEST(GraphViewRange, IndicesInViewAndVisibleCount) {
    EXPECT_EQ(visible_count(0, 48), 48.0);
    EXPECT_EQ(visible_count(-5, 48), 48.0);
    EXPECT_EQ(visible_count(100, 48), 48.0);
    EXPECT_EQ(visible_count(10, 48), 10.0);
    EXPECT_EQ(visible_count(kNan, 48), 48.0);

    const IndexRange r = index_range(2.5, 10, 48);
    EXPECT_EQ(r.first, 2);
    EXPECT_EQ(r.end, 13);
    const IndexRange neg = index_range(-3, 10, 48);
    EXPECT_EQ(neg.first, -3);
    EXPECT_EQ(neg.end, 7);
    for (double start : {kNan, kInf, -kInf}) {
        const IndexRange empty = index_range(start, 10, 48);
        EXPECT_GE(empty.first, empty.end) << start;
    }
    const IndexRange far = index_range(1e300, 10, 48);
    EXPECT_GE(far.first, 48);
}

TEST(GraphHover, IndexUnderThePointerStaysInView) {
    const IndexRange view = index_range(0, 8, 8);
    const Mapping map = wide_mapping(0, 8, {0, 1});
    EXPECT_EQ(hover_index(map.plot.left, map, view), 0);
    EXPECT_EQ(hover_index(map.plot.left + 107, map, view), 1);
    EXPECT_EQ(hover_index(map.plot.right() - 1, map, view), 7);
    // Exactly on plot_right the formula gives end; the right edge belongs to the last slot.
    EXPECT_EQ(hover_index(map.plot.right(), map, view), 7);

    const Mapping zero = [] {
        Mapping m;
        m.plot = plot_rect(0, 0, 64, 200, 56, 20);
        m.slot = slot_width(m.plot.width, 8);
        return m;
    }();
    EXPECT_FALSE(hover_index(56, zero, view).has_value());
    EXPECT_FALSE(hover_index(100, map, index_range(kNan, 8, 8)).has_value());
}

TEST(GraphHover, ReadoutBoxStaysLeftOfThePlotsRightEdge) {
    EXPECT_EQ(readout_x(100, 900, 200), 112);
    EXPECT_EQ(readout_x(800, 900, 200), 690);
    EXPECT_EQ(readout_x(800, 900, 1000000), -32767);
}

TEST(GraphZoom, CountsAndStartsWithinTheData) {
    ViewWindow v = zoom_view(0, 10, 100, 0.8, 0.5);
    EXPECT_DOUBLE_EQ(v.count, 8);
    EXPECT_DOUBLE_EQ(v.start, 1);
    std::vector<double> counts;
    for (int i = 0; i < 4; ++i) {
        v = zoom_view(v.start, v.count, 100, 0.8, 0.5);
        counts.push_back(v.count);
    }
    EXPECT_DOUBLE_EQ(counts[0], 6.4);
    EXPECT_DOUBLE_EQ(counts[1], 5.12);
    EXPECT_DOUBLE_EQ(counts[2], 5);
    EXPECT_DOUBLE_EQ(counts[3], 5);

    const ViewWindow short_data = zoom_view(0, 3, 3, 0.8, 0.5);
    EXPECT_EQ(short_data.count, 5.0);
    EXPECT_EQ(short_data.start, 0.0);

    const ViewWindow out = zoom_view(40, 50, 100, 1.25, 1.0);
    EXPECT_DOUBLE_EQ(out.count, 62.5);
    EXPECT_DOUBLE_EQ(out.start, 27.5); // the right edge stays at 90
    const ViewWindow end = zoom_view(40, 50, 100, 1.25, 0);
    EXPECT_DOUBLE_EQ(end.start, 37.5); // 40, limited to max_len - count
    const ViewWindow all = zoom_view(10, 90, 100, 1.25, 0);
    EXPECT_EQ(all.count, 100.0);
    EXPECT_EQ(all.start, 0.0);

    for (double bad : {kNan, kInf, -kInf}) {
        const ViewWindow z = zoom_view(bad, 10, 100, bad, bad);
        EXPECT_TRUE(z.count >= 5 && z.count <= 100) << bad;
        EXPECT_TRUE(z.start >= 0 && z.start <= 100 - z.count) << bad;
    }
}

TEST(GraphZoom, AnchorIsTheFractionOfTheUsablePlot) {
    const PlotRect plot = plot_rect(20, 30, 940, 260, 56, 20);
    EXPECT_EQ(zoom_anchor(76, plot), 0.0);
    EXPECT_EQ(zoom_anchor(76 + 428, plot), 0.5);
    EXPECT_EQ(zoom_anchor(10, plot), 0.0);
    EXPECT_EQ(zoom_anchor(2000, plot), 1.0);
    EXPECT_EQ(zoom_anchor(60, plot_rect(0, 0, 64, 200, 56, 20)), 0.0);
    EXPECT_EQ(zoom_anchor(60, plot_rect(0, 0, 400, 32, 56, 20)), 0.0);
}

TEST(GraphPan, DragAndKeysStayWithinTheData) {
    // 100 pixels to the left with a slot width of 10: ten indices later.
    EXPECT_DOUBLE_EQ(pan_start(3, 500, 400, 10, 20, 100), 13);
    EXPECT_DOUBLE_EQ(pan_start(75, 500, 400, 10, 20, 100), 80); // limited to max_len - N
    EXPECT_DOUBLE_EQ(pan_start(3, 400, 500, 10, 20, 100), 0);
    EXPECT_DOUBLE_EQ(pan_start(3, 400, 500, 10, 200, 100), 0);
    EXPECT_DOUBLE_EQ(pan_start(3, 500, 400, 0, 20, 100), 3); // no slot: no pan
    EXPECT_DOUBLE_EQ(pan_start(3, 500, 400, -4, 20, 100), 3);

    EXPECT_DOUBLE_EQ(step_left(5, 20), 3);
    EXPECT_DOUBLE_EQ(step_left(1, 20), 0);
    EXPECT_DOUBLE_EQ(step_right(5, 20, 100), 7);
    EXPECT_DOUBLE_EQ(step_right(80, 20, 100), 80); // at the end it stays
    EXPECT_DOUBLE_EQ(step_right(0, 100, 50), 0);
}

TEST(GraphSeries, LengthsAndPoints) {
    Series s = line({1, kNan, 3});
    s.candles.resize(5);
    EXPECT_EQ(series_length(s), 5u);
    EXPECT_EQ(drawn_count(s), 3u);
    EXPECT_TRUE(has_point(s, 0));
    EXPECT_FALSE(has_point(s, 1));
    EXPECT_FALSE(has_point(s, 3));
    EXPECT_FALSE(has_point(s, -1));
    s.kind = SeriesKind::Bars;
    EXPECT_EQ(drawn_count(s), 5u);
    EXPECT_TRUE(has_point(s, 4));
    s.kind = static_cast<SeriesKind>(9);
    EXPECT_EQ(drawn_count(s), 0u);
    EXPECT_EQ(max_series_length({}), 0u);
    EXPECT_EQ(max_series_length({line({1}), s, line({1, 2})}), 5u);
}

TEST(GraphModel, TheTopLabelKeepsClearOfTheFrame) {
    struct Case {
        int ascent, inset;
    };
    // 7x13 has an ascent of 11, 12x24 of 20; a font shorter than the base keeps the 6.
    const Case cases[] = {{0, 6}, {8, 6}, {11, 9}, {16, 14}, {20, 18}};
    for (const Case& c : cases) {
        EXPECT_EQ(plot_top_inset(c.ascent), c.inset) << c.ascent;
        // The cell of a label with its baseline 4 below the plot's top starts 2 rows inside.
        const PlotRect p = plot_rect(0, 100, 400, 300, 56, 20, plot_top_inset(c.ascent));
        EXPECT_GE(p.top + 4 - c.ascent, 100 + 2) << c.ascent;
        EXPECT_EQ(p.top + p.height, 300 - 26) << c.ascent; // the bottom stays where it was
    }
}

TEST(GraphModel, TheGraphsSizesFollowTheFontAndTheScale) {
    // At scale 1 with the 13-pixel font they are the graph's own; at 2 with 12x24 (ascent 20,
    // descent 4) each is about twice as large, and the legend's lines never run into each other.
    const GraphSizes one = graph_sizes(1.0, 11, 2);
    const GraphSizes base;
    EXPECT_EQ(one.legend_baseline, base.legend_baseline);
    EXPECT_EQ(one.legend_gap, kLegendGap);
    EXPECT_EQ(one.legend_swatch, kLegendSwatch);
    EXPECT_EQ(one.legend_pitch, base.legend_pitch);
    EXPECT_EQ(one.line_width, base.line_width);
    EXPECT_EQ(one.tick, base.tick);
    EXPECT_EQ(one.x_label_baseline, base.x_label_baseline);
    EXPECT_EQ(one.y_label_drop, base.y_label_drop);
    EXPECT_EQ(one.readout_height, base.readout_height);
    EXPECT_EQ(one.readout_baseline, base.readout_baseline);
    const GraphSizes two = graph_sizes(2.0, 20, 4);
    EXPECT_GE(two.legend_pitch, 24);
    EXPECT_EQ(two.line_width, 4);
    EXPECT_GE(two.readout_height, 24);
    EXPECT_GT(two.readout_baseline, 20);
    EXPECT_GT(two.legend_baseline, 20);
    EXPECT_EQ(two.legend_swatch, 2 * kLegendSwatch);
    const PlotRect p = plot_rect(0, 0, 400, 300, 56, 20);
    EXPECT_EQ(readout_top(p, two.readout_inset), p.top + 8);
}

// A view survives new samples: everything stays everything, a view at the newest sample
// follows it, any other view stays on its samples while the history drops its oldest.
TEST(GraphCarriedView, FollowsTheNewestOrStaysOnItsSamples) {
    struct Case {
        const char* what;
        ViewWindow view;
        std::size_t old_len, new_len, removed;
        ViewWindow expected;
    };
    const Case cases[] = {
        {"everything (count 0)", {0, 0}, 50, 51, 0, {0, 0}},
        {"everything after R", {0, 50}, 50, 51, 0, {0, 0}},
        {"newest, growing", {30, 20}, 50, 51, 0, {31, 20}},
        {"newest, full history", {100, 20}, 120, 120, 1, {100, 20}},
        {"newest after a pan that stopped short", {29.6, 20}, 50, 51, 0, {31, 20}},
        {"older samples, growing", {10, 20}, 50, 51, 0, {10, 20}},
        {"older samples, full history", {10, 20}, 120, 120, 1, {9, 20}},
        {"three samples later", {29, 56}, 120, 120, 3, {26, 56}},
        {"its samples are gone: the oldest held", {1, 20}, 120, 120, 3, {0, 20}},
        {"wider than the data now: everything", {0, 30}, 40, 20, 20, {0, 0}},
        {"not a number", {NAN, 5}, 40, 41, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        const ViewWindow got = carried_view(c.view, c.old_len, c.new_len, c.removed);
        EXPECT_DOUBLE_EQ(got.start, c.expected.start) << c.what;
        EXPECT_DOUBLE_EQ(got.count, c.expected.count) << c.what;
    }
}

// The legend sits above the plot, on as many lines as its items need, so that it never
// covers the data.
TEST(GraphLegend, ItemsWrapIntoTheBandAboveThePlot) {
    struct Case {
        const char* what;
        std::vector<int> widths;
        std::vector<int> xs, lines;
        int band;
    };
    const Case cases[] = {
        {"nothing", {}, {}, {}, 0},
        {"one line", {98, 150, 150}, {76, 190, 356}, {0, 0, 0}, 16},
        {"wraps", {98, 300, 300, 300}, {76, 190, 506, 76}, {0, 0, 0, 1}, 32},
        {"wider than the plot: a line of its own", {2000, 50}, {76, 76}, {0, 1}, 32},
    };
    for (const Case& c : cases) {
        const std::vector<LegendPlace> places = legend_layout(c.widths, 76, 932);
        std::vector<int> xs, lines;
        for (const LegendPlace& p : places) {
            xs.push_back(p.x);
            lines.push_back(p.line);
        }
        EXPECT_EQ(xs, c.xs) << c.what;
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_EQ(legend_band(places), c.band) << c.what;
    }
    const PlotRect below = plot_rect(20, 70, 940, 290, 56, 20, 6, 32);
    EXPECT_EQ(below.top, 108);
    EXPECT_EQ(below.height, 220 - 20 - 12 - 32);
    // The top label's room and the band add up.
    const PlotRect both = plot_rect(20, 70, 940, 290, 56, 20, plot_top_inset(20), 48);
    EXPECT_EQ(both.top, 70 + 18 + 48);
    EXPECT_EQ(both.top + both.height, 290 - 26);
}
