// libFuzzer target: the graph's numeric rules (range, ticks, mappings, label steps, hover index,
// zoom and pan limits) on arbitrary geometry, views and data, NaN and infinities included.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "widgets/graph_model.h"

namespace {

// Takes fixed-size values from the front of the input; zeros once it runs out.
struct Reader {
    const uint8_t* data;
    size_t size;
    template <typename T> T take() {
        // A value cut short by the end of the input keeps the bytes there are and is zero in the
        // rest: with 3 bytes left, a double gets those 3 and 5 zero ones.
        T v{};
        const size_t n = size < sizeof v ? size : sizeof v;
        std::memcpy(&v, data, n);
        data += n;
        size -= n;
        return v;
    }
};

// Ends the run at the first broken rule, naming its line.
void fail_at(int line) {
    std::fprintf(stderr, "fuzz_graph: rule broken at line %d\n", line);
    std::abort();
}
// A macro rather than a function, so that __LINE__ is the line of the failing check.
#define check(ok)                                                                                  \
    do {                                                                                           \
        if (!(ok)) fail_at(__LINE__);                                                              \
    } while (false)

bool in_coord(int v) {
    return v >= -32767 && v <= 32767;
}

} // namespace

// Takes one input through visible range, value range, ticks, margin and mapping, then hover, zoom
// and pan, with later stages fed by the results of earlier ones. Comparisons with NaN are false,
// so the bound checks reject NaN as well.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    // The order of the takes fixes the input's layout, so moving one changes what a saved input
    // means. As 16-bit values the edges add up without overflowing int: -32768 + -32768 is -65536.
    const int left = in.take<int16_t>(), top = in.take<int16_t>();
    const int width = in.take<int16_t>(), height = in.take<int16_t>();
    const int min_margin = in.take<int16_t>(), bottom_margin = in.take<int16_t>();
    const double view_start = in.take<double>(), view_count = in.take<double>();
    const bool auto_range = in.take<uint8_t>() & 1;
    const double fixed_min = in.take<double>(), fixed_max = in.take<double>();
    const double factor = in.take<double>(), anchor = in.take<double>();
    const int px = in.take<int16_t>(), py = in.take<int16_t>();
    const int drag_x = in.take<int16_t>();
    const double drag_start = in.take<double>();

    std::vector<Series> series(in.take<uint8_t>() % 4);
    for (Series& s : series) {
        s.kind = static_cast<SeriesKind>(in.take<uint8_t>() % 4); // 3: no such kind
        const size_t n = in.take<uint8_t>() % 40;
        for (size_t i = 0; i < n; ++i) {
            // Kind 3 takes the candle branch too, so a series of unknown kind still carries data
            // into the rules below.
            if (s.kind == SeriesKind::Line) {
                s.values.push_back(in.take<double>());
            } else {
                Candle c;
                c.open = in.take<double>();
                c.high = in.take<double>();
                c.low = in.take<double>();
                c.close = in.take<double>();
                s.candles.push_back(c);
            }
        }
    }

    const std::size_t longest = max_series_length(series);
    const double n = visible_count(view_count, longest);
    check(n >= 0 && n <= static_cast<double>(longest));
    const IndexRange view = index_range(view_start, n, longest);
    const YRange range = compute_range(series, view, auto_range, fixed_min, fixed_max);
    // An automatic range must either span or collapse to a single value; fixed bounds are not held
    // to this.
    if (auto_range) check(range_spans(range) || range.lo == range.hi);

    const std::vector<AxisTick> axis = y_axis_ticks(range);
    std::vector<double> ticks;
    check(axis.size() <= static_cast<size_t>(kMaxTicks));
    int widest = 0;
    for (std::size_t k = 0; k < axis.size(); ++k) {
        const double t = axis[k].value;
        check(std::isfinite(t));
        if (range_spans(range)) check(t <= range.hi);
        // Labels in order, all different, never "-0".
        check(axis[k].label != "-0");
        if (k > 0) check(t > axis[k - 1].value && axis[k].label != axis[k - 1].label);
        // Each character counts as 7 wide, so no font is needed: the label "12.5" gives 28.
        const int w = static_cast<int>(axis[k].label.size()) * 7;
        widest = w > widest ? w : widest;
        ticks.push_back(t);
    }

    const int margin = graph_margin(widest, !ticks.empty(), min_margin, width);
    Mapping map;
    map.plot = plot_rect(left, top, left + width, top + height, margin, bottom_margin);
    // The raw start goes in, not the start of the computed view, so the mapping also meets NaN,
    // infinite and far-off starts.
    map.view_start = view_start;
    map.slot = slot_width(map.plot.width, n);
    map.range = range;
    for (double t : ticks)
        check(in_coord(map.y(t)));
    // The view may begin before the data; the index starts at 0 then, because it is cast to size_t
    // below. has_point must come before the vectors are read.
    for (const Series& s : series)
        for (int64_t i = view.first < 0 ? 0 : view.first; i < view.end; ++i) {
            if (!has_point(s, i)) continue;
            const auto at = static_cast<size_t>(i);
            check(in_coord(map.x(static_cast<double>(i))));
            if (s.kind == SeriesKind::Line) {
                check(in_coord(map.y(s.values[at])));
            } else {
                const Candle& c = s.candles[at];
                for (double v : {c.open, c.high, c.low, c.close})
                    check(in_coord(map.y(v)) && in_coord(map.offset(v)));
            }
        }

    const int64_t step = x_label_step(map.plot.width, n, px & 0xff);
    check(step >= 1);
    const int64_t first_label = first_label_index(view.first, step);
    check(first_label >= 0);
    if (map.plot.usable()) {
        (void)map.value_at(py);
        // Having no hovered index is a valid answer; one that is returned must lie in the
        // half-open view, so view.end itself fails.
        if (const auto i = hover_index(px, map, view)) check(*i >= view.first && *i < view.end);
    }
    (void)readout_x(px, map.plot.right(), widest);

    if (longest >= 1) {
        const ViewWindow z = zoom_view(view_start, n, longest, factor, anchor);
        // With 3 points the upper bound is 5, so the count must be exactly 5; with 100 points it
        // may be 5 to 100.
        const double top_count = longest > 5 ? static_cast<double>(longest) : 5.0;
        check(z.count >= 5 && z.count <= top_count);
        check(z.start >= 0 && std::isfinite(z.start));
        check(z.start <= (static_cast<double>(longest) > z.count ? longest - z.count : 0.0));
    }
    const double a = zoom_anchor(px, map.plot);
    check(a >= 0 && a <= 1);
    // The last start that still fills the view: 100 points with 20 visible give 80, and 0 when
    // everything is visible.
    const double limit = static_cast<double>(longest) > n ? longest - n : 0.0;
    if (map.slot > 0) {
        const double panned = pan_start(drag_start, drag_x, px, map.slot, n, longest);
        check(panned >= 0 && panned <= limit);
    }
    const double right_step = step_right(view_start, n, longest);
    check(right_step <= limit);
    check(step_left(view_start, n) >= 0);
    return 0;
}
