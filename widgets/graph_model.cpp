// The graph's numeric rules. Every double that becomes a pixel or an index passes a range check
// first: converting a NaN, an infinity or an out-of-range double to an integer is undefined.
#include "widgets/graph_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Data beyond this is plotted as if it were this, so that a padded range always has a finite
// span (two opposite values near the double limit would otherwise overflow it).
constexpr double kDataLimit = 1e307;
constexpr double kCoordLimit = 32767.0;
// Keeps sums of two rectangle values inside int.
constexpr int64_t kRectLimit = int64_t{1} << 30;

int saturate(int64_t v) {
    return static_cast<int>(std::clamp(v, -kRectLimit, kRectLimit));
}

// A double index within [lo, hi] as an integer; NaN gives `if_nan`.
int64_t clamp_index(double d, int64_t lo, int64_t hi, int64_t if_nan) {
    if (std::isnan(d)) return if_nan;
    if (d <= static_cast<double>(lo)) return lo;
    if (d >= static_cast<double>(hi)) return hi;
    return static_cast<int64_t>(d);
}

// A view start kept within the data: 0 .. max(0, max_len - n). A NaN start takes the upper
// end, as the zoom's and the pan's limits always gave it.
double start_within_data(double start, double n, std::size_t max_len) {
    const double last = std::fmax(0.0, static_cast<double>(max_len) - n);
    if (std::isnan(start)) return last;
    return std::clamp(start, 0.0, last);
}

} // namespace

std::size_t series_length(const Series& series) {
    return std::max(series.values.size(), series.candles.size());
}

std::size_t max_series_length(const std::vector<Series>& series) {
    std::size_t longest = 0;
    for (const Series& s : series)
        longest = std::max(longest, series_length(s));
    return longest;
}

std::size_t drawn_count(const Series& series) {
    switch (series.kind) {
    case SeriesKind::Line:
        return series.values.size();
    case SeriesKind::Bars:
    case SeriesKind::Candles:
        return series.candles.size();
    }
    return 0;
}

bool has_point(const Series& series, int64_t i) {
    if (i < 0 || static_cast<uint64_t>(i) >= drawn_count(series)) return false;
    const auto at = static_cast<std::size_t>(i);
    if (series.kind == SeriesKind::Line) return std::isfinite(series.values[at]);
    const Candle& c = series.candles[at];
    return std::isfinite(c.open) && std::isfinite(c.high) && std::isfinite(c.low) &&
           std::isfinite(c.close);
}

std::vector<Candle> demo_candles() {
    uint32_t state = 12345;
    auto draw = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<double>((state >> 16) & 0x7fff) / 32767.0;
    };
    std::vector<Candle> candles;
    double open = 100.0;
    for (int i = 0; i < 48; ++i) {
        Candle c;
        c.open = open;
        c.close = open + (draw() - 0.46) * 4.0;
        c.high = std::max(c.open, c.close) + draw() * 1.2;
        c.low = std::min(c.open, c.close) - draw() * 1.2;
        candles.push_back(c);
        open = c.close;
    }
    return candles;
}

std::vector<double> moving_average_of_closes(const std::vector<Candle>& candles) {
    std::vector<double> means;
    for (std::size_t i = 0; i < candles.size(); ++i) {
        const std::size_t from = i >= 4 ? i - 4 : 0;
        double sum = 0.0;
        for (std::size_t j = from; j <= i; ++j)
            sum += candles[j].close;
        means.push_back(sum / static_cast<double>(i - from + 1));
    }
    return means;
}

std::vector<std::string> demo_x_labels() {
    std::vector<std::string> labels;
    for (int m = 570; m <= 1980; m += 30) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d:%02d", m / 60, m % 60);
        labels.emplace_back(buf);
    }
    return labels;
}

