// Graph: line, OHLC bar and candlestick series over a shared x axis, with y ticks scaled to the
// data in view, x labels, a legend of last values, a dashed crosshair with a readout box, and
// zoom and pan by wheel, drag and keys. The numeric rules live in graph_model.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/rgb.h"
#include "widgets/graph_model.h"
#include "widgets/widget.h"

struct Graph : Widget {
    std::string title;                 // what the graph shows: the legend's first entry
    std::vector<Series> series;        // drawn in order; legend in the same order
    std::vector<std::string> x_labels; // label of index i; an empty label draws nothing
    double view_start = 0.0;           // first index in view (fractional)
    double view_count = 0.0;           // indices in view; <= 0 or above max_len: all
    bool auto_range = true;            // false: fixed_min .. fixed_max
    double fixed_min = 0.0;
    double fixed_max = 1.0;
    int32_t min_margin = 56;    // smallest width of the y-label band
    int32_t margin = 56;        // that band as the last draw computed it; pointer operations use it
    int32_t bottom_margin = 20; // height of the x-label band
    int32_t top_inset = 6;      // room above the plot (plot_top_inset keeps the top label clear)
    int32_t top_band = 0;       // the legend's lines above the plot, as the last draw laid them
    GraphSizes sizes;           // the legend's, the lines', the labels' and the readout's sizes
    bool dragging = false;
    int32_t drag_x = 0;
    double drag_start_view = 0.0;
    bool hover = false;
    int32_t hover_x = 0;
    int32_t hover_y = 0;
    Rgb background_colour; // widget fill, readout box fill
    Rgb grid_colour;       // horizontal grid lines
    Rgb axis_colour;       // axis, plot frame, crosshair, readout frame
    Rgb focus_colour;      // the focus ring
    std::function<void(double view_start, double visible_count, Graph& graph)> on_view_changed;

    // Fills the graph with the demonstration data: 48 candles "DEMO" and their "MA(5)" line.
    Graph(Display* display, int screen, Window window, GC gc, FontRegistry* fonts, int x, int y,
          int w, int h);

    void add_line_series(const std::string& name, Rgb colour, std::vector<double> values);

    std::size_t max_len() const { return max_series_length(series); }
    // N: the visible count.
    double count_in_view() const { return visible_count(view_count, max_len()); }
    IndexRange view() const { return index_range(view_start, count_in_view(), max_len()); }
    YRange compute_range() const;
    // The plot rectangle for the current margin.
    PlotRect plot() const {
        return plot_rect(left, top, right, bottom, margin, bottom_margin, top_inset, top_band);
    }
    double slot_width() const { return ::slot_width(plot().width, count_in_view()); }

    // Zooms by `factor` keeping the fraction `anchor` (0..1) of the plot width in place.
    void zoom(double factor, double anchor);
    // True while the view shows less than all of the data.
    bool zoomed() const;
    // Shows all of the data again (R and Home), and says so through on_view_changed.
    void show_everything();

    // "+", "=", "-", the keypad's + and -, R, r, Home, Left and Right while focused and enabled.
    bool key(KeySym keysym);
    // Wheel zoom around the pointer (buttons 4 and 5) and the start of a drag (button 1); any
    // button pressed inside focuses the graph.
    bool pointer_press(int x, int y, int button);
    // Remembers the pointer for the crosshair and pans while dragging.
    void pointer_motion(int x, int y);
    void pointer_release();
    // The pointer left the window: no crosshair until it moves again.
    void pointer_leave();

    // The whole graph: draw_plot, then draw_hover.
    void draw();
    // Everything but the crosshair and its readout.
    void draw_plot();
    // The crosshair and its readout, when the pointer is over the plot, on what draw_plot
    // painted.
    void draw_hover();
    // True when draw_hover would draw something.
    bool hover_shown() const;

    // The readout under the pointer: the x label of the sample under it (its time), then each
    // series' data at that sample. The pointer's height plays no part: the readout gives
    // values of the data, not of the axis.
    std::string readout_text(const Mapping& map, IndexRange in_view, int pointer_x) const;
    // The legend entry of series k: its name and last value.
    std::string legend_text(const Series& s) const;
    // Where the legend's entries go (the title first when there is one, then each series) for
    // the present margin; with its band above the plot.
    std::vector<LegendPlace> legend_places(const Style& style) const;

  private:
    void view_changed(double count);
    void draw_series(const Series& s, const Mapping& map, IndexRange in_view);
    void draw_legend(const Style& style, const std::vector<LegendPlace>& places);
    void draw_x_labels(const Style& style, const Mapping& map, IndexRange in_view,
                       unsigned long axis, unsigned long label_pixel);
    void draw_crosshair(const Style& style, const Mapping& map, IndexRange in_view,
                        unsigned long background, unsigned long axis);
    std::vector<XPoint> points_; // reused by every line series
};
