// The graph widget: drawing, keys and pointer handling over the rules of graph_model.
#include "widgets/graph.h"

#include <algorithm>
#include <cmath>

#include "common/theme.h"
#include "draw/primitives.h"
#include "draw/rasterizer.h"
#include "widgets/keys.h"
#include "widgets/style_text.h"

// Turns series data and view state (view_start, view_count) into canvas requests, and turns keys,
// wheel and drags into changes of that state. Input handlers change the view through the functions
// of graph_model and then report it with view_changed. Drawing builds a Mapping from plot(), the
// view and the value range, and the series, labels and crosshair take their pixels from it.
// draw_plot stores margin and top_band, which plot() reads, so pointer handling and draw_hover
// work with the geometry of the last draw_plot.
Graph::Graph(Display* display_, int screen_, Window window_, GC gc_, FontRegistry* fonts_, int x,
             int y, int w, int h)
    : Widget(display_, screen_, window_, gc_, fonts_, x, y, w, h, "XGraph", "Graph"),
      background_colour(theme_color_or(kSlotBackground, {255, 255, 255})),
      grid_colour(theme_color_or(kSlotBorder, {225, 225, 225})),
      axis_colour(theme_color_or(kSlotMuted, {150, 150, 150})),
      focus_colour(theme_color_or(kSlotAccent, {60, 120, 200})) {
    Series demo;
    demo.name = "DEMO";
    demo.colour = {60, 60, 60};
    demo.kind = SeriesKind::Candles;
    demo.candles = demo_candles();
    // Taken before demo is moved into series, since the move may leave its candles empty. The mean
    // covers up to five closes: the first value is the first close itself, the second the mean of
    // two.
    const std::vector<double> average = moving_average_of_closes(demo.candles);
    series.push_back(std::move(demo));
    add_line_series("MA(5)", {230, 126, 34}, average);
    // Minutes 570 to 1980 in steps of 30 give 48 labels, one for each demo candle.
    x_labels = demo_x_labels();
}

// Value i shares the x axis index i with the other series. The view is left as it is, but a series
// longer than the rest raises max_len, and with it what a view_count of 0 shows.
void Graph::add_line_series(const std::string& name, Rgb colour, std::vector<double> values) {
    Series s;
    s.name = name;
    s.colour = colour;
    s.kind = SeriesKind::Line;
    s.values = std::move(values);
    series.push_back(std::move(s));
}

YRange Graph::compute_range() const {
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no arguments.
    return ::compute_range(series, view(), auto_range, fixed_min, fixed_max);
}

// Reports view_start as stored, so callers assign it before calling. The count is passed in
// because the stored view_count may be 0 or exceed the data.
void Graph::view_changed(double count) {
    notify(on_view_changed, view_start, count, *this);
}

// With 48 samples in view, a factor of 0.8 and an anchor of 0.5, the count becomes 38.4 and the
// start 0.5 * 48 - 0.5 * 38.4 = 4.8, so the middle stays put. Without data nothing changes and
// nothing is reported.
void Graph::zoom(double factor, double anchor) {
    const std::size_t longest = max_len();
    if (longest < 1) return;
    const ViewWindow next = zoom_view(view_start, count_in_view(), longest, factor, anchor);
    view_count = next.count;
    view_start = next.start;
    // zoom_view never goes below a count of 5, so with 3 samples it stores 5, which visible_count
    // reads as all of them. The listener is told 3.
    view_changed(std::min(next.count, static_cast<double>(longest)));
}

bool Graph::zoomed() const {
    const double longest = static_cast<double>(max_len());
    // A view_count of 0 or less, or one at or above the length, means all of the data, so it
    // counts as zoomed only when the start has moved.
    return view_start > 0.0 || (view_count > 0.0 && view_count < longest);
}

void Graph::show_everything() {
    view_start = 0.0;
    // Stores the present length rather than 0. carried_view takes a count that reaches the old
    // length, from a start of 0, as showing everything.
    view_count = static_cast<double>(max_len());
    view_changed(view_count);
}