std::string format_number(double x) {
    // Room for the 309 integer digits of the largest double, its sign, point and decimals.
    char buf[352];
    std::snprintf(buf, sizeof buf, "%.2f", x);
    std::string text(buf);
    if (text.find('.') == std::string::npos) return text; // nan, inf
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

double visible_count(double view_count, std::size_t max_len) {
    const auto longest = static_cast<double>(max_len);
    return view_count > 0.0 && view_count <= longest ? view_count : longest;
}

IndexRange index_range(double view_start, double n, std::size_t max_len) {
    if (!std::isfinite(view_start)) return {};
    const int64_t bound = static_cast<int64_t>(std::min<std::size_t>(max_len, INT64_MAX / 4)) + 1;
    IndexRange range;
    range.first = clamp_index(std::floor(view_start), -bound, bound, 0);
    range.end = clamp_index(std::ceil(view_start + n), -bound, bound, range.first);
    return range;
}

YRange flat_range(double v) {
    const double half = std::fmax(0.5, std::fabs(v) * 0.1);
    if (v >= 0.0 && v - half < 0.0) return {0.0, 2.0 * half};
    if (v < 0.0 && v + half > 0.0) return {-2.0 * half, 0.0};
    return {v - half, v + half};
}

YRange data_range(const std::vector<Series>& series, IndexRange view) {
    // From the infinities, not from +-1e300: data beyond 1e300 would keep those as its ends.
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    auto take = [](double v) { return std::clamp(v, -kDataLimit, kDataLimit); };
    for (const Series& s : series) {
        const auto end = std::min<int64_t>(view.end, static_cast<int64_t>(drawn_count(s)));
        for (int64_t i = std::max<int64_t>(view.first, 0); i < end; ++i) {
            if (!has_point(s, i)) continue;
            const auto at = static_cast<std::size_t>(i);
            if (s.kind == SeriesKind::Line) {
                lo = std::min(lo, take(s.values[at]));
                hi = std::max(hi, take(s.values[at]));
            } else {
                lo = std::min(lo, take(s.candles[at].low));
                hi = std::max(hi, take(s.candles[at].high));
            }
        }
    }
    if (hi < lo) return {0.0, 1.0};
    // Data without a span of its own (an idle host's zeros, a constant, or values that differ
    // only in their last bits) gets one, so that its ticks and labels stay apart.
    const double size = std::fmax(1.0, std::fmax(std::fabs(lo), std::fabs(hi)));
    if (hi - lo <= kFlatSpan * size) return flat_range(lo + (hi - lo) / 2.0);
    const double pad = (hi - lo) * 0.06 + 1e-9;
    return {lo - pad, hi + pad};
}

YRange compute_range(const std::vector<Series>& series, IndexRange view, bool auto_range,
                     double fixed_min, double fixed_max) {
    if (!auto_range) return {fixed_min, fixed_max};
    return data_range(series, view);
}

bool range_spans(YRange range) {
    return std::isfinite(range.lo) && std::isfinite(range.hi) && range.hi > range.lo;
}

double tick_step(YRange range) {
    if (!range_spans(range)) return 0.0;
    double raw = (range.hi - range.lo) / 6.0;
    if (std::isinf(raw)) raw = range.hi / 6.0 - range.lo / 6.0;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    if (!(mag > 0.0) || !std::isfinite(mag)) return 0.0; // below the smallest double
    const double r = raw / mag;
    if (r < 1.5) return mag;
    if (r < 3.5) return 2.0 * mag;
    if (r < 7.5) return 5.0 * mag;
    return 10.0 * mag;
}

std::vector<double> tick_values(YRange range) {
    std::vector<double> ticks;
    if (!range_spans(range)) {
        if (std::isfinite(range.lo) && range.lo == range.hi) ticks.push_back(range.lo);
        return ticks;
    }
    const double step = tick_step(range);
    if (!(step > 0.0) || !std::isfinite(step)) return ticks;
    // Each tick is a whole multiple k * step rather than a running sum, so that rounding does
    // not pile up: the tick at k = 0 is exactly 0 (never a tiny negative that reads "-0").
    const double k0 = std::ceil(range.lo / step);
    for (int j = 0; j < kMaxTicks; ++j) {
        const double t = (k0 + j) * step + 0.0; // + 0.0: 0 rather than -0
        if (t > range.hi) break;
        if (!ticks.empty() && t <= ticks.back()) break; // the step is lost in t's rounding
        ticks.push_back(t);
    }
    return ticks;
}

int label_decimals(double step) {
    int decimals = 2;
    // A step of 5e-3 needs 3 digits, 1e-3 too; the factor keeps a step a hair below a power
    // of ten (from its rounding) at that power.
    while (decimals < kMaxLabelDecimals && step < std::pow(10.0, -decimals) * (1.0 - 1e-9))
        ++decimals;
    return decimals;
}

std::string tick_label(double t, int decimals) {
    char buf[352 + kMaxLabelDecimals];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, t);
    std::string text(buf);
    if (text.find('.') == std::string::npos) return text; // nan, inf
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.') text.pop_back();
    if (text == "-0") return "0";
    return text;
}

