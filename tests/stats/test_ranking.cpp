// The table's orders, each interface's history and the axis time labels.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stats/graph_lines.h"
#include "stats/interface_history.h"
#include "stats/ranking.h"
#include "stats/time_labels.h"

namespace {

// Sets just the fields that the orders look at; the others keep the defaults of InterfaceRow.
// Tests that need rates or increases set them on the result.
InterfaceRow row(const char* name, uint64_t total, uint64_t recent = 0, double qdisc_rate = 0,
                 uint64_t backlog = 0) {
    InterfaceRow r;
    r.name = name;
    r.drop_total = total;
    r.recent_drops = recent;
    r.qdisc_drop_rate = qdisc_rate;
    r.qdisc_backlog = backlog;
    return r;
}

// Reduces rows to their names, so that an order can be compared at once and a failure prints
// readable lists.
std::vector<std::string> names(const std::vector<InterfaceRow>& rows) {
    std::vector<std::string> out;
    for (const InterfaceRow& r : rows)
        out.push_back(r.name);
    return out;
}

} // namespace

// In the default order now leads with 400 recent drops although old has 9000 since boot; the three
// rows with 500 follow by name, and quiet with none is last. Sorting by the qdisc rate puts 350
// and 12.5 in front and leaves the rows with rate 0 in the default order.
TEST(Ranking, OrdersOfTheTable) {
    // vq11 is listed before vq10 on purpose for the check: rows with equal totals that merely kept
    // their input order would fail.
    const std::vector<InterfaceRow> rows = {
        row("vq11", 500),           row("vq10", 500),          row("old", 9000),
        row("now", 10, 400, 350.0), row("vq12", 500, 0, 0, 7), row("quiet", 0, 0, 12.5),
    };
    const int qdisc_rate = static_cast<int>(TableColumn::QdiscDropRate);
    const int backlog = static_cast<int>(TableColumn::QdiscBacklog);
    struct Case {
        const char* what;
        // Either kDefaultOrder or the number of a TableColumn. A number with no order behind it,
        // such as 42, must fall back to the default ranking.
        int order;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"recent drops, then since boot, then by name",
         kDefaultOrder,
         {"now", "old", "vq10", "vq11", "vq12", "quiet"}},
        {"qdisc drops per second, ties in the default ranking",
         qdisc_rate,
         {"now", "quiet", "old", "vq10", "vq11", "vq12"}},
        {"backlog", backlog, {"vq12", "now", "old", "vq10", "vq11", "quiet"}},
        {"the name column has no order of its own",
         static_cast<int>(TableColumn::Name),
         {"now", "old", "vq10", "vq11", "vq12", "quiet"}},
        {"a column that does not exist", 42, {"now", "old", "vq10", "vq11", "vq12", "quiet"}},
    };
    for (const Case& c : cases) {
        // order_rows sorts in place, so each case starts from a fresh copy in the original order.
        std::vector<InterfaceRow> sorted = rows;
        order_rows(sorted, c.order);
        EXPECT_EQ(names(sorted), c.expected) << c.what;
    }
}

// A click is judged from the current order and the clicked column alone. Column 0 and numbers from
// kTableColumns up have no order to switch to, so they lead back to the default.
TEST(Ranking, HeadingClicksAndMarks) {
    const int rx = static_cast<int>(TableColumn::RxDropRate);
    const int tx = static_cast<int>(TableColumn::TxDropRate);
    struct Case {
        int current, clicked, expected;
    };
    const Case cases[] = {
        {kDefaultOrder, rx, rx},            // a first click sorts by the column
        {rx, rx, kDefaultOrder},            // a second click returns to the default
        {rx, tx, tx},                       // another column
        {rx, 0, kDefaultOrder},             // the first heading returns to the default
        {kDefaultOrder, 0, kDefaultOrder},  // and stays there
        {tx, kTableColumns, kDefaultOrder}, // beyond the last column
    };
    for (const Case& c : cases)
        EXPECT_EQ(order_after_click(c.current, c.clicked), c.expected)
            << c.current << " " << c.clicked;
    // The mark goes on the heading whose column is the current order; the default order puts none
    // on the first heading.
    EXPECT_EQ(heading_text("RX-DROP/s", rx, rx), "RX-DROP/s v");
    EXPECT_EQ(heading_text("RX-DROP/s", rx, tx), "RX-DROP/s");
    EXPECT_EQ(heading_text("INTERFACE", 0, kDefaultOrder), "INTERFACE");
}

// Twenty interfaces that dropped in the past and one that starts dropping now: with a limit
// of three rows, the new one is in the table within three samples.
TEST(InterfaceHistory, AnInterfaceStartingToDropRisesWithinThreeSamples) {
    // The histories outlive the rows, which are built anew for each sample. What is known of
    // recent drops must therefore come from here.
    InterfaceHistories histories;
    int entered_at = -1;
    for (int sample = 0; sample < 6 && entered_at < 0; ++sample) {
        std::vector<InterfaceRow> rows;
        for (int i = 0; i < 20; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "vq%02d", i);
            rows.push_back(row(name, 100000 + static_cast<uint64_t>(i)));
        }
        // Its total stays far below the others, 450 against 100000 at sample 1, so it can reach
        // the first three rows only through its recent drops. Sample 0 has no increase yet and
        // serves as the quiet starting point.
        InterfaceRow fresh = row("burst", 50 + 400 * static_cast<uint64_t>(sample));
        if (sample >= 1) {
            fresh.qdisc_drop_rate = 400;
            fresh.drop_increase = 400;
        }
        rows.push_back(fresh);
        // This has to come before the sorting: it fills in recent_drops from the history, and the
        // default order ranks by that figure first.
        push_interface_sample(histories, rows);
        order_rows(rows, kDefaultOrder);
        for (int k = 0; k < 3; ++k)
            if (rows[static_cast<std::size_t>(k)].name == "burst") entered_at = sample;
    }
    // An entry at sample 0 would mean a rise without any drops; -1, never entered, fails here as
    // well.
    EXPECT_GE(entered_at, 1);
    EXPECT_LE(entered_at, 3);
}