// True means the key was used, even when the view was already at its limit; the listener is called
// in that case too.
bool Graph::key(KeySym keysym) {
    if (!focused || !enabled) return false;
    switch (keysym) {
    case kKeyPlus:
    case kKeyEqual:
    case kKeyKeypadAdd:
        // 0.8 and 1.25 are reciprocals, so one step in and one out restore the count while no
        // limit is met: 20, 16, 20.
        zoom(0.8, 0.5);
        return true;
    case kKeyMinus:
    case kKeyKeypadSubtract:
        zoom(1.25, 0.5);
        return true;
    case kKeyUpperR:
    case kKeyLowerR:
    case kKeyHome:
        show_everything();
        return true;
    case kKeyLeft:
        // Each press moves a tenth of the visible count: 2 samples when 20 are in view. Going left
        // stops at 0, so the length is not needed; going right stops at length minus count, 28 for
        // 48 samples.
        view_start = step_left(view_start, count_in_view());
        view_changed(count_in_view());
        return true;
    case kKeyRight:
        view_start = step_right(view_start, count_in_view(), max_len());
        view_changed(count_in_view());
        return true;
    default:
        return false;
    }
}

bool Graph::pointer_press(int x, int y, int button) {
    if (!visible || !contains(x, y) || !enabled) return false;
    // Set before the button is looked at, so a button that returns false below still moves the
    // focus here. A disabled graph returns earlier and takes none.
    focused = true;
    const double anchor = zoom_anchor(x, plot());
    switch (button) {
    case 4:
        zoom(0.8, anchor);
        return true;
    case 5:
        zoom(1.25, anchor);
        return true;
    case kPointerButton1:
        // The press position and the view at that moment stay fixed for the whole drag.
        // pointer_motion computes from them each time, so rounding does not add up and returning
        // to drag_x restores the view.
        drag_x = x;
        drag_start_view = view_start;
        dragging = true;
        return true;
    default:
        return false;
    }
}

void Graph::pointer_motion(int x, int y) {
    // Recorded for any position, inside the plot or not; hover_shown decides whether a crosshair
    // belongs there.
    hover = true;
    hover_x = x;
    hover_y = y;
    // A plot without width or height has no slot to pan by.
    if (!dragging || !plot().usable()) return;
    // Dragging left shows later samples: from x 200 to 170 with slots 10 pixels wide, the start
    // grows by 3. pan_start keeps the result within the data.
    view_start = pan_start(drag_start_view, drag_x, x, slot_width(), count_in_view(), max_len());
    view_changed(count_in_view());
}

void Graph::pointer_release() {
    dragging = false;
}

void Graph::pointer_leave() {
    // Leaves dragging alone, so a drag goes on if motion still arrives from outside.
    hover = false;
}

std::string Graph::legend_text(const Series& s) const {
    std::string entry = s.name;
    // NAN stands for "no value", so an empty series and one whose last value is missing both end
    // up with the bare name. The value is the last of the series, not the last in view.
    double last = NAN;
    if (s.kind == SeriesKind::Line && !s.values.empty())
        last = s.values.back();
    else if (s.kind != SeriesKind::Line && !s.candles.empty())
        last = s.candles.back().close;
    if (std::isfinite(last)) entry += " " + format_number(last);
    return entry;
}

std::string Graph::readout_text(const Mapping& map, IndexRange in_view, int pointer_x) const {
    // With the plot's left at 56, slots of 10 and a view start of 4.8, a pointer at x 80 gives 2.4
    // + 4.8 = 7.2, so index 7. Results outside the view are brought to its nearest index.
    const std::optional<int64_t> index = hover_index(pointer_x, map, in_view);
    std::string out;
    if (index && *index >= 0 && static_cast<uint64_t>(*index) < x_labels.size())
        out = x_labels[static_cast<std::size_t>(*index)];
    if (!index) return out;
    for (const Series& s : series) {
        // Series may differ in length and have gaps; this check is what makes the indexing below
        // valid, and a series without a point here adds nothing.
        if (!has_point(s, *index)) continue;
        const auto i = static_cast<std::size_t>(*index);
        if (s.kind == SeriesKind::Line) {
            out += "  " + s.name + " " + format_number(s.values[i]);
        } else {
            const Candle& c = s.candles[i];
            out += "  O " + format_number(c.open) + " H " + format_number(c.high) + " L " +
                   format_number(c.low) + " C " + format_number(c.close);
        }
    }
    return out;
}

