// What the history graph plots.
#include "stats/graph_lines.h"

#include "common/theme_colours.h"
#include "stats/report.h"

// Turns the theme's palette into named line colours, then picks the curves to draw with them: two
// for a selected interface that has a trace, otherwise the host's three.
GraphColours graph_colours(const Theme* theme) {
    constexpr int kStages = static_cast<int>(GraphStage::Count);
    const std::vector<Rgb> line = line_colours(theme, 3 + kStages);
    GraphColours colours{line[0], line[1], line[2], {}};
    // Stage i takes palette entry 3 + i, so stage 0 gets entry 3, right after device, qdisc and
    // softnet.
    for (int i = 0; i < kStages; ++i)
        colours.stages[i] = line[static_cast<std::size_t>(3 + i)];
    return colours;
}

GraphContent graph_content(const std::vector<double>& device, const std::vector<double>& qdisc,
                           const std::vector<double>& softnet, const InterfaceHistories& interfaces,
                           const std::string& selected, const GraphColours& c) {
    GraphContent content;
    // A selection whose trace has been erased gives null here and falls through to the host's
    // lines instead of an empty graph.
    const InterfaceTrace* trace = selected.empty() ? nullptr : find_trace(interfaces, selected);
    if (trace) {
        content.title = printable_name(selected);
        content.lines.push_back(
            {"device drops/s", c.device, {trace->device_rate.begin(), trace->device_rate.end()}});
        content.lines.push_back(
            {"qdisc drops/s", c.qdisc, {trace->qdisc_rate.begin(), trace->qdisc_rate.end()}});
        return content;
    }
    content.title = kAllInterfaces;
    content.lines.push_back({"device drops/s", c.device, device});
    content.lines.push_back({"qdisc drops/s", c.qdisc, qdisc});
    content.lines.push_back({"softnet/s", c.softnet, softnet});
    return content;
}
