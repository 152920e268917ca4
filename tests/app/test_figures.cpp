// The real program's totals and rows on a fixture tree with a stand-in tc, through a qdisc whose
// drops start again at 0 and through a tc that does not answer in time.
#include <gtest/gtest.h>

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

const std::string kStopped = "sluicemon: stopped after ";

// The QDISC-DROPS figure of fx0 in each report, in order; -1 for a report that leaves fx0 out.
std::vector<long long> fx0_qdisc_drops_per_report(const std::string& out) {
    std::vector<long long> per_report;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("INTERFACE ", 0) == 0) per_report.push_back(-1);
        unsigned long long txqlen = 0, backlog = 0, drops = 0;
        double rates[4];
        if (!per_report.empty() &&
            std::sscanf(line.c_str(), "fx0 %llu %lf %lf %lf %lf %llu %llu", &txqlen, &rates[0],
                        &rates[1], &rates[2], &rates[3], &backlog, &drops) == 7)
            per_report.back() = static_cast<long long>(drops);
    }
    return per_report;
}

// Clicks Stop and reads the stop line's sample count and total; false when none came.
bool stop(AppSession& s, long& samples, unsigned long long& total) {
    if (!s.click(kStopX, kRowY) || !s.wait_for_out(kStopped)) return false;
    const std::string& out = s.out();
    double peak = 0;
    return std::sscanf(out.c_str() + out.rfind(kStopped),
                       "sluicemon: stopped after %ld samples; peak %lf drops/s, %llu total drops",
                       &samples, &peak, &total) == 3;
}

// Replaces a file whole, so that a tc run never reads it half written; false on failure.
bool put_file(const std::string& path, const std::string& text) {
    const std::string temp = path + ".new";
    std::FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) return false;
    const bool written = std::fputs(text.c_str(), f) >= 0;
    return std::fclose(f) == 0 && written && std::rename(temp.c_str(), path.c_str()) == 0;
}

// A tc block for fx0 with this drop count.
std::string fx0_block(int drops) {
    return "qdisc pfifo 1: dev fx0 root refcnt 2 limit 1000p\n Sent 900 bytes 9 pkt (dropped " +
           std::to_string(drops) + ", overlimits 0 requeues 0)\n backlog 0b 0p requeues 0\n";
}

} // namespace

TEST(Figures, AQdiscWhoseDropsStartAgainHidesNoneOfTheInterfacesOtherDrops) {
    // Each tc run raises fx0's rx_dropped by 50, which the next sample reads: every sample sees
    // 50 rx drops. Its qdisc shows 4074 drops until it is replaced and starts again at 0.
    FixtureNet net;
    net.add_interface("fx0");
    const std::string calls = net.file("tc.calls"), figures = net.file("tc.out");
    const std::string rx = net.file("net/fx0/statistics/rx_dropped");
    ASSERT_TRUE(put_file(figures, fx0_block(4074)));
    net.set_tc("n=$(( $(cat '" + calls + "' 2>/dev/null || echo 0) + 1 ))\n" + "echo $n > '" +
               calls + "'\n" + "echo $((50 * n)) > '" + rx + ".new' && mv '" + rx + ".new' '" + rx +
               "'\n" + "cat '" + figures + "'");
    SessionSetup setup;
    setup.net = &net;
    AppSession s(setup);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.wait_for_out(kReportHeader, 2)) << s.out();

    // The qdisc is replaced: its drops start again at 0.
    ASSERT_TRUE(put_file(figures, fx0_block(0)));
    const std::size_t reports = s.count_out(kReportHeader);
    ASSERT_TRUE(s.wait_for_out(kReportHeader, reports + 2)) << s.out();

    long samples = 0;
    unsigned long long total = 0;
    ASSERT_TRUE(stop(s, samples, total)) << s.out();
    const std::vector<long long> drops = fx0_qdisc_drops_per_report(s.out());
    EXPECT_EQ(drops.front(), 4074) << s.out();
    EXPECT_EQ(drops.back(), 0) << s.out();
    EXPECT_EQ(total, 50u * static_cast<unsigned long long>(samples)) << s.out();
    EXPECT_EQ(s.close().status, 0);
}

TEST(Figures, ATcThatTimesOutHoldsTheQdiscFiguresAndAddsNothing) {
    // fx0's only drops are the 300 of its qdisc, which never change. One tc run, the one
    // that finds the flag file, takes longer than the program waits for it.
    FixtureNet net;
    net.add_interface("fx0");
    const std::string slow = net.file("tc.slow"), figures = net.file("tc.out");
    ASSERT_TRUE(put_file(figures, fx0_block(300)));
    net.set_tc("if rm '" + slow + "' 2>/dev/null; then exec sleep 10; fi\ncat '" + figures + "'");
    SessionSetup setup;
    setup.net = &net;
    AppSession s(setup);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.wait_for_out(kReportHeader, 1)) << s.out();

    ASSERT_TRUE(put_file(slow, ""));
    // The slow run is gone once the flag is; two more good runs follow it.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::FILE* still = std::fopen(slow.c_str(), "r")) {
        std::fclose(still);
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "tc never ran again";
        std::this_thread::sleep_for(50ms);
    }
    const std::size_t reports = s.count_out(kReportHeader);
    ASSERT_TRUE(s.wait_for_out(kReportHeader, reports + 3, 20s)) << s.out();

    long samples = 0;
    unsigned long long total = 0;
    ASSERT_TRUE(stop(s, samples, total)) << s.out();
    EXPECT_EQ(total, 0u) << s.out();
    // Every report lists fx0 with its 300 qdisc drops, the one of the slow run too.
    for (long long drops : fx0_qdisc_drops_per_report(s.out()))
        EXPECT_EQ(drops, 300) << s.out();
    const ProcessResult r = s.close();
    EXPECT_EQ(r.status, 0);
    std::size_t told = 0;
    const std::string message = "tc did not answer: qdisc figures held from the previous sample\n";
    for (std::size_t at = r.err.find(message); at != std::string::npos;
         at = r.err.find(message, at + 1))
        ++told;
    EXPECT_EQ(told, 1u) << r.err;
}
