// What is losing packets now: the real program on fixture counters that change while it runs,
// driven with the real pointer and keys. A steady clock whatever the pointer does, a ranking
// that lets an interface starting to drop into a short table, one interface's graph and its
// label, a zoom that outlives new samples.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/app_session.h"

using namespace testsupport;
using namespace testsupport::places;
using namespace std::chrono_literals;

namespace {

// The names of each report's rows, report by report.
std::vector<std::vector<std::string>> names_per_report(const std::string& out) {
    std::vector<std::vector<std::string>> reports;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("INTERFACE ", 0) == 0) {
            reports.emplace_back();
            continue;
        }
        char name[64];
        unsigned long long txqlen = 0;
        if (!reports.empty() && std::sscanf(line.c_str(), "%63s %llu", name, &txqlen) == 2)
            reports.back().push_back(name);
    }
    return reports;
}

// Waits for the report after the `n` already printed; false when none comes in time.
bool next_report(AppSession& s, std::size_t n) {
    return s.wait_for_out(kReportHeader, n + 1);
}

// The graph's plot starts 56 pixels in while its y labels are short; the legend's first line,
// the graph's title, has its baseline 18 pixels below the graph's top.
const int kTitleX = default_layout().graph.x + 56, kTitleBaseline = default_layout().graph.y + 18;

// The middle of the table's heading of column `c`, where the layout puts it.
int heading_x(std::size_t c) {
    const WindowLayout& l = default_layout();
    int x = l.list.x + 2;
    for (std::size_t i = 0; i < c; ++i)
        x += l.column_widths[i];
    return x + l.column_widths[c] / 2;
}
const int kHeadingY = default_layout().list.y + default_layout().header_height / 2;

// A live watch of two interfaces whose drops keep rising, frozen by Stop after a few samples.
class FrozenWatch : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* iface : {"fx0", "fx1"})
            net_.add_interface(iface);
        setup_.net = &net_;
        session_ = std::make_unique<AppSession>(setup_);
        ASSERT_TRUE(session_->ok());
        AppSession& s = *session_;
        for (std::size_t n = 0; n < 4; ++n) {
            net_.set("fx0", "statistics/rx_dropped", 100 * n * n);
            net_.set("fx1", "statistics/tx_dropped", 7 * n);
            ASSERT_TRUE(next_report(s, n));
        }
        ASSERT_TRUE(s.click(kStopX, kRowY));
        ASSERT_TRUE(s.wait_for_out("sluicemon: stopped after "));
        s.focus();
    }

    FixtureNet net_;
    SessionSetup setup_;
    std::unique_ptr<AppSession> session_;
};

WindowImage graph_now(AppSession& s) {
    s.park_pointer();
    return graph_part(s.settled());
}

} // namespace

// Ten seconds of pointer motion over the graph do not hold the samples back: about ten come,
// as many as the clock gives.
TEST(LossNow, PointerMotionOverTheGraphDoesNotDelaySamples) {
    FixtureNet net;
    net.add_interface("fx0");
    SessionSetup setup;
    setup.net = &net;
    AppSession s(setup);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.wait_for_out(kReportHeader));
    const std::size_t before = s.count_out(kReportHeader);
    const auto start = std::chrono::steady_clock::now();
    int moves = 0;
    while (std::chrono::steady_clock::now() - start < 10s) {
        ASSERT_TRUE(s.move(kGraphX - 200 + (moves % 2) * 400, kGraphY + (moves % 7)));
        ++moves;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto samples = static_cast<double>(s.count_out(kReportHeader) - before);
    EXPECT_GT(moves, 50) << "the pointer hardly moved";
    EXPECT_GE(samples, seconds - 2) << moves << " moves in " << seconds << " s";
    EXPECT_LE(samples, seconds + 1);
    EXPECT_EQ(s.close().status, 0);
}

// Twenty interfaces that dropped long ago fill a table of three; one that starts dropping 400
// packets a second is in it within three samples, and the report follows the table.
TEST(LossNow, AnInterfaceStartingToDropEntersAShortTable) {
    FixtureNet net;
    for (int i = 0; i < 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "vq%02d", i);
        net.add_interface(name);
        net.set(name, "statistics/rx_dropped", 5000 + static_cast<uint64_t>(i));
    }
    net.add_interface("burst");
    net.set("burst", "statistics/rx_dropped", 10);
    SessionSetup setup;
    setup.net = &net;
    setup.args = {"--top", "3"};
    AppSession s(setup);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(next_report(s, 0));
    std::vector<std::vector<std::string>> reports = names_per_report(s.out());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (std::vector<std::string>{"vq19", "vq18", "vq17"}));

    const std::size_t quiet = reports.size();
    uint64_t dropped = 10;
    for (std::size_t n = quiet; n < quiet + 3; ++n) {
        dropped += 400;
        net.set("burst", "statistics/rx_dropped", dropped);
        ASSERT_TRUE(next_report(s, n));
    }
    reports = names_per_report(s.out());
    bool entered = false;
    for (std::size_t i = quiet; i < reports.size() && i < quiet + 3; ++i) {
        EXPECT_EQ(reports[i].size(), 3u);
        for (const std::string& name : reports[i])
            entered = entered || name == "burst";
    }
    EXPECT_TRUE(entered) << s.out();
    EXPECT_EQ(reports.back().front(), "burst");
    // The field holds the limit the command line gave: Return applies it again.
    ASSERT_TRUE(s.click(kEntryX, kRowY));
    ASSERT_TRUE(s.keys({"Return"}));
    const std::size_t after_return = s.count_out(kReportHeader);
    ASSERT_TRUE(next_report(s, after_return));
    EXPECT_EQ(names_per_report(s.out()).back().size(), 3u);
    EXPECT_EQ(s.close().status, 0);
}

