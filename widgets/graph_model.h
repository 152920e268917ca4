// The graph's data (series of values or open/high/low/close records) and the numeric rules it
// draws and reacts by: the demonstration data, number labels, the y range and its ticks, the
// label band, the plot rectangle, the index and value mappings, zoom and pan limits and the
// index under the pointer. No display is needed for any of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/rgb.h"

struct Candle {
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
};

enum class SeriesKind : int32_t { Line = 0, Bars = 1, Candles = 2 };

struct Series {
    std::string name;
    Rgb colour{0, 100, 200};
    SeriesKind kind = SeriesKind::Line;
    std::vector<double> values;   // drawn by a Line series
    std::vector<Candle> candles;  // drawn by a Bars or Candles series
    Rgb up_colour{0, 150, 0};     // close >= open
    Rgb down_colour{200, 30, 30}; // close < open
};

// The larger of the series' value and candle counts.
std::size_t series_length(const Series& series);
// The longest series' length; 0 without series.
std::size_t max_series_length(const std::vector<Series>& series);
// How many entries the vector that the series' kind draws holds.
std::size_t drawn_count(const Series& series);
// True when entry i of the drawn vector exists and is finite (all four numbers of a candle):
// only such entries are plotted, ranged and read out.
bool has_point(const Series& series, int64_t i);

// The 48 demonstration candles: a random walk from 100 driven by a linear congruential
// generator whose state starts at 12345.
std::vector<Candle> demo_candles();
// Mean of the closes of candles max(0, i - 4) .. i for every i.
std::vector<double> moving_average_of_closes(const std::vector<Candle>& candles);
// "9:30", "10:00", ... "33:00": 48 labels half an hour apart.
std::vector<std::string> demo_x_labels();

// Two decimals, then trailing zeros and a trailing point removed: 2.5, 100, 0, -0, nan, inf.
std::string format_number(double x);

// N: `view_count` when 0 < view_count <= max_len, else max_len.
double visible_count(double view_count, std::size_t max_len);

// Indices first = floor(view_start) .. end = ceil(view_start + n), end excluded. Both are kept
// within max_len + 1 of 0, which changes nothing that is drawn; a non-finite start gives an
// empty range.
struct IndexRange {
    int64_t first = 0;
    int64_t end = 0;
};
IndexRange index_range(double view_start, double n, std::size_t max_len);

struct YRange {
    double lo = 0.0;
    double hi = 1.0;
};

// The padded range of the finite data in view; (0, 1) when there is none. The data is limited
// to +-1e307 first so that the padded span stays a finite double. Data whose span is at most
// kFlatSpan times its size (its largest magnitude, at least 1) is flat and takes flat_range
// of its middle.
constexpr double kFlatSpan = 1e-9;
YRange data_range(const std::vector<Series>& series, IndexRange view);
// The range of flat data at v: v +- max(0.5, |v| / 10), moved to start or end at 0 when that
// would cross 0 (so 0 gives 0 .. 1, 0.3 gives 0 .. 1, 5 gives 4.5 .. 5.5).
YRange flat_range(double v);
// The fixed range as given, or the data range.
YRange compute_range(const std::vector<Series>& series, IndexRange view, bool auto_range,
                     double fixed_min, double fixed_max);

// True when values can be mapped into the range: both ends finite and hi > lo. Otherwise
// everything sits at mid-height.
bool range_spans(YRange range);

// 1, 2 or 5 times a power of ten, about a sixth of the range; 0 when the range does not span.
double tick_step(YRange range);
// The multiples k * step from ceil(lo / step) on while they are <= hi (0 rather than -0). The
// list stops early when a multiple no longer exceeds the one before (a step below half an ulp)
// and after kMaxTicks. A flat range (lo == hi) has the single tick lo; a range that is reversed
// or not finite has none.
constexpr int kMaxTicks = 64;
std::vector<double> tick_values(YRange range);

// Digits after the point that labels of ticks `step` apart need: 2 (as format_number), or as
// many as a step below 0.01 needs, at most kMaxLabelDecimals.
constexpr int kMaxLabelDecimals = 12;
int label_decimals(double step);
// A tick label: `decimals` digits, then trailing zeros and a trailing point removed; a value
// that rounds to zero reads "0", never "-0".
std::string tick_label(double t, int decimals);

// The y axis: the ticks of a range with their labels, in order and all different (of ticks
// whose labels would read the same only the first is kept).
struct AxisTick {
    double value = 0.0;
    std::string label;
};
std::vector<AxisTick> y_axis_ticks(YRange range);

// Width of the y-label band: the widest tick label + 14 (14 without ticks), at most a third of
// the widget's width, at least min_margin.
int graph_margin(int widest_label, bool any_tick, int min_margin, int widget_width);

struct PlotRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    // Zero or negative sizes leave nothing to draw in and nothing to divide by.
    bool usable() const { return width > 0 && height > 0; }
};
// The plot inside the graph: `margin` left of it for the y labels, 8 right of it, `top_inset`
// and `top_band` (the legend's lines, which sit above the plot) above it and
// `bottom_margin` + 6 below it.
PlotRect plot_rect(int left, int top, int right, int bottom, int margin, int bottom_margin,
                   int top_inset = 6, int top_band = 0);

// The room above the plot that keeps the top y label, drawn with its baseline 4 pixels below
// the plot's top, two rows clear of the legend's band or the graph's frame: at least 6.
int plot_top_inset(int font_ascent);

