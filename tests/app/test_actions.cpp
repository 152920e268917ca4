// Tests of the control actions and of live samples on fixture counter trees: the example run's
// exact output, the stop line, the watch's states and the texts the window shows.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/actions.h"
#include "app/example_data.h"
#include "app/view_loader.h"
#include "stats/monitor_view.h"
#include "stats/ranking.h"
#include "stats/report_writer.h"
#include "stats/watch.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kHeader = "INTERFACE        TXQLEN  RX-DROP/s  TX-DROP/s  RX-MISS/s FIFO-ERR/s "
                            "QDISC-BACKLOG  QDISC-DROPS QDISC-DROP/s\n";

// The stage lines of a fixture tree that has only a softnet table: CPU 0's line as given, then
// every stage without its file, then the verdict.
std::string stage_lines(const std::string& cpu, const std::string& verdict) {
    return "softnet cpu: " + cpu +
           "\nudp receive buffer: /proc/net/snmp not available\n"
           "udp send buffer: /proc/net/snmp not available\n"
           "tcp listen: /proc/net/netstat not available\n"
           "tcp backlog: /proc/net/netstat not available\n"
           "conntrack: not loaded\n"
           "verdict: " +
           verdict + "\n";
}
const std::string kLoLine = "lo                 1000        0.0        0.0        0.0        0.0  "
                            "          0            0          0.0\n";

// The eight reports of the example run with the default settings, as the formats render the
// sequence (eth0 line, then wlan0 line).
const char* const kExampleReports[8][3] = {
    {"softnet backlog: dropped=5000 (+0/s) time_squeezed=120 (+0/s)\n",
     "eth0               1000        0.5        0.0        0.0        0.0         1200            "
     "0          0.0\n",
     "wlan0              1000        0.2        0.0        0.0        0.0          400            "
     "0          0.0\n"},
    {"softnet backlog: dropped=5001 (+1/s) time_squeezed=120 (+0/s)\n",
     "eth0               1000        2.0        0.5        0.0        0.0         2400            "
     "1          1.0\n",
     "wlan0              1000        0.8        0.2        0.0        0.0          800            "
     "0          0.0\n"},
    {"softnet backlog: dropped=5004 (+3/s) time_squeezed=121 (+1/s)\n",
     "eth0               1000        8.5        1.0        0.0        0.0         8500            "
     "3          2.0\n",
     "wlan0              1000        3.0        0.5        0.0        0.0         3000            "
     "1          1.0\n"},
    {"softnet backlog: dropped=5012 (+8/s) time_squeezed=123 (+2/s)\n",
     "eth0               1000       25.0        2.5        0.0        0.0        25000            "
     "8          5.0\n",
     "wlan0              1000       10.0        1.0        0.0        0.0        10000            "
     "3          2.0\n"},
    {"softnet backlog: dropped=5032 (+20/s) time_squeezed=128 (+5/s)\n",
     "eth0               1000       60.0        5.0        0.0        0.0        60000           "
     "20         12.0\n",
     "wlan0              1000       25.0        2.0        0.0        0.0        25000            "
     "8          5.0\n"},
    {"softnet backlog: dropped=5037 (+5/s) time_squeezed=129 (+1/s)\n",
     "eth0               1000       15.0        1.5        0.0        0.0        15000           "
     "23          3.0\n",
     "wlan0              1000        6.0        0.6        0.0        0.0         6000            "
     "9          1.0\n"},
    {"softnet backlog: dropped=5038 (+1/s) time_squeezed=129 (+0/s)\n",
     "eth0               1000        3.0        0.5        0.0        0.0         3000           "
     "24          1.0\n",
     "wlan0              1000        1.2        0.2        0.0        0.0         1200           "
     "10          1.0\n"},
    {"softnet backlog: dropped=5038 (+0/s) time_squeezed=129 (+0/s)\n",
     "eth0               1000        0.8        0.0        0.0        0.0          800           "
     "24          0.0\n",
     "wlan0              1000        0.3        0.0        0.0        0.0          300           "
     "10          0.0\n"},
};

const std::string kExampleClosing = "peak 109.00 drops/s, 214 total drops during run\n"
                                    "example: ok (8 samples, synthetic queue sequence)\n";

