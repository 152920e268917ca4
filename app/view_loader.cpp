// Loads the window's view from the sampling state: what the graph shows (all interfaces, with
// each further stage that dropped during the history, or the one selected) in the look's
// colours with a label per sample, the stage line and the verdict, the table's headings, rows
// and selection or why it is empty, and the summary line.
#include "app/view_loader.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "common/theme.h"
#include "common/theme_colours.h"

#include "stats/graph_lines.h"
#include "stats/monitor_view.h"
#include "stats/ranking.h"
#include "stats/report.h"
#include "stats/time_labels.h"
#include "stats/stage_watch.h"
#include "stats/watch.h"

void load_view_from_state() {
    const MonitorState& state = monitor_state();
    MonitorView& view = monitor_view();

    const StageWatch& stages = stage_watch();
    view.stage_text = stages.panel;
    view.verdict_text = stages.verdict;

    // The table first: a selected interface that has left it is no longer selected.
    const std::vector<InterfaceRow> shown = table_rows();
    view.list_rows.clear();
    view.list_row_keys.clear();
    view.list_names.clear();
    view.list_selected = -1;
    for (const InterfaceRow& row : shown) {
        // The kernel's index names the device across renames; without one, its name does.
        std::string key = row.ifindex != 0 ? "#" + std::to_string(row.ifindex) : row.name;
        if (!view.selected_key.empty() && key == view.selected_key)
            view.list_selected = static_cast<int>(view.list_names.size());
        view.list_rows.push_back(list_cells(row));
        view.list_row_keys.push_back(std::move(key));
        view.list_names.push_back(row.name);
    }
    if (view.list_selected < 0) view.selected_key.clear();
    const std::string selected_name =
        view.list_selected < 0 ? std::string()
                               : view.list_names[static_cast<std::size_t>(view.list_selected)];
    view.list_titles.clear();
    for (int c = 0; c < kTableColumns; ++c)
        view.list_titles.push_back(heading_text(kTableTitles[c], c, view.sort_column));
    // An empty table after a sample says why, as the report does.
    view.list_empty_lines.clear();
    if (view.list_rows.empty() && state.sample_count != 0) {
        view.list_empty_lines.emplace_back(kNoDropsLine);
        if (!view.show_all) view.list_empty_lines.emplace_back(kShowAllHint);
    }

    // The lines in the look's colours, each apart from the plot and from one another; a stage
    // keeps its colour whether or not the others are drawn.
    const GraphColours colours = graph_colours(current_theme);
    const GraphContent content =
        graph_content(state.drop_history, state.qdisc_history, state.softnet_history,
                      state.interfaces, selected_name, colours);
    view.graph_title = content.title;
    view.series.clear();
    for (const GraphLine& line : content.lines)
        view.series.push_back({line.name, line.colour, line.values});
    // The host's further stages belong to the graph of all interfaces.
    if (selected_name.empty())
        for (std::size_t i = 0; i < stages.histories.size(); ++i)
            if (stage_dropped(stages.histories[i]))
                view.series.push_back(
                    {stages.histories[i].name, colours.stages[i], stages.histories[i].values});
    view.graph_auto_range = true;
    const std::size_t held = state.drop_history.size();
    view.graph_first_sample = static_cast<long>(state.sample_count) - static_cast<long>(held);
    // Live samples carry their clock time; the example run counts back from its last sample.
    if (state.live && state.sample_labels.size() == held)
        view.x_labels = state.sample_labels;
    else
        view.x_labels = seconds_before_labels(held);

    char summary[512];
    if (state.sample_count != 0)
        std::snprintf(summary, sizeof summary,
                      "%s: %ld samples; peak %.2f drops/s, %llu total drops (both device and "
                      "qdisc)",
                      state.live ? "live" : "mock", static_cast<long>(state.sample_count),
                      state.peak_drop_rate, static_cast<unsigned long long>(state.total_drops));
    else
        std::snprintf(summary, sizeof summary, "(no samples yet)");
    view.summary_text = summary;
    ++view.refresh_count;
}