void Graph::draw_series(const Series& s, const Mapping& map, IndexRange in_view) {
    const auto count = static_cast<int64_t>(drawn_count(s));
    // The view may begin below 0 or run past a shorter series, so both ends are cut to the indices
    // that exist.
    const int64_t from = std::max<int64_t>(in_view.first, 0);
    const int64_t to = std::min(in_view.end, count);
    if (s.kind == SeriesKind::Line) {
        // One polyline per run of finite values: a missing value leaves a gap, so the usual
        // series is a single request.
        canvas->set_colour(pixel(s.colour));
        set_line_width(sizes.line_width);
        // A run of one value (the first sample, or one between gaps) has no line: a dot.
        const int dot = std::max(kDotRadius, sizes.line_width);
        // Draws the run gathered so far and empties it. Values 1, 2, missing, 3 give one line of
        // two points and then a dot.
        auto flush = [this, dot] {
            if (points_.size() >= 2)
                canvas->lines(points_.data(), static_cast<int>(points_.size()));
            else if (points_.size() == 1)
                canvas->fill_rect(points_[0].x - dot, points_[0].y - dot, 2 * dot + 1, 2 * dot + 1);
            points_.clear();
        };
        points_.clear();
        for (int64_t i = from; i < to; ++i) {
            if (!has_point(s, i)) {
                flush();
                continue;
            }
            const double v = s.values[static_cast<std::size_t>(i)];
            // The casts to short lose nothing, because to_coord limits map.x and map.y to -32767
            // .. 32767.
            points_.push_back(
                {static_cast<short>(map.x(static_cast<double>(i))), static_cast<short>(map.y(v))});
        }
        flush();
        // Back to the width of 1 that bars, candles and the frame drawn afterwards rely on.
        set_line_width(1);
        return;
    }
    // Proportions of the slot: 10 pixels give a tick of 3 and a body of 6, which leaves room
    // between neighbours. The minimum of 1 keeps samples visible when many share a pixel.
    const int tick = std::max(1, to_coord(std::trunc(map.slot * 0.35)));
    const int body = std::max(1, to_coord(std::trunc(map.slot * 0.6)));
    for (int64_t i = from; i < to; ++i) {
        if (!has_point(s, i)) continue;
        const Candle& c = s.candles[static_cast<std::size_t>(i)];
        // A close equal to the open counts as up.
        canvas->set_colour(pixel(c.close >= c.open ? s.up_colour : s.down_colour));
        const int x = map.x(static_cast<double>(i));
        canvas->line(x, map.y(c.high), x, map.y(c.low));
        if (s.kind == SeriesKind::Bars) {
            canvas->line(to_coord(x - tick), map.y(c.open), x, map.y(c.open));
            canvas->line(x, map.y(c.close), to_coord(x + tick), map.y(c.close));
        } else {
            // Offsets grow downwards, so the higher of open and close gives the top. In a plot 100
            // high with a range of 0 to 20, an open of 10 and a close of 12 give offsets 50 and
            // 40, a body 10 high. Equal values still get one pixel.
            const int top_offset = map.offset(std::max(c.open, c.close));
            const int height = std::max(1, map.offset(std::min(c.open, c.close)) - top_offset);
            canvas->fill_rect(to_coord(x - body / 2), to_coord(map.plot.top + top_offset), body,
                              height);
        }
    }
}

// Widths are listed in the order draw_legend walks them: a title if there is one, then the series.
// A change to one must be made in the other.
std::vector<LegendPlace> Graph::legend_places(const Style& style) const {
    std::vector<int> widths;
    if (!title.empty()) widths.push_back(text_width(style.font, title));
    for (const Series& s : series)
        widths.push_back(sizes.legend_swatch + text_width(style.font, legend_text(s)));
    // Only the horizontal edges are used, so top_band is left out; it is itself worked out from
    // these places.
    const PlotRect p = plot_rect(left, top, right, bottom, margin, bottom_margin);
    return legend_layout(widths, p.left, p.right(), sizes.legend_gap);
}

