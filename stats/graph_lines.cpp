// What the history graph plots.
#include "stats/graph_lines.h"

#include "stats/report.h"

const GraphColours& graph_colours() {
    static const GraphColours colours;
    return colours;
}

GraphContent graph_content(const std::vector<double>& device, const std::vector<double>& qdisc,
                           const std::vector<double>& softnet, const InterfaceHistories& interfaces,
                           const std::string& selected) {
    const GraphColours& c = graph_colours();
    GraphContent content;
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