// plot_width / n when n > 0, else plot_width.
double slot_width(int plot_width, double n);

// Keeps a computed coordinate within what an XPoint holds (+-32767); NaN gives 0.
int to_coord(double d);

// Maps indices and values into window pixels.
struct Mapping {
    PlotRect plot;
    double view_start = 0.0;
    double slot = 0.0;
    YRange range;

    // plot_left + trunc((i - view_start + 0.5) * slot): the centre of index i's slot.
    int x(double i) const;
    // plot_top + trunc(offset(v)).
    int y(double v) const;
    // trunc((hi - v) / (hi - lo) * plot_height), kept within +-32767 pixels; half the plot's
    // height when the range does not span. v must be finite.
    int offset(double v) const;
    // The value under window row py: hi - (py - plot_top) / plot_height * (hi - lo).
    double value_at(int py) const;
};

// Label step of the x axis: ceil(n / wanted), at least 1, where wanted is 1 for a plot
// narrower than 180 pixels and plot_width / 90 otherwise; raised, when needed, until labels
// `label_width` pixels wide (the widest in view) stand kLabelGap pixels apart.
constexpr int kLabelGap = 8;
int64_t x_label_step(int plot_width, double n, int label_width);
// The first index >= 0 that is `first` plus a multiple of `step`.
int64_t first_label_index(int64_t first, int64_t step);

// The index under window column px: floor((px - plot_left) / slot + view_start), kept within
// the indices in view (the plot's right edge belongs to the last of them). None when the plot
// is not usable or nothing is in view.
std::optional<int64_t> hover_index(int px, const Mapping& map, IndexRange view);

// The pitch of the legend's lines.
constexpr int kLegendPitch = 16;
// Top of the readout box: `inset` inside the plot, below the legend, which sits above the plot,
// so that the box never covers it.
int readout_top(const PlotRect& plot, int inset = 4);

// The graph's own sizes, for its font and scale: at scale 1 with a 13-pixel font (ascent 11,
// descent 2) the legend's first baseline 18 below the top and its pitch 16, its items
// kLegendGap apart and a series' swatch kLegendSwatch wide, its lines' and the data's width 2,
// the x ticks 4 long and the x labels' baseline 16 below the plot, the y labels 6 left of it,
// and the readout 16 high with its text 4 in and 12 down, 4 inside the plot.
struct GraphSizes {
    int legend_baseline = 18;
    int legend_pitch = kLegendPitch;
    int legend_gap = 16;
    int legend_swatch = 24;
    int line_width = 2;
    int tick = 4;
    int x_label_baseline = 16;
    int y_label_gap = 6;
    int y_label_drop = 4; // the y label's baseline below its tick
    int readout_height = 16, readout_pad = 4, readout_baseline = 12, readout_inset = 4;
};
GraphSizes graph_sizes(double scale, int ascent, int descent);

// Start of the readout box: min(hover_x + 12, plot_right - text_width - 10), kept within
// +-32767 for a readout wider than that.
int readout_x(int hover_x, int plot_right, int text_width);

// A view: first index and visible count.
struct ViewWindow {
    double start = 0.0;
    double count = 0.0;
};

// Zoom by `factor` keeping the fraction `anchor` of the plot in place: count = max(5,
// min(factor * n, max_len)), start moved to keep the anchor and limited to 0 .. max_len - count.
ViewWindow zoom_view(double view_start, double n, std::size_t max_len, double factor,
                     double anchor);
// The wheel's anchor: (x - plot_left) / plot_width limited to [0, 1]; 0 for an unusable plot.
double zoom_anchor(int x, const PlotRect& plot);
// Start after a drag from drag_x to x: drag_start + (drag_x - x) / slot within 0 ..
// max(0, max_len - n). The start stays where it is when the slot width is not positive.
double pan_start(double drag_start, int drag_x, int x, double slot, double n, std::size_t max_len);
// Left and Right keys: a tenth of the view, within 0 .. max(0, max_len - n).
double step_left(double view_start, double n);
double step_right(double view_start, double n, std::size_t max_len);

// The view once the data changed under it: `removed` samples went from the start of data that
// held `old_len`, which now holds `new_len`. A view of everything (count 0, or all of the old
// data) still shows everything; a view that showed the newest sample follows the newest with
// its count; any other view stays on the same samples, moved back by those removed, for as
// long as they are held (it stops at the oldest sample held).
ViewWindow carried_view(ViewWindow view, std::size_t old_len, std::size_t new_len,
                        std::size_t removed);

// The legend above the plot: its items (the graph's title, then each series' swatch and text)
// left to right from `left`, kLegendGap apart, on a new line whenever the next one would pass
// `right`; an item wider than the whole width gets a line of its own.
constexpr int kLegendGap = 16;
// A series' entry: its swatch line (three quarters of kLegendSwatch) and a gap before its
// text. The legend's first baseline (GraphSizes) puts its text in the band, clear of the plot
// that starts below it.
constexpr int kLegendSwatch = 24;
// Half the side of the square that stands for a single value of a line series, at least (it
// grows with the line's width).
constexpr int kDotRadius = 2;
struct LegendPlace {
    int x = 0;
    int line = 0;
};
std::vector<LegendPlace> legend_layout(const std::vector<int>& item_widths, int left, int right,
                                       int gap = kLegendGap);
// The band the legend's lines take above the plot: `pitch` per line (none without items).
int legend_band(const std::vector<LegendPlace>& places, int pitch = kLegendPitch);