// show_all adds the lo line; a limit of 1 keeps the eth0 line only.
std::string example_output(bool with_lo, bool eth0_only) {
    std::string out;
    for (const auto& r : kExampleReports) {
        out += std::string("example data, not this host:\n") + r[0] + kHeader + r[1];
        if (!eth0_only) out += r[2];
        if (with_lo && !eth0_only) out += kLoLine;
    }
    return out + kExampleClosing;
}

int repaints = 0;
void count_repaint() {
    ++repaints;
}

// The sample clock of these tests: each reading comes one second after the one before, unless
// a test moves the clock on by more in between.
double fake_now = 0.0;
double one_second_later() {
    return fake_now += 1.0;
}

// A counter tree under a temporary root: ROOT/sys/class/net/IF/... and ROOT/proc/net/softnet_stat.
class FixtureHost {
  public:
    struct Counters {
        uint64_t rx = 0, tx = 0, missed = 0, rx_fifo = 0, tx_fifo = 0, txqlen = 1000;
    };

    const std::string& root() const { return dir_.path(); }
    std::string missing_root() const { return dir_.file("nothing-here"); }

    void set(const std::string& name, const Counters& c) {
        const std::string d = "sys/class/net/" + name + "/";
        dir_.write(d + "tx_queue_len", std::to_string(c.txqlen) + "\n");
        dir_.write(d + "statistics/rx_dropped", std::to_string(c.rx) + "\n");
        dir_.write(d + "statistics/tx_dropped", std::to_string(c.tx) + "\n");
        dir_.write(d + "statistics/rx_missed_errors", std::to_string(c.missed) + "\n");
        dir_.write(d + "statistics/rx_fifo_errors", std::to_string(c.rx_fifo) + "\n");
        dir_.write(d + "statistics/tx_fifo_errors", std::to_string(c.tx_fifo) + "\n");
    }
    // One CPU line with the dropped and time_squeezed columns (hexadecimal in the file).
    void set_softnet(uint64_t dropped, uint64_t squeezed) {
        char line[128];
        std::snprintf(line, sizeof line, "0000abcd %08llx %08llx 00000000 00000000\n",
                      static_cast<unsigned long long>(dropped),
                      static_cast<unsigned long long>(squeezed));
        dir_.write("proc/net/softnet_stat", line);
    }
    void remove_softnet() { std::remove(dir_.file("proc/net/softnet_stat").c_str()); }

  private:
    testsupport::TempDir dir_;
};

class Actions : public ::testing::Test {
  protected:
    void SetUp() override {
        MonitorState& s = monitor_state();
        s.watching = false;
        s.live = false;
        reset_monitor();
        MonitorView& v = monitor_view();
        v.top_text = "20";
        v.show_all = false;
        v.status_text.clear();
        v.summary_text.clear();
        repaints = 0;
        set_repaint_hook(&count_repaint);
        set_sample_clock(&one_second_later);
    }
    void TearDown() override {
        set_sample_clock(nullptr);
        set_repaint_hook(nullptr);
        monitor_state().watching = false;
        reset_monitor();
    }

