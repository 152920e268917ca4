// Loading the window's view from the sampling state: graph series and labels, table rows or
// why the table is empty, the summary line.
#include "app/view_loader.h"
#include "common/theme_colours.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stats/graph_lines.h"
#include "stats/monitor_view.h"
#include "stats/ranking.h"
#include "stats/report.h"
#include "stats/stage_watch.h"
#include "stats/watch.h"
#include "tests/support/sample_reading.h"

namespace {

// The histories and x labels come from the process-wide state; each test leaves it reset.
class ProcessState : public ::testing::Test {
  protected:
    void SetUp() override { reset_monitor(); }
    void TearDown() override { reset_monitor(); }
};

TEST_F(ProcessState, HistoriesStayAt120AndEachSampleHasItsLabel) {
    MonitorState& state = monitor_state();
    state.live = true;
    for (int i = 0; i < 125; ++i) {
        SampleFigures f;
        f.device_rate = i;
        f.qdisc_rate = 2 * i;
        f.drop_rate = 3 * i;
        f.softnet_rate = 1000 + i;
        apply_sample(state, f);
        push_sample_label(state, "t" + std::to_string(i));
    }
    ASSERT_EQ(state.drop_history.size(), 120u);
    ASSERT_EQ(state.qdisc_history.size(), 120u);
    ASSERT_EQ(state.softnet_history.size(), 120u);
    EXPECT_EQ(state.drop_history.front(), 5.0);
    EXPECT_EQ(state.drop_history.back(), 124.0);
    EXPECT_EQ(state.qdisc_history.back(), 248.0);
    EXPECT_EQ(state.softnet_history.front(), 1005.0);

    load_view_from_state();
    const MonitorView& view = monitor_view();
    // Every sample keeps its own label (its clock time) as older ones go.
    ASSERT_EQ(view.x_labels.size(), 120u);
    EXPECT_EQ(view.x_labels.front(), "t5");
    EXPECT_EQ(view.x_labels.back(), "t124");
    EXPECT_EQ(view.graph_first_sample, 5);
    EXPECT_EQ(view.graph_title, "all interfaces");
    ASSERT_EQ(view.series.size(), 3u);
    EXPECT_EQ(view.series[0].name, "device drops/s");
    EXPECT_EQ(view.series[0].values, state.drop_history);
    EXPECT_EQ(view.series[1].name, "qdisc drops/s");
    EXPECT_EQ(view.series[1].values, state.qdisc_history);
    EXPECT_EQ(view.series[2].name, "softnet/s");
    // In the look's line colours (here the plain look's).
    const GraphColours colours = graph_colours(nullptr);
    EXPECT_EQ(view.series[0].colour, colours.device);
    EXPECT_EQ(view.series[1].colour, colours.qdisc);
    EXPECT_EQ(view.series[2].colour, colours.softnet);
    EXPECT_EQ(view.series[2].values, state.softnet_history);
    state.live = false;
}

// The selected interface has the graph to itself while it is in the table; the table's order
// follows the column chosen, and its heading is marked.
TEST_F(ProcessState, SelectionAndOrderShapeTheGraphAndTheTable) {
    MonitorState& state = monitor_state();
    MonitorView& view = monitor_view();
    Reading prev{{"eth0", 1, 0, 0, 0, 0}, {"eth1", 0, 0, 0, 0, 0}};
    Reading fresh{{"eth0", 4, 0, 0, 0, 0}, {"eth1", 0, 2, 0, 0, 9}};
    apply_sample(state, sample(prev, fresh));
    struct Case {
        std::string selected;
        int order;
        std::string title;
        std::size_t lines;
        std::vector<std::string> names;
        int selected_row;
        std::string tx_heading;
    };
    const int tx = static_cast<int>(TableColumn::TxDropRate);
    const Case cases[] = {
        {"", kDefaultOrder, "all interfaces", 3, {"eth1", "eth0"}, -1, "TX-DROP/s"},
        {"eth0", kDefaultOrder, "eth0", 2, {"eth1", "eth0"}, 1, "TX-DROP/s"},
        {"eth0",
         static_cast<int>(TableColumn::RxDropRate),
         "eth0",
         2,
         {"eth0", "eth1"},
         0,
         "TX-DROP/s"},
        {"eth1", tx, "eth1", 2, {"eth1", "eth0"}, 0, "TX-DROP/s v"},
        {"gone", kDefaultOrder, "all interfaces", 3, {"eth1", "eth0"}, -1, "TX-DROP/s"},
    };
    for (const Case& c : cases) {
        view.selected_key = c.selected;
        view.sort_column = c.order;
        load_view_from_state();
        EXPECT_EQ(view.graph_title, c.title) << c.selected;
        EXPECT_EQ(view.series.size(), c.lines) << c.selected;
        EXPECT_EQ(view.list_names, c.names) << c.order;
        EXPECT_EQ(view.list_selected, c.selected_row) << c.selected;
        ASSERT_EQ(view.list_titles.size(), 9u);
        EXPECT_EQ(view.list_titles[static_cast<std::size_t>(tx)], c.tx_heading);
    }
    // An interface that left the table is no longer selected.
    EXPECT_EQ(view.selected_key, "");
    view.sort_column = kDefaultOrder;
}

TEST_F(ProcessState, RefreshFillsListRowsAndSummary) {
    MonitorState& state = monitor_state();
    MonitorView& view = monitor_view();
    Reading prev{{"eth0", 1, 0, 0, 0, 0, 0, 500}, {"lo", 0, 0, 0, 0, 0, 0, 0}};
    Reading fresh{{"eth0", 4, 2, 0, 0, 9, 1514, 500}, {"lo", 0, 0, 0, 0, 0, 0, 0}};
    apply_sample(state, sample(prev, fresh));
    state.live = true;
    view.show_all = false;
    const unsigned long runs = view.list_reset_count;
    load_view_from_state();
    ASSERT_EQ(view.list_rows.size(), 1u);
    EXPECT_EQ(view.list_rows[0], (std::vector<std::string>{"eth0", "500", "3.0", "2.0", "0.0",
                                                           "0.0", "9.0", "1514", "9"}));
    EXPECT_TRUE(view.list_empty_lines.empty());
    EXPECT_EQ(view.summary_text,
              "live: 1 samples; peak 14.00 drops/s, 14 total drops (both device and qdisc)");

    view.show_all = true;
    load_view_from_state();
    EXPECT_EQ(view.list_rows.size(), 2u);
    view.show_all = false;
    // A sample keeps the table's place; only a new run puts it back to the top.
    EXPECT_EQ(view.list_reset_count, runs);

    reset_monitor();
    EXPECT_EQ(view.list_reset_count, runs + 1);
    EXPECT_EQ(view.list_selected, -1); // nothing is selected at start
    EXPECT_EQ(view.list_top_row, 0);
    load_view_from_state();
    EXPECT_EQ(view.summary_text, "(no samples yet)");
    EXPECT_TRUE(view.list_rows.empty());
    EXPECT_TRUE(view.list_empty_lines.empty()); // nothing sampled yet: nothing to explain
    EXPECT_TRUE(view.x_labels.empty());
}

// After a sample an empty table says why, in the report's own words, and while "Show all" is
// unticked, how to see every interface.
TEST_F(ProcessState, EmptyTableSaysWhy) {
    struct Case {
        Reading fresh;
        bool show_all;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {{{"eth0", 0, 0, 0, 0}}, false, {kNoDropsLine, kShowAllHint}},
        {{{"eth0", 0, 0, 0, 0}}, true, {}}, // eth0 is listed
        {{}, true, {kNoDropsLine}},         // no interface at all
    };
    MonitorView& view = monitor_view();
    for (const Case& c : cases) {
        reset_monitor();
        MonitorState& state = monitor_state();
        apply_sample(state, sample(c.fresh, c.fresh));
        view.show_all = c.show_all;
        load_view_from_state();
        EXPECT_EQ(view.list_empty_lines, c.lines) << c.show_all;
    }
    view.show_all = false;
    EXPECT_EQ(std::string(kShowAllHint), "(tick \"Show all\" to list every interface)");
}

// A further stage gets a graph line once it has dropped during the history, and keeps it while
// the drop is held; the stage line and the verdict are the latest sample's.
TEST_F(ProcessState, StageLinesJoinTheGraphOnceTheyDropped) {
    StageWatch& watch = stage_watch();
    StageReading r;
    r.udp_ok = r.tcp_ok = true;
    start_stage_watch(watch, r);
    auto names = [] {
        load_view_from_state();
        std::vector<std::string> seen;
        for (const ViewSeries& s : monitor_view().series)
            seen.push_back(s.name);
        return seen;
    };
    sample_stages(watch, r, 1.0, {}, kHistoryLength);
    EXPECT_EQ(names(), (std::vector<std::string>{"device drops/s", "qdisc drops/s", "softnet/s"}));
    r.udp_rcvbuf_errors = 500;
    sample_stages(watch, r, 1.0, {}, kHistoryLength);
    sample_stages(watch, r, 1.0, {}, kHistoryLength);
    EXPECT_EQ(names(), (std::vector<std::string>{"device drops/s", "qdisc drops/s", "softnet/s",
                                                 "udp rcvbuf/s"}));
    EXPECT_EQ(monitor_view().series[3].values, (std::vector<double>{0, 500, 0}));
    EXPECT_EQ(monitor_view().stage_text, "softnet n/a  udp rcvbuf +0/s  udp sndbuf +0/s  tcp "
                                         "listen +0/s  tcp backlog +0/s  conntrack not loaded");
    EXPECT_EQ(monitor_view().verdict_text.substr(0, 44),
              "verdict: losing 167/s at udp receive buffer:");
    // A new run starts without them.
    reset_monitor();
    EXPECT_EQ(names(), (std::vector<std::string>{"device drops/s", "qdisc drops/s", "softnet/s"}));
    EXPECT_EQ(monitor_view().verdict_text, "");
}

} // namespace