std::vector<AxisTick> y_axis_ticks(YRange range) {
    std::vector<AxisTick> out;
    const int decimals = label_decimals(tick_step(range));
    for (double t : tick_values(range)) {
        std::string label = tick_label(t, decimals);
        // Ticks closer than the label's last digit (only a fixed range this narrow has them)
        // would repeat a label: only the first of them is kept.
        if (!out.empty() && out.back().label == label) continue;
        out.push_back({t, std::move(label)});
    }
    return out;
}

int graph_margin(int widest_label, bool any_tick, int min_margin, int widget_width) {
    const int wanted = any_tick ? saturate(int64_t{widest_label} + 14) : 14;
    return std::max(min_margin, std::min(wanted, widget_width / 3));
}

PlotRect plot_rect(int left, int top, int right, int bottom, int margin, int bottom_margin,
                   int top_inset, int top_band) {
    PlotRect plot;
    plot.left = saturate(int64_t{left} + margin);
    plot.width = saturate(int64_t{right} - left - margin - 8);
    const int64_t above = int64_t{top_inset} + top_band;
    plot.top = saturate(int64_t{top} + above);
    plot.height = saturate(int64_t{bottom} - top - bottom_margin - 6 - above);
    return plot;
}

int plot_top_inset(int font_ascent) {
    // The label's cell starts at plot top + 4 - ascent; the frame's row and one more stay clear.
    return std::max(6, font_ascent - 4 + 2);
}

double slot_width(int plot_width, double n) {
    return n > 0.0 ? plot_width / n : static_cast<double>(plot_width);
}

int to_coord(double d) {
    if (std::isnan(d)) return 0;
    return static_cast<int>(std::clamp(d, -kCoordLimit, kCoordLimit));
}

int Mapping::x(double i) const {
    return to_coord(plot.left + std::trunc((i - view_start + 0.5) * slot));
}

int Mapping::y(double v) const {
    return to_coord(static_cast<double>(plot.top) + offset(v));
}

int Mapping::offset(double v) const {
    if (!range_spans(range)) return to_coord(plot.height / 2.0);
    const double span = range.hi - range.lo;
    const double frac = std::isinf(span)
                            ? (range.hi * 0.5 - v * 0.5) / (range.hi * 0.5 - range.lo * 0.5)
                            : (range.hi - v) / span;
    return to_coord(std::trunc(frac * plot.height));
}

double Mapping::value_at(int py) const {
    if (plot.height <= 0) return range.hi;
    const double frac = (static_cast<double>(py) - plot.top) / plot.height;
    const double span = range.hi - range.lo;
    if (std::isinf(span) && std::isfinite(range.lo) && std::isfinite(range.hi))
        return (1.0 - frac) * range.hi + frac * range.lo;
    return range.hi - frac * span;
}

int64_t x_label_step(int plot_width, double n, int label_width) {
    const int wanted = plot_width < 180 ? 1 : plot_width / 90;
    double step = std::ceil(n / wanted);
    // Labels centred on ticks `step` slots apart stay apart by kLabelGap pixels at least.
    const double slot = slot_width(plot_width, n);
    if (label_width > 0 && slot > 0.0)
        step = std::fmax(step, std::ceil((label_width + kLabelGap) / slot));
    return clamp_index(step, 1, INT64_MAX / 4, 1);
}

int64_t first_label_index(int64_t first, int64_t step) {
    if (first >= 0 || step < 1) return first;
    return first + (-first + step - 1) / step * step;
}