    // Runs `action` and returns what it printed on standard output.
    template <typename F> std::string captured(F action) {
        ::testing::internal::CaptureStdout();
        action();
        // Standard output is written by its own thread: what was queued is let through first.
        EXPECT_TRUE(report_output().drain(10000));
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST(ExampleSamples, ReproduceTheSequenceFigures) {
    struct Expected {
        double rate;
        uint64_t increase, eth0_total, wlan0_total, softnet_dropped, softnet_squeezed;
    } const want[8] = {
        {0.70, 1, 1561, 315, 5000, 120},    {3.50, 5, 1565, 316, 5001, 120},
        {13.00, 17, 1577, 321, 5004, 121},  {38.50, 46, 1610, 334, 5012, 123},
        {92.00, 109, 1687, 366, 5032, 128}, {23.10, 28, 1707, 374, 5037, 129},
        {4.90, 7, 1712, 376, 5038, 129},    {1.10, 1, 1713, 376, 5038, 129},
    };
    const std::vector<ExampleSample> samples = example_samples();
    ASSERT_EQ(samples.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const ExampleSample& s = samples[i];
        EXPECT_NEAR(s.figures.device_rate, want[i].rate, 1e-9);
        // The rate counts the same drops as the increase, qdisc ones included.
        EXPECT_NEAR(s.figures.drop_rate,
                    want[i].rate + s.figures.rows[0].qdisc_drop_rate +
                        s.figures.rows[1].qdisc_drop_rate,
                    1e-9);
        EXPECT_EQ(s.figures.drop_increase, want[i].increase);
        ASSERT_EQ(s.figures.rows.size(), 3u);
        EXPECT_EQ(s.figures.rows[0].name, "eth0");
        EXPECT_EQ(s.figures.rows[0].drop_total, want[i].eth0_total);
        EXPECT_EQ(s.figures.rows[1].name, "wlan0");
        EXPECT_EQ(s.figures.rows[1].drop_total, want[i].wlan0_total);
        EXPECT_EQ(s.figures.rows[2].name, "lo");
        EXPECT_EQ(s.figures.rows[2].drop_total, 0u);
        EXPECT_EQ(s.softnet_dropped, want[i].softnet_dropped);
        EXPECT_EQ(s.softnet_squeezed, want[i].softnet_squeezed);
    }
}

TEST_F(Actions, ExampleRunPrintsTheExactReportsAndClosingLines) {
    const std::string first = captured(show_example_data);
    EXPECT_EQ(first, example_output(false, false));
    const MonitorState& s = monitor_state();
    const MonitorView& v = monitor_view();
    EXPECT_FALSE(s.watching);
    EXPECT_FALSE(s.live);
    EXPECT_EQ(s.sample_count, 8);
    EXPECT_EQ(s.total_drops, 214u);
    // The peak counts qdisc drops as the total does: 92 device and 17 qdisc drops/s.
    EXPECT_EQ(s.peak_drop_rate, 109.0);
    ASSERT_EQ(s.drop_history.size(), 8u);
    EXPECT_NEAR(s.drop_history[5], 23.1, 1e-9);
    EXPECT_EQ(s.qdisc_history, (std::vector<double>{0, 1, 3, 7, 17, 4, 2, 0}));
    EXPECT_EQ(s.softnet_history, (std::vector<double>{0, 1, 3, 8, 20, 5, 1, 0}));
    EXPECT_EQ(v.status_text, "sluicemon (mock data)");
    EXPECT_EQ(v.summary_text,
              "mock: 8 samples; peak 109.00 drops/s, 214 total drops (both device and qdisc)");
    ASSERT_EQ(v.list_rows.size(), 2u);
    EXPECT_EQ(v.list_rows[0][0], "eth0");
    EXPECT_EQ(v.list_rows[1], (std::vector<std::string>{"wlan0", "1000", "0.3", "0.0", "0.0", "0.0",
                                                        "0.0", "300", "10"}));
    // The example run has no clock time: it counts back from its last sample.
    EXPECT_EQ(v.x_labels,
              (std::vector<std::string>{"-7s", "-6s", "-5s", "-4s", "-3s", "-2s", "-1s", "0s"}));
    EXPECT_EQ(v.graph_title, "all interfaces");
    EXPECT_EQ(repaints, 1);

    // Run again: reset first, so the same reports and totals.
    EXPECT_EQ(captured(show_example_data), first);
    EXPECT_EQ(s.sample_count, 8);
    EXPECT_EQ(s.total_drops, 214u);
}

TEST_F(Actions, ExampleRunFollowsShowAllAndTheTopLimit) {
    monitor_view().show_all = true;
    EXPECT_EQ(captured(show_example_data), example_output(true, false));
    ASSERT_EQ(monitor_view().list_rows.size(), 3u);
    EXPECT_EQ(
        monitor_view().list_rows[2],
        (std::vector<std::string>{"lo", "1000", "0.0", "0.0", "0.0", "0.0", "0.0", "0", "0"}));

    monitor_view().top_text = "1";
    EXPECT_EQ(captured(show_example_data), example_output(true, true));
    ASSERT_EQ(monitor_view().list_rows.size(), 1u);
    EXPECT_EQ(monitor_view().list_rows[0][0], "eth0");

    // Toggling "Show all" re-filters the last sample without printing.
    monitor_view().top_text = "20";
    monitor_view().show_all = false;
    EXPECT_EQ(captured(load_view_from_state), "");
    EXPECT_EQ(monitor_view().list_rows.size(), 2u);
}

TEST_F(Actions, StopRightAfterRefreshAndStopTwice) {
    FixtureHost host;
    host.set("fx0", {});
    host.set_softnet(1, 1);
    EXPECT_EQ(captured([&] { start_live_watch_at(host.root()); }), "");
    EXPECT_EQ(monitor_view().status_text, "watching live...");
    EXPECT_EQ(monitor_view().summary_text, "(no samples yet)");
    EXPECT_TRUE(monitor_state().watching);
    EXPECT_TRUE(monitor_state().live);
    EXPECT_EQ(repaints, 1);

    const std::string stop_line =
        "sluicemon: stopped after 0 samples; peak 0.00 drops/s, 0 total drops";
    EXPECT_EQ(captured(stop_watch), stop_line + "\n");
    EXPECT_FALSE(monitor_state().watching);
    EXPECT_EQ(monitor_view().status_text, "stopped");
    EXPECT_EQ(monitor_view().summary_text, stop_line);
    EXPECT_EQ(repaints, 2);

    EXPECT_EQ(captured(stop_watch), "");
    EXPECT_EQ(repaints, 2);
    EXPECT_EQ(monitor_view().summary_text, stop_line);

    // A "Show all" toggle afterwards puts the usual summary back.
    load_view_from_state();
    EXPECT_EQ(monitor_view().summary_text, "(no samples yet)");
}

// Stop ends the example run as it ends a watch, once; so does the close (end_run).
TEST_F(Actions, StopEndsTheExampleRunAsItEndsAWatch) {
    const std::string stop_line =
        "sluicemon: stopped after 8 samples; peak 109.00 drops/s, 214 total drops";
    captured(show_example_data);
    repaints = 0;
    EXPECT_EQ(captured(stop_watch), stop_line + "\n");
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(monitor_view().status_text, "stopped");
    EXPECT_EQ(monitor_view().summary_text, stop_line);
    EXPECT_EQ(captured(stop_watch), "");
    EXPECT_EQ(repaints, 1);

    captured(show_example_data);
    repaints = 0;
    EXPECT_EQ(captured([] { EXPECT_TRUE(end_run_on_close()); }), stop_line + "\n");
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(captured([] { EXPECT_FALSE(end_run_on_close()); }), "");

    // A new watch leaves the example behind: its stop line is the watch's.
    captured(show_example_data);
    FixtureHost host;
    host.set("fx0", {});
    captured([&] { start_live_watch_at(host.root()); });
    EXPECT_EQ(captured(stop_watch),
              "sluicemon: stopped after 0 samples; peak 0.00 drops/s, 0 total drops\n");
}

TEST_F(Actions, LiveSamplesReportTheIncreasesAndTheStopLineCarriesTheTotals) {
    FixtureHost host;
    host.set("fx0", {100, 5, 0, 0, 0, 500});
    host.set("fxquiet", {});
    host.set_softnet(0x10, 0x2);
    captured([&] { start_live_watch_at(host.root()); });

    // rx drops 100 -> 40 (reset) while tx rises by 100: rate 0 and 100, total +100.
    host.set("fx0", {40, 105, 0, 0, 0, 500});
    host.set_softnet(0x13, 0x2);
    EXPECT_EQ(captured([&] { take_sample_at(host.root()); }),
              "softnet backlog: dropped=19 (+3/s) time_squeezed=2 (+0/s)\n" +
                  stage_lines("cpu=0 dropped=19 (+3/s) time_squeezed=2 (+0/s) flow_limit=0 (+0/s)",
                              "losing 100/s at tx drop, fx0: the driver refused the packet or "
                              "the device is down; the link itself") +
                  kHeader +
                  "fx0                 500        0.0      100.0        0.0        0.0            "
                  "0            0          0.0\n");
    EXPECT_EQ(monitor_view().status_text,
              "softnet backlog: dropped=19 (+3/s) time_squeezed=2 (+0/s)");
    EXPECT_EQ(monitor_state().total_drops, 100u);
    EXPECT_EQ(monitor_state().peak_drop_rate, 100.0);
    EXPECT_EQ(monitor_state().softnet_history, (std::vector<double>{3.0}));

    // Many more samples: each adds 2 missed and 3 FIFO errors (rate 5, total +5).
    for (int i = 1; i <= 30; ++i) {
        host.set("fx0", {40, 105, uint64_t(2 * i), uint64_t(i), uint64_t(2 * i), 500});
        captured([&] { take_sample_at(host.root()); });
    }
    EXPECT_EQ(monitor_state().sample_count, 31);
    EXPECT_EQ(monitor_state().total_drops, 100u + 30u * 5u);
    EXPECT_EQ(monitor_state().peak_drop_rate, 100.0);
    EXPECT_EQ(monitor_state().drop_history.back(), 5.0);
    EXPECT_EQ(monitor_view().summary_text,
              "live: 31 samples; peak 100.00 drops/s, 250 total drops (both device and qdisc)");
    ASSERT_EQ(monitor_view().list_rows.size(), 1u);
    EXPECT_EQ(monitor_view().list_rows[0][4], "2.0");
    EXPECT_EQ(monitor_view().list_rows[0][5], "3.0");

    EXPECT_EQ(captured(stop_watch),
              "sluicemon: stopped after 31 samples; peak 100.00 drops/s, 250 total drops\n");
}

TEST_F(Actions, ReadingsFurtherApartThanASecondGivePerSecondFigures) {
    // A steady 1000 rx drops a second, with the sample postponed to 5.5 s after the last.
    FixtureHost host;
    host.set("fx0", {1000, 0, 0, 0, 0, 500});
    host.set_softnet(100, 10);
    captured([&] { start_live_watch_at(host.root()); });
    host.set("fx0", {6500, 0, 0, 0, 0, 500});
    host.set_softnet(100 + 55, 10 + 11);
    fake_now += 4.5;
    EXPECT_EQ(captured([&] { take_sample_at(host.root()); }),
              "softnet backlog: dropped=155 (+10/s) time_squeezed=21 (+2/s)\n" +
                  stage_lines("cpu=0 dropped=155 (+10/s) time_squeezed=21 (+2/s) flow_limit=0 "
                              "(+0/s)",
                              "losing 1000/s at rx drop, fx0: the driver or the stack had no "
                              "buffer, an unknown protocol or a full device queue; look at the "
                              "driver, often larger rings (ethtool -G)") +
                  kHeader +
                  "fx0                 500     1000.0        0.0        0.0        0.0            "
                  "0            0          0.0\n");
    EXPECT_EQ(monitor_view().status_text,
              "softnet backlog: dropped=155 (+10/s) time_squeezed=21 (+2/s)");
    EXPECT_EQ(monitor_state().peak_drop_rate, 1000.0);
    EXPECT_EQ(monitor_state().drop_history, (std::vector<double>{1000.0}));
    EXPECT_EQ(monitor_state().softnet_history, (std::vector<double>{10.0}));
    EXPECT_EQ(monitor_state().total_drops, 5500u) << "the total counts every drop";
    EXPECT_EQ(monitor_view().list_rows[0][2], "1000.0");
}

TEST_F(Actions, EveryInterfaceIsWatchedHoweverMany) {
    FixtureHost host;
    for (int i = 0; i < 300; ++i)
        host.set("fx" + std::to_string(i), {static_cast<uint64_t>(i)});
    ::testing::internal::CaptureStderr();
    captured([&] { start_live_watch_at(host.root()); });
    for (int i = 0; i < 300; ++i)
        host.set("fx" + std::to_string(i), {static_cast<uint64_t>(2 * i)});
    captured([&] { take_sample_at(host.root()); });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(monitor_state().rows.size(), 300u);
    EXPECT_EQ(monitor_state().rows[0].name, "fx299");
    EXPECT_EQ(monitor_state().total_drops, 299u * 300u / 2u);
    EXPECT_EQ(monitor_state().peak_drop_rate, 299.0 * 300.0 / 2.0);
    // Top: still limits the rows shown.
    EXPECT_EQ(monitor_view().list_rows.size(), 20u);
}

TEST_F(Actions, ControlBytesOfANameAreShownAsQuestionMarksButMatchedAsTheyAre) {
    // "e?x" is an interface of its own: the real "e\x1bx" must not match it.
    FixtureHost host;
    host.set("e\x1bx", {1});
    host.set("e?x", {100});
    host.set_softnet(0, 0);
    captured([&] { start_live_watch_at(host.root()); });
    host.set("e\x1bx", {5});
    const std::string out = captured([&] { take_sample_at(host.root()); });
    EXPECT_NE(out.find("e?x                1000        4.0"), std::string::npos) << out;
    EXPECT_NE(out.find("e?x                1000        0.0"), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    ASSERT_EQ(monitor_state().rows.size(), 2u);
    // Dropping now, it ranks above the one with more drops in the past.
    EXPECT_EQ(monitor_state().rows[0].name, "e\x1bx");
    EXPECT_EQ(monitor_view().list_rows[0][0], "e?x");
    EXPECT_EQ(monitor_view().list_names[0], "e\x1bx");
}

TEST_F(Actions, SampleWithNoDropsPrintsTheEmptyListLineAndShowAllListsEverything) {
    FixtureHost host;
    host.set("fxa", {});
    host.set("fxb", {});
    host.set_softnet(0, 0);
    captured([&] { start_live_watch_at(host.root()); });
    EXPECT_EQ(captured([&] { take_sample_at(host.root()); }),
              "softnet backlog: dropped=0 (+0/s) time_squeezed=0 (+0/s)\n" +
                  stage_lines("cpu=0 dropped=0 (+0/s) time_squeezed=0 (+0/s) flow_limit=0 (+0/s)",
                              "no loss in the last 1 s") +
                  kHeader + "(no interface has recorded any drops)\n");
    EXPECT_TRUE(monitor_view().list_rows.empty());

    monitor_view().show_all = true;
    const std::string out = captured([&] { take_sample_at(host.root()); });
    EXPECT_NE(out.find("\nfxa "), std::string::npos);
    EXPECT_NE(out.find("\nfxb "), std::string::npos);
    EXPECT_EQ(monitor_view().list_rows.size(), 2u);
}

TEST_F(Actions, PrintedRowsAreTheListedRowsInTheSameOrder) {
    // fx0 and fx1 drop now (5 and 1 packets), fx2 to fx5 only dropped before: the ranking
    // puts the loss of now first, a chosen column its own figures.
    struct Case {
        int order;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {kDefaultOrder, {"fx0", "fx1", "fx5"}},
        {static_cast<int>(TableColumn::TxDropRate), {"fx0", "fx1", "fx5"}},
        {static_cast<int>(TableColumn::RxDropRate), {"fx1", "fx0", "fx5"}},
        {static_cast<int>(TableColumn::TxQueueLen), {"fx3", "fx0", "fx1"}},
    };
    for (const Case& c : cases) {
        FixtureHost host;
        for (int i = 0; i < 6; ++i)
            host.set("fx" + std::to_string(i), {uint64_t(i * 10)});
        host.set("fx3", {30, 0, 0, 0, 0, 5000});
        host.set_softnet(0, 0);
        captured([&] { start_live_watch_at(host.root()); });
        monitor_view().top_text = "3";
        monitor_view().sort_column = c.order;
        host.set("fx0", {0, 5});
        host.set("fx1", {11});
        const std::string out = captured([&] { take_sample_at(host.root()); });
        const std::vector<std::vector<std::string>>& rows = monitor_view().list_rows;
        ASSERT_EQ(rows.size(), 3u);
        size_t at = out.find(kHeader);
        ASSERT_NE(at, std::string::npos);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(rows[i][0], c.expected[i]) << c.order;
            at = out.find('\n', at) + 1;
            EXPECT_EQ(out.substr(at, 4), c.expected[i] + " ") << c.order;
        }
    }
    monitor_view().top_text = "20";
    monitor_view().sort_column = kDefaultOrder;
}

TEST_F(Actions, SoftnetMissingAtRefreshReportsNotAvailableThenZeroIncreases) {
    FixtureHost host;
    host.set("fx0", {1});
    captured([&] { start_live_watch_at(host.root()); });
    EXPECT_TRUE(monitor_state().watching);

    std::string out = captured([&] { take_sample_at(host.root()); });
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              "softnet backlog: /proc/net/softnet_stat not available\n");
    EXPECT_EQ(monitor_view().status_text, "softnet backlog: /proc/net/softnet_stat not available");

    // Back again: the previous reading was unavailable, so this sample's increases are 0.
    host.set_softnet(50, 5);
    out = captured([&] { take_sample_at(host.root()); });
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              "softnet backlog: dropped=50 (+0/s) time_squeezed=5 (+0/s)\n");
    host.set_softnet(52, 5);
    out = captured([&] { take_sample_at(host.root()); });
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              "softnet backlog: dropped=52 (+2/s) time_squeezed=5 (+0/s)\n");
    EXPECT_EQ(monitor_state().softnet_history, (std::vector<double>{0, 0, 2}));
    EXPECT_EQ(monitor_state().drop_history.size(), 3u);
}