void Graph::draw_legend(const Style& style, const std::vector<LegendPlace>& places) {
    std::size_t k = 0;
    auto baseline = [this](const LegendPlace& at) {
        // Summed as doubles and limited by to_coord, so large positions cannot overflow an int.
        return to_coord(top + static_cast<double>(sizes.legend_baseline) +
                        sizes.legend_pitch * static_cast<double>(at.line));
    };
    if (!title.empty() && k < places.size()) {
        draw_style_text(*canvas, style, places[k].x, baseline(places[k]), title);
        ++k;
    }
    for (const Series& s : series) {
        if (k >= places.size()) break;
        const int x = places[k].x;
        const int y = baseline(places[k]);
        ++k;
        // Raises the swatch line from the baseline by half of ascent minus descent, to about the
        // middle of the text.
        const int mid = y - sizes.y_label_drop;
        canvas->set_colour(pixel(s.colour));
        set_line_width(sizes.line_width);
        // The line takes three quarters of the swatch; the last quarter is the gap before the
        // name.
        canvas->line(x, mid, x + sizes.legend_swatch * 3 / 4, mid);
        set_line_width(1);
        draw_style_text(*canvas, style, x + sizes.legend_swatch, y, legend_text(s));
    }
}

void Graph::draw_x_labels(const Style& style, const Mapping& map, IndexRange in_view,
                          unsigned long axis, unsigned long label_pixel) {
    const int64_t end = std::min(in_view.end, static_cast<int64_t>(x_labels.size()));
    // The widest label in view sets the spacing for the whole axis, so labels of uneven length do
    // not run into each other.
    int widest = 0;
    if (style.font)
        for (int64_t i = std::max<int64_t>(in_view.first, 0); i < end; ++i)
            widest =
                std::max(widest, text_width(style.font, x_labels[static_cast<std::size_t>(i)]));
    // A plot 720 wide aims at 8 labels, so 48 samples in view give a step of 6, more if the labels
    // are too wide for that.
    const int64_t step = x_label_step(map.plot.width, count_in_view(), widest);
    const int bottom_y = map.plot.bottom();
    canvas->set_colour(axis);
    // A view starting below 0 is moved up by whole steps: a first index of -3 with a step of 2
    // starts at 1. This keeps the index into x_labels valid.
    for (int64_t i = first_label_index(in_view.first, step); i < end; i += step) {
        const int x = map.x(static_cast<double>(i));
        canvas->line(x, bottom_y, x, bottom_y + sizes.tick);
        const std::string& label = x_labels[static_cast<std::size_t>(i)];
        if (!style.font || label.empty()) continue;
        const int label_width = text_width(style.font, label);
        canvas->text(style.font, label_pixel, to_coord(x - label_width / 2),
                     bottom_y + sizes.x_label_baseline, label);
        // The label used label_pixel, so the axis colour is set again for the next tick.
        canvas->set_colour(axis);
    }
}

void Graph::draw_crosshair(const Style& style, const Mapping& map, IndexRange in_view,
                           unsigned long background, unsigned long axis) {
    const PlotRect& p = map.plot;
    canvas->set_dashed(true);
    canvas->set_colour(axis);
    canvas->line(hover_x, p.top, hover_x, p.bottom());
    canvas->line(p.left, hover_y, p.right(), hover_y);
    // Dashes end here so that the frame of the readout box is solid.
    canvas->set_dashed(false);

    const std::string readout = readout_text(map, in_view, hover_x);
    const int readout_width = text_width(style.font, readout);
    // The box starts 12 pixels right of the pointer until it nears the edge: with the right edge
    // at 400 and text 80 wide, it stays at 310 however far right the pointer goes.
    const int box_x = readout_x(hover_x, p.right(), readout_width);
    const int box_y = readout_top(p, sizes.readout_inset);
    const int box_w = readout_width + 2 * sizes.readout_pad;
    canvas->set_colour(background);
    canvas->fill_rect(box_x, box_y, box_w, sizes.readout_height);
    canvas->set_colour(axis);
    canvas->draw_rect(box_x, box_y, box_w, sizes.readout_height);
    draw_style_text(*canvas, style, box_x + sizes.readout_pad, box_y + sizes.readout_baseline,
                    readout);
}

