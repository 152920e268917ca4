// Loads the window's view from the sampling state: the graph's series in their colours (the
// device drops, softnet, and each further stage that dropped during the history) and the x
// labels, the stage line and the verdict, the table's rows or why it is empty, and the summary
// line.
#include "app/view_loader.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "stats/monitor_view.h"
#include "stats/report.h"
#include "stats/stage_watch.h"
#include "stats/watch.h"

namespace {

// The further stages' lines, in GraphStage order.
constexpr Rgb kStageColours[] = {
    {230, 130, 20}, // udp receive buffer
    {150, 90, 30},  // udp send buffer
    {40, 150, 60},  // tcp listen
    {20, 140, 140}, // tcp backlog
    {140, 60, 170}, // conntrack
};
static_assert(std::size(kStageColours) == static_cast<std::size_t>(GraphStage::Count));

} // namespace

void load_view_from_state() {
    const MonitorState& state = monitor_state();
    MonitorView& view = monitor_view();

    view.series.clear();
    view.graph_view_start = 0;
    view.graph_view_count = 0;
    view.series.push_back({"drops/s", Rgb{200, 30, 30}, state.drop_history});
    view.series.push_back({"softnet/s", Rgb{30, 80, 200}, state.softnet_history});
    const StageWatch& stages = stage_watch();
    for (std::size_t i = 0; i < stages.histories.size(); ++i)
        if (stage_dropped(stages.histories[i]))
            view.series.push_back(
                {stages.histories[i].name, kStageColours[i], stages.histories[i].values});
    view.stage_text = stages.panel;
    view.verdict_text = stages.verdict;
    view.graph_auto_range = true;
    view.x_labels.clear();
    view.x_labels.reserve(state.drop_history.size());
    // Every sample has its label; the graph picks the ones it has room for.
    for (std::size_t i = 0; i < state.drop_history.size(); ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "%zus", i);
        view.x_labels.emplace_back(label);
    }

    view.list_rows.clear();
    view.list_row_keys.clear();
    for (const InterfaceRow& row : select_rows(state.rows, top_limit(), view.show_all)) {
        view.list_rows.push_back(list_cells(row));
        // The kernel's index names the device across renames; without one, its name does.
        view.list_row_keys.push_back(row.ifindex != 0 ? "#" + std::to_string(row.ifindex)
                                                      : row.name);
    }
    // An empty table after a sample says why, as the report does.
    view.list_empty_lines.clear();
    if (view.list_rows.empty() && state.sample_count != 0) {
        view.list_empty_lines.emplace_back(kNoDropsLine);
        if (!view.show_all) view.list_empty_lines.emplace_back(kShowAllHint);
    }

    char summary[512];
    if (state.sample_count != 0)
        std::snprintf(summary, sizeof summary,
                      "%s: %ld samples; peak %.2f drops/s, %llu total drops",
                      state.live ? "live" : "mock", static_cast<long>(state.sample_count),
                      state.peak_drop_rate, static_cast<unsigned long long>(state.total_drops));
    else
        std::snprintf(summary, sizeof summary, "(no samples yet)");
    view.summary_text = summary;
    ++view.refresh_count;
}