TEST_F(Actions, DirectoryGoneDuringAWatchKeepsWatchingAndCountsNothing) {
    FixtureHost host;
    host.set("fx0", {1});
    host.set_softnet(0, 0);
    captured([&] { start_live_watch_at(host.root()); });
    captured([&] { take_sample_at(host.root()); });
    repaints = 0;

    EXPECT_EQ(captured([&] { take_sample_at(host.missing_root()); }), "");
    EXPECT_EQ(monitor_view().status_text, "sluicemon: /sys/class/net went away");
    EXPECT_TRUE(monitor_state().watching);
    EXPECT_EQ(monitor_state().sample_count, 1);
    EXPECT_EQ(monitor_state().drop_history.size(), 1u);
    EXPECT_EQ(repaints, 1);

    // The next tick tries again against the reading kept from before.
    host.set("fx0", {4});
    captured([&] { take_sample_at(host.root()); });
    EXPECT_EQ(monitor_state().sample_count, 2);
    EXPECT_EQ(monitor_state().total_drops, 3u);
}

TEST_F(Actions, RefreshWithoutTheDirectoryStartsNoWatch) {
    FixtureHost host;
    EXPECT_EQ(captured([&] { start_live_watch_at(host.missing_root()); }), "");
    EXPECT_EQ(monitor_view().status_text, "sluicemon: /sys/class/net not available on this system");
    EXPECT_FALSE(monitor_state().watching);
    EXPECT_TRUE(monitor_state().live);
    EXPECT_EQ(monitor_view().summary_text, "(no samples yet)");
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(captured(stop_watch), "");
}

