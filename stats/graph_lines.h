// What the history graph plots: the lines of all interfaces, or of the one selected, and the
// title that says which.
#pragma once

#include <string>
#include <vector>

#include "common/rgb.h"
#include "stats/interface_history.h"
#include "stats/stage_watch.h"

struct Theme;

// The graph's line colours, kept in this one place: the look's line colours (line_colours), the
// host's three lines first so they stay apart from one another, then each further stage's.
struct GraphColours {
    Rgb device;
    Rgb qdisc;
    Rgb softnet;
    Rgb stages[static_cast<int>(GraphStage::Count)]; // in GraphStage order
};
GraphColours graph_colours(const Theme* theme);

struct GraphLine {
    std::string name;
    Rgb colour;
    std::vector<double> values;
};

struct GraphContent {
    std::string title; // "all interfaces", or the interface's name as shown
    std::vector<GraphLine> lines;
};

inline constexpr const char* kAllInterfaces = "all interfaces";

// The host's histories (oldest first) for all interfaces: device drops/s, qdisc drops/s and
// softnet drops/s; for a `selected` interface with a trace, that interface's device and qdisc
// drops/s alone. An empty `selected`, or one without a trace, gives all interfaces. The lines
// take `colours`.
GraphContent graph_content(const std::vector<double>& device, const std::vector<double>& qdisc,
                           const std::vector<double>& softnet, const InterfaceHistories& interfaces,
                           const std::string& selected, const GraphColours& colours);