std::optional<int64_t> hover_index(int px, const Mapping& map, IndexRange view) {
    if (!map.plot.usable() || view.end <= view.first) return std::nullopt;
    const double d =
        std::floor((static_cast<double>(px) - map.plot.left) / map.slot + map.view_start);
    if (std::isnan(d)) return std::nullopt;
    return clamp_index(d, view.first, view.end - 1, view.first);
}

int readout_top(const PlotRect& plot, int inset) {
    return saturate(int64_t{plot.top} + inset);
}

GraphSizes graph_sizes(double scale, int ascent, int descent) {
    const double s = scale > 0 ? scale : 1.0;
    auto u = [s](double v) { return std::max(1, static_cast<int>(std::lround(v * s))); };
    const int line = std::max(1, ascent + descent);
    GraphSizes g;
    g.legend_pitch = line + u(3);
    g.legend_baseline = ascent + u(7);
    g.legend_gap = u(kLegendGap);
    g.legend_swatch = u(kLegendSwatch);
    g.line_width = u(2);
    g.tick = u(4);
    g.x_label_baseline = ascent + u(5);
    g.y_label_gap = u(6);
    g.y_label_drop = std::max(0, (ascent - descent) / 2);
    g.readout_height = line + u(3);
    g.readout_pad = u(4);
    g.readout_baseline = ascent + u(1);
    g.readout_inset = u(4);
    return g;
}

int readout_x(int hover_x, int plot_right, int text_width) {
    const int64_t x = std::min(int64_t{hover_x} + 12, int64_t{plot_right} - text_width - 10);
    return to_coord(static_cast<double>(x));
}

ViewWindow zoom_view(double view_start, double n, std::size_t max_len, double factor,
                     double anchor) {
    const auto longest = static_cast<double>(max_len);
    ViewWindow view;
    // fmin and fmax drop a NaN operand, so a NaN factor or start still ends within the limits.
    view.count = std::fmax(5.0, std::fmin(factor * n, longest));
    view.start =
        start_within_data(anchor * n + view_start - anchor * view.count, view.count, max_len);
    return view;
}

double zoom_anchor(int x, const PlotRect& plot) {
    if (!plot.usable()) return 0.0;
    return std::clamp((static_cast<double>(x) - plot.left) / plot.width, 0.0, 1.0);
}

double pan_start(double drag_start, int drag_x, int x, double slot, double n, std::size_t max_len) {
    if (!(slot > 0.0)) return drag_start;
    return start_within_data(drag_start + (static_cast<double>(drag_x) - x) / slot, n, max_len);
}

double step_left(double view_start, double n) {
    return std::fmax(0.0, view_start - n * 0.1);
}

double step_right(double view_start, double n, std::size_t max_len) {
    return start_within_data(view_start + n * 0.1, n, max_len);
}

ViewWindow carried_view(ViewWindow view, std::size_t old_len, std::size_t new_len,
                        std::size_t removed) {
    const auto before = static_cast<double>(old_len);
    const auto after = static_cast<double>(new_len);
    if (!std::isfinite(view.start) || !std::isfinite(view.count)) return {};
    const bool everything = view.count <= 0.0 || (view.count >= before && view.start <= 0.0);
    if (everything || view.count >= after) return {};
    // Half a sample of slack: a view panned to the end may stop a rounding short of it.
    const bool newest = view.start + view.count >= before - 0.5;
    if (newest) return {after - view.count, view.count};
    const double start = view.start - static_cast<double>(removed);
    return {start_within_data(start, view.count, new_len), view.count};
}

std::vector<LegendPlace> legend_layout(const std::vector<int>& item_widths, int left, int right,
                                       int gap) {
    std::vector<LegendPlace> places;
    int64_t x = left;
    int line = 0;
    for (int w : item_widths) {
        const int64_t width = std::max(w, 0);
        if (x > left && x + width > right) {
            x = left;
            ++line;
        }
        places.push_back({saturate(x), line});
        x += width + std::max(gap, 0);
    }
    return places;
}

int legend_band(const std::vector<LegendPlace>& places, int pitch) {
    if (places.empty()) return 0;
    return saturate(int64_t{places.back().line + 1} * pitch);
}