TEST_F(Actions, ExampleEndsALiveWatchAndRefreshReturnsToAnEmptyLiveView) {
    FixtureHost host;
    host.set("fx0", {1});
    host.set_softnet(0, 0);
    captured([&] { start_live_watch_at(host.root()); });
    host.set("fx0", {9});
    captured([&] { take_sample_at(host.root()); });
    captured(show_example_data);
    EXPECT_FALSE(monitor_state().watching);
    EXPECT_EQ(monitor_view().summary_text,
              "mock: 8 samples; peak 109.00 drops/s, 214 total drops (both device and qdisc)");

    captured([&] { start_live_watch_at(host.root()); });
    const MonitorView& v = monitor_view();
    EXPECT_TRUE(monitor_state().watching);
    EXPECT_TRUE(monitor_state().live);
    EXPECT_EQ(v.summary_text, "(no samples yet)");
    EXPECT_EQ(v.status_text, "watching live...");
    EXPECT_TRUE(v.list_rows.empty());
    EXPECT_TRUE(v.x_labels.empty());
    ASSERT_EQ(v.series.size(), 3u);
    for (const ViewSeries& series : v.series)
        EXPECT_TRUE(series.values.empty()) << series.name;

    // The first sample's rates are increases since the reading of the Refresh itself.
    host.set("fx0", {12});
    captured([&] { take_sample_at(host.root()); });
    EXPECT_EQ(monitor_state().total_drops, 3u);
    EXPECT_EQ(v.summary_text,
              "live: 1 samples; peak 3.00 drops/s, 3 total drops (both device and qdisc)");
}

} // namespace