TEST(InterfaceHistory, TracesAlignBoundAndForget) {
    InterfaceHistories histories;
    // A window of three samples lets the fourth push below show the oldest one leaving.
    histories.limit = 3;
    // Takes the rows by value and returns the copy with recent_drops filled in, so a and b can be
    // pushed again unchanged.
    auto push = [&](std::vector<InterfaceRow> rows) {
        push_interface_sample(histories, rows);
        return rows;
    };
    InterfaceRow a = row("a", 0);
    a.rx_drop_rate = 2;
    a.tx_drop_rate = 1;
    a.qdisc_drop_rate = 5;
    a.drop_increase = 8;
    push({a});
    push({a});
    InterfaceRow b = row("b", 0);
    b.drop_increase = 1;
    std::vector<InterfaceRow> rows = push({a, b});
    // Three samples with an increase of 8 make 24, while b has been seen once and has 1.
    EXPECT_EQ(rows[0].recent_drops, 24u);
    EXPECT_EQ(rows[1].recent_drops, 1u);
    const InterfaceTrace* tb = find_trace(histories, "b");
    ASSERT_NE(tb, nullptr);
    // Two zeros stand for the samples before b came, the third is its own rate. All traces thus
    // have the same length, and equal positions mean the same moment.
    EXPECT_EQ(tb->device_rate, (std::deque<double>{0, 0, 0})); // zeros before it appeared
    rows = push({a, b});                                       // the oldest sample goes
    EXPECT_EQ(histories.length, 3u);
    EXPECT_EQ(rows[1].recent_drops, 2u);
    const InterfaceTrace* ta = find_trace(histories, "a");
    ASSERT_NE(ta, nullptr);
    // The device rate is receive plus transmit, 2 + 1. After four pushes three values remain.
    EXPECT_EQ(ta->device_rate, (std::deque<double>{3, 3, 3}));
    EXPECT_EQ(ta->qdisc_rate, (std::deque<double>{5, 5, 5}));
    rows = push({b}); // a is gone: so is its trace
    EXPECT_EQ(find_trace(histories, "a"), nullptr);
    // b has now filled the window with three increases of 1.
    EXPECT_EQ(rows[0].recent_drops, 3u);
}

TEST(TimeLabels, ClockTimeAndSecondsBefore) {
    // The labels are in local time, so the zone is fixed first; tzset makes the C library take up
    // the new value. The setting holds for the whole process, including tests that run later in
    // it.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(clock_label(0.0), "00:00:00");
    EXPECT_EQ(clock_label(1798841045.7), "22:04:05"); // truncated to the second
    // Times that can't be turned into a clock time, not a number or far out of range, give a
    // question mark instead of a label.
    EXPECT_EQ(clock_label(NAN), "?");
    EXPECT_EQ(clock_label(1e300), "?");
    // The labels run from the oldest sample to the newest, which is always 0s, so three samples
    // begin at -2s.
    EXPECT_EQ(seconds_before_labels(3), (std::vector<std::string>{"-2s", "-1s", "0s"}));
    EXPECT_TRUE(seconds_before_labels(0).empty());
}

TEST(GraphContent, AllInterfacesOrTheSelectedOne) {
    InterfaceHistories histories;
    // The name contains an escape character. The title must show it as a question mark, while the
    // selection still has to match the raw name.
    InterfaceRow r = row("eth\x1b", 0);
    r.rx_drop_rate = 4;
    r.qdisc_drop_rate = 9;
    std::vector<InterfaceRow> rows = {r};
    // The interface needs a recorded sample before it can be selected; its device rate becomes 4 +
    // 0.
    push_interface_sample(histories, rows);
    const std::vector<double> device = {4}, qdisc = {9}, softnet = {1};
    const GraphColours colours = graph_colours(nullptr);
    struct Case {
        // Empty means no selection. A name without a trace, such as gone, is treated the same way
        // and shows all interfaces. A selected interface has no softnet line.
        std::string selected;
        std::string title;
        std::vector<std::string> names;
        std::vector<double> first_values;
    };
    const Case cases[] = {
        {"", "all interfaces", {"device drops/s", "qdisc drops/s", "softnet/s"}, {4, 9, 1}},
        {"eth\x1b", "eth?", {"device drops/s", "qdisc drops/s"}, {4, 9}},
        {"gone", "all interfaces", {"device drops/s", "qdisc drops/s", "softnet/s"}, {4, 9, 1}},
    };
    for (const Case& c : cases) {
        const GraphContent g =
            graph_content(device, qdisc, softnet, histories, c.selected, colours);
        EXPECT_EQ(g.title, c.title);
        std::vector<std::string> got;
        std::vector<double> values;
        for (const GraphLine& l : g.lines) {
            got.push_back(l.name);
            // at(0) throws if a line came without values, so an empty line fails the test instead
            // of reading past its end.
            values.push_back(l.values.at(0));
        }
        EXPECT_EQ(got, c.names) << c.selected;
        EXPECT_EQ(values, c.first_values) << c.selected;
    }
}