void Graph::draw() {
    // Comes first because it sets the margin and top_band that draw_hover places the crosshair by,
    // and because it would paint over the crosshair.
    draw_plot();
    draw_hover();
}

bool Graph::hover_shown() const {
    if (!visible || !hover) return false;
    const PlotRect p = plot();
    return p.usable() && hover_x >= p.left && hover_x <= p.right() && hover_y >= p.top &&
           hover_y <= p.bottom();
}

void Graph::draw_hover() {
    if (!hover_shown()) return;
    const Style style = base_style();
    // Rebuilt from the same fields draw_plot uses, so draw_hover can run alone over a painted
    // plot. The two agree as long as view and data have not changed in between.
    Mapping map;
    map.plot = plot();
    map.view_start = view_start;
    map.slot = slot_width();
    map.range = compute_range();
    set_line_width(1);
    draw_crosshair(style, map, view(), pixel(background_colour), pixel(axis_colour));
}

void Graph::draw_plot() {
    if (!visible) return;
    const Style style = base_style();
    const unsigned long background = pixel(background_colour);
    const unsigned long grid = pixel(grid_colour);
    const unsigned long axis = pixel(axis_colour);
    set_line_width(1);

    canvas->set_colour(background);
    const bool framed = fill_styled_box(*canvas, style, background_colour, true, 1.0, left, top,
                                        right, bottom, true);

    const IndexRange in_view = view();
    // One range serves both the ticks and the mapping, so grid lines and data share a scale.
    const YRange range = compute_range();
    const std::vector<AxisTick> ticks = y_axis_ticks(range);
    int widest = 0;
    for (const AxisTick& t : ticks)
        widest = std::max(widest, text_width(style.font, t.label));
    // The order from here matters: tick labels give the margin, the margin the legend's lines,
    // those the top band, and only then is plot() right for this draw. A widest label of 60 in a
    // widget 300 wide asks for 74, below the limit of a third (100).
    margin = graph_margin(widest, !ticks.empty(), min_margin, width());
    // The legend's band above the plot depends on the margin (its lines start at the plot's
    // left) and sets the plot's top.
    const std::vector<LegendPlace> places = legend_places(style);
    top_band = legend_band(places, sizes.legend_pitch);

    Mapping map;
    map.plot = plot();
    map.view_start = view_start;
    map.slot = slot_width();
    map.range = range;
    const PlotRect& p = map.plot;

    // A plot without width or height holds nothing and has nothing to divide by.
    if (p.usable()) {
        for (const AxisTick& t : ticks) {
            const int y = map.y(t.value);
            canvas->set_colour(grid);
            canvas->line(p.left, y, p.right(), y);
            draw_style_text(*canvas, style,
                            p.left - text_width(style.font, t.label) - sizes.y_label_gap,
                            y + sizes.y_label_drop, t.label);
        }
        // A view that starts or ends part-way through a slot takes in the index beyond each
        // edge, whose point lies outside the plot by up to half a slot (a fifth of the plot
        // wide when zoomed in): the lines stop at the plot's frame, and the ticks and labels
        // of those indices at the widget's own edges, which the next draw paints over.
        canvas->clip(p.left, p.top, p.width + 1, p.height + 1);
        for (const Series& s : series)
            draw_series(s, map, in_view);
        canvas->unclip();
        canvas->set_colour(axis);
        canvas->line(p.left, p.bottom(), p.right(), p.bottom());
        // Tick marks and labels lie below the plot, so they need this wider clip instead of the
        // plot's own.
        canvas->clip(left, top, width(), height());
        draw_x_labels(style, map, in_view, axis, style.text_pixel);
        canvas->unclip();
        canvas->set_colour(axis);
        // Drawn after the series, so the frame covers lines that reach the plot's edge.
        canvas->draw_rect(p.left, p.top, p.width, p.height);

        draw_legend(style, places);
    }

    canvas->set_colour(style.border_pixel);
    if (!framed) draw_rect({left, top, width(), height()}); // else the styled box is the frame
    // Its box is a styled one while rounding is on.
    if (shows_focus()) draw_focus_ring(focus_colour, rounding_enabled());
}