// A click on a row graphs that interface alone and the graph says so; Escape brings back the
// graph of all interfaces, and so does a second click on the selected row.
TEST_F(FrozenWatch, SelectingARowGraphsThatInterfaceAlone) {
    AppSession& s = *session_;
    const WindowImage all = graph_now(s);
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(
        text_shown_at(s, s.grab(), kTitleX, kTitleBaseline, "all interfaces", kText, kWhite));

    ASSERT_TRUE(s.click(kCellX + 40, list_row_top(0) + 5)); // fx0: the most drops
    const WindowImage one = graph_now(s);
    EXPECT_NE(one, all);
    EXPECT_TRUE(text_shown_at(s, s.grab(), kTitleX, kTitleBaseline, "fx0", kText, kWhite));

    ASSERT_TRUE(s.click(kCellX + 40, list_row_top(1) + 5)); // fx1
    const WindowImage other = graph_now(s);
    EXPECT_NE(other, one);
    EXPECT_TRUE(text_shown_at(s, s.grab(), kTitleX, kTitleBaseline, "fx1", kText, kWhite));

    ASSERT_TRUE(s.keys({"Escape"}));
    EXPECT_EQ(graph_now(s), all);
    ASSERT_TRUE(s.click(kCellX + 40, list_row_top(1) + 5));
    EXPECT_EQ(graph_now(s), other);
    ASSERT_TRUE(s.click(kCellX + 40, list_row_top(1) + 5)); // the selected row again
    EXPECT_EQ(graph_now(s), all);
    EXPECT_EQ(s.close().status, 0);
}

// A click on a heading sorts by that column; a second click returns to the default ranking.
TEST_F(FrozenWatch, AHeadingClickSortsTheTable) {
    AppSession& s = *session_;
    const WindowImage image = s.grab();
    EXPECT_TRUE(text_shown_at(s, image, kCellX, list_row_baseline(0), "fx0", kText, kWhite));
    // TX-DROP/s: fx1 drops by transmitting, fx0 never does.
    ASSERT_TRUE(s.click(heading_x(3), kHeadingY));
    s.park_pointer();
    const WindowImage sorted = s.settled();
    EXPECT_TRUE(text_shown_at(s, sorted, kCellX, list_row_baseline(0), "fx1", kText, kWhite));
    EXPECT_TRUE(text_shown_at(s, sorted, kCellX, list_row_baseline(1), "fx0", kText, kWhite));
    ASSERT_TRUE(s.click(heading_x(3), kHeadingY));
    s.park_pointer();
    EXPECT_TRUE(text_shown_at(s, s.settled(), kCellX, list_row_baseline(0), "fx0", kText, kWhite));
    EXPECT_EQ(s.close().status, 0);
}

// A zoom on older samples stays on them while new samples arrive; without one, each sample
// moves the graph.
TEST(LossNow, AZoomedViewKeepsItsRangeAcrossSamples) {
    FixtureNet net;
    net.add_interface("fx0");
    net.set("fx0", "statistics/rx_dropped", 3);
    SessionSetup setup;
    setup.net = &net;
    AppSession s(setup);
    ASSERT_TRUE(s.ok());
    std::size_t n = 0;
    for (; n < 8; ++n)
        ASSERT_TRUE(next_report(s, n));
    const WindowImage unzoomed = graph_now(s);
    ASSERT_TRUE(next_report(s, n++));
    EXPECT_NE(graph_part(s.settled()), unzoomed) << "a new sample moves a graph of everything";

    // The wheel at the plot's left edge: the oldest samples, not the newest.
    ASSERT_TRUE(s.click(kTitleX + 4, kGraphY, 4));
    ASSERT_TRUE(s.click(kTitleX + 4, kGraphY, 4));
    s.park_pointer();
    const std::size_t zoomed_at = s.count_out(kReportHeader);
    const WindowImage zoomed = graph_part(s.settled());
    for (n = zoomed_at; n < zoomed_at + 3; ++n)
        ASSERT_TRUE(next_report(s, n));
    EXPECT_EQ(graph_part(s.settled()), zoomed);
    EXPECT_EQ(s.close().status, 0);
}
