// Graphs and list views for the widget gallery, coloured as the window colours them.
#include "tests/widgets/gallery_charts.h"

#include <cmath>
#include <string>

#include "common/theme.h"

// Builds the gallery's sample histories and lays out two graphs and four list views under their
// captions. The constructor makes its widgets through lambdas that colour them from the theme and
// copy them into the vectors; later adjustments go to the stored copies, since those are what
// paint() draws. The history functions return one element per index, so values and labels line up
// in the second graph.
std::vector<double> gallery_drop_history(int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        double d = 0;
        if (i >= 30 && i < 38) d = 180.0 + 40.0 * std::sin(i * 0.9); // a burst
        // Falls by 60 a step: 420, 360, 300, 240. The three index ranges do not overlap, so no
        // peak overwrites another.
        if (i >= 70 && i < 74) d = 420.0 - 60.0 * (i - 70);          // a sharp one
        // Cycles between 20 and 56 in steps of 6; index 95 gives 20 + 4 x 6 = 44.
        if (i >= 95) d = 20.0 + (i % 7) * 6.0;                       // a steady trickle
        v.push_back(d);
    }
    return v;
}

// Gives whole numbers from 5 to 67: the sine swings 25 around 30 and the remainder adds 0 to 12.
// Index 1 gives 30 + 2.7 + 3, rounded to 36.
std::vector<double> gallery_softnet_history(int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(std::round(30.0 + 25.0 * std::sin(i * 0.11) + (i % 5) * 3.0));
    return v;
}

// The empty strings hold the places of unlabelled values, so that "20s" stays at index 20.
std::vector<std::string> history_labels(int n) {
    std::vector<std::string> labels;
    for (int i = 0; i < n; ++i)
        labels.push_back(i % 10 == 0 ? std::to_string(i) + "s" : "");
    return labels;
}

ChartGallery::ChartGallery(Display* display, int screen, Window window, GC gc,
                           FontRegistry* fonts) {
    auto label = [&](int x, int y, int w, const char* text, bool caption) {
        Label l(display, screen, window, gc, fonts, x, y, w, caption ? 16 : 18);
        l.set_text(text);
        if (caption) {
            l.disabled_colour = theme_color_or(kSlotMuted, {110, 110, 110});
            l.enabled = false; // drawn in the muted colour
        }
        labels.push_back(l);
    };
    auto graph = [&](int x, int y, int w, int h) {
        Graph g(display, screen, window, gc, fonts, x, y, w, h);
        g.background_colour = theme_color_or(kSlotBackground, g.background_colour);
        g.grid_colour = theme_color_or(kSlotBorder, g.grid_colour);
        g.axis_colour = theme_color_or(kSlotMuted, g.axis_colour);
        graphs.push_back(g);
        return &graphs.back();
    };
    auto list = [&](int x, int y, int w, int h) {
        ListView l(display, screen, window, gc, fonts, x, y, w, h);
        l.background_colour = theme_color_or(kSlotSurface, l.background_colour);
        l.selection_colour = theme_color_or(kSlotSelection, l.selection_colour);
        l.grid_colour = theme_color_or(kSlotBorder, l.grid_colour);
        l.disabled_colour = theme_color_or(kSlotText, l.disabled_colour);
        lists.push_back(l);
        return &lists.back();
    };
    // The lambdas return pointers into these vectors. Room for both graphs and all four lists
    // keeps a later push_back from moving a widget that such a pointer still names; raise the
    // numbers when adding one.
    graphs.reserve(2);
    lists.reserve(4);

    label(20, kChartsTop, 400, "Graph", false);
    label(20, kChartsTop + 22, 700, "demonstration data, pointer over index 30", true);
    Graph* demo = graph(20, kChartsTop + 40, 700, 210);
    // The crosshair and readout as a pointer over the plot leaves them (the demonstration's
    // tick labels fit the default margin, so the plot is known before the first draw).
    const PlotRect plot = demo->plot();
    // Half a slot past 30 aims at the middle of slot 30, so dropping the fraction cannot land the
    // pointer in a neighbouring slot.
    demo->pointer_motion(plot.left + static_cast<int>(demo->slot_width() * 30.5),
                         plot.top + plot.height / 3);

    label(735, kChartsTop + 22, 485, "a 120-value history, x labels every 10 s", true);
    Graph* history = graph(735, kChartsTop + 40, 485, 210);
    // A new graph already holds the demonstration series; they are cleared so that only the two
    // histories show.
    history->series.clear();
    history->add_line_series("drops/s", {200, 30, 30}, gallery_drop_history(120));
    history->add_line_series("softnet/s", {30, 80, 200}, gallery_softnet_history(120));
    history->x_labels = history_labels(120);

    // The graphs end at kChartsTop + 250, which leaves a gap of 10. The lists then end at 520 +
    // 260 + 40 + 168 = 988, above kChartsBottom.
    const int ly = kChartsTop + 260;
    label(20, ly, 400, "ListView", false);
    label(20, ly + 22, 420, "report, demonstration rows", true);
    list(20, ly + 40, 420, 168);
    label(455, ly + 22, 200, "compact list, row 2 selected", true);
    list(455, ly + 40, 200, 168)->view_style = ViewStyle::CompactList;
    // lists.back() is the compact list just added, so this has to come before the next call of
    // list().
    lists.back().selected = 2;
    label(670, ly + 22, 200, "tall list, disabled", true);
    ListView* tall = list(670, ly + 40, 200, 168);
    tall->view_style = ViewStyle::TallList;
    tall->enabled = false;
    label(885, ly + 22, 335, "icon grid, item 1 selected", true);
    ListView* grid = list(885, ly + 40, 335, 168);
    grid->view_style = ViewStyle::IconGrid;
    grid->selected = 1;
}

void ChartGallery::paint() {
    for (Label& l : labels)
        l.draw();
    for (Graph& g : graphs)
        g.draw();
    for (ListView& l : lists)
        l.draw();
}
