// The widget gallery's lower half: graphs with the demonstration data and with a history like
// the window's, and list views in their styles.
#pragma once

#include <vector>

#include <X11/Xlib.h>

#include "draw/fonts.h"
#include "widgets/graph.h"
#include "widgets/label.h"
#include "widgets/list_view.h"

// Where the charts go: below the rest of the gallery, which ends above kChartsTop, and wider
// than it, so that the demonstration graph's readout fits its plot.
constexpr int kChartsTop = 520;
constexpr int kChartsBottom = 1000;
constexpr int kChartsWidth = 1240;

struct ChartGallery {
    std::vector<Label> labels;
    std::vector<Graph> graphs;
    std::vector<ListView> lists;

    ChartGallery(Display* display, int screen, Window window, GC gc, FontRegistry* fonts);
    void paint();
};

// A history of `n` values like the window's drops per second: quiet, with a few bursts.
std::vector<double> gallery_drop_history(int n);
// Its softnet companion: small, slowly varying.
std::vector<double> gallery_softnet_history(int n);
// The window's labels for such a history: "0s", "10s", ... every ten values, else empty.
std::vector<std::string> history_labels(int n);
