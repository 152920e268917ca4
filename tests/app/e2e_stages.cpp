// End-to-end runs of the real binary without a window while real loss happens beyond the
// device: a UDP receiver's buffer and a TCP listener's queue in a namespace of their own, and
// softnet drops on one CPU from a softnet table the test rewrites. The report's stage lines and
// verdict are checked against nstat and the table.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::EnvChanges;
using testsupport::Process;
using testsupport::ProcessResult;
using testsupport::run;
using testsupport::sluicemon_path;

// One report: its lines before the interface header, by their name ("tcp listen").
using Report = std::map<std::string, std::string>;

std::vector<Report> parse_reports(const std::string& out) {
    std::vector<Report> reports;
    bool in_head = false;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("softnet backlog: ", 0) == 0) {
            reports.emplace_back();
            in_head = true;
        }
        if (line.rfind("INTERFACE ", 0) == 0) in_head = false;
        const std::size_t colon = line.find(": ");
        if (in_head && colon != std::string::npos)
            reports.back()[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return reports;
}

// The figure of `key` in a stage line: "key=TOTAL (+RATE/s)" gives TOTAL, or RATE with `rate`.
long long figure(const std::string& line, const std::string& key, bool rate = false) {
    const std::size_t at = line.find(key + "=");
    if (at == std::string::npos) return -1;
    std::size_t pos = at + key.size() + 1;
    if (rate) {
        pos = line.find("(+", pos);
        if (pos == std::string::npos) return -1;
        pos += 2;
    }
    return std::stoll(line.substr(pos));
}

// Waits until the run has printed `n` complete reports (each ends with its verdict line).
bool wait_for_reports(Process& p, std::size_t n, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::size_t done = 0;
        for (const Report& r : parse_reports(p.out_so_far()))
            done += r.count("verdict");
        if (done >= n) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

EnvChanges no_display() {
    return {{"DISPLAY", std::nullopt}, {"FENNEL_THEME", std::nullopt}};
}

// A namespace with only its loopback up, IPv6 on.
class LoopbackNs {
  public:
    LoopbackNs() {
        static std::atomic<int> serial{0};
        name_ = "sm27e-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        ok_ = run({"ip", "netns", "add", name_}).status == 0 &&
              run({"ip", "-n", name_, "link", "set", "lo", "up"}).status == 0;
    }
    ~LoopbackNs() { run({"ip", "netns", "del", name_}); }
    bool ok() const { return ok_; }
    std::vector<std::string> in(std::vector<std::string> argv) const {
        argv.insert(argv.begin(), {"ip", "netns", "exec", name_});
        return argv;
    }
    // nstat's absolute value of one counter.
    unsigned long long nstat(const std::string& name) const {
        std::istringstream out(run(in({"nstat", "-az", name})).out);
        for (std::string line; std::getline(out, line);) {
            std::istringstream words(line);
            std::string word;
            unsigned long long value = 0;
            if (words >> word >> value && word == name) return value;
        }
        return ~0ULL;
    }

  private:
    std::string name_;
    bool ok_ = false;
};

TEST(StagesEndToEnd, SocketLossShowsAtItsRateAndTheVerdictNamesIt) {
    struct Case {
        const char* name;
        std::vector<std::string> tool; // the netns tool's arguments
        const char* line;              // the report line
        const char* key;
        std::vector<const char*> counters; // nstat's names, added together
        const char* verdict;
    };
    const std::vector<Case> cases = {
        {"udp over IPv4",
         {"udpflood", "2000", "500"},
         "udp receive buffer",
         "errors",
         {"UdpRcvbufErrors", "Udp6RcvbufErrors"},
         "at udp receive buffer: a receiver reads"},
        {"udp over IPv6",
         {"udpflood", "2000", "500", "6"},
         "udp receive buffer",
         "errors",
         {"UdpRcvbufErrors", "Udp6RcvbufErrors"},
         "at udp receive buffer: a receiver reads"},
        {"tcp listen",
         {"listenflood", "60"},
         "tcp listen",
         "drops",
         {"TcpExtListenDrops"},
         "at tcp listen: a server accepts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackNs ns;
        ASSERT_TRUE(ns.ok());
        Process p(ns.in({sluicemon_path(), "--no-window"}), no_display());
        ASSERT_TRUE(wait_for_reports(p, 2, 20s)) << p.out_so_far();
        std::vector<std::string> tool{NETNS_TOOL};
        tool.insert(tool.end(), c.tool.begin(), c.tool.end());
        const ProcessResult flood = run(ns.in(tool));
        ASSERT_EQ(flood.status, 0) << flood.err;
        const std::size_t before = parse_reports(p.out_so_far()).size();
        ASSERT_TRUE(wait_for_reports(p, before + 2, 20s)) << p.out_so_far();
        p.signal(SIGINT);
        const ProcessResult r = p.wait(20s);
        EXPECT_EQ(r.status, 0) << r.err;

        unsigned long long kernel = 0;
        for (const char* name : c.counters)
            kernel += ns.nstat(name);
        EXPECT_GT(kernel, 50u);
        const std::vector<Report> reports = parse_reports(r.out);
        ASSERT_GE(reports.size(), before + 2);
        // The last report's total is the kernel's; the increase shows as rates over the
        // samples (each rounded, each over about a second).
        EXPECT_EQ(figure(reports.back().at(c.line), c.key), static_cast<long long>(kernel));
        long long rates = 0;
        bool named = false;
        for (const Report& report : reports) {
            rates += figure(report.at(c.line), c.key, true);
            named = named || report.at("verdict").find(c.verdict) != std::string::npos;
        }
        EXPECT_NEAR(static_cast<double>(rates), static_cast<double>(kernel), 0.1 * kernel) << r.out;
        EXPECT_TRUE(named) << r.out;
        EXPECT_EQ(reports.front().at("verdict"), "no loss in the last 1 s");
    }
}

// 13 columns, as Debian 12's kernel writes them, for four CPUs; CPU 1 has dropped `dropped`.
std::string softnet_table(unsigned long long dropped) {
    std::string text;
    for (int cpu = 0; cpu < 4; ++cpu) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "00001000 %08llx 00000000 00000000 00000000 00000000 00000000 00000000 "
                      "00000000 00000000 00000000 00000000 %08x\n",
                      cpu == 1 ? dropped : 0ULL, cpu);
        text += line;
    }
    return text;
}

// The program's /proc/net is a directory of the test's holding only softnet_stat: the drops of
// one CPU rise by 965 once, the sockets' files and conntrack are not there.
TEST(StagesEndToEnd, SoftnetDropsOfOneCpuAndStagesWithoutTheirFiles) {
    testsupport::TempDir dir;
    dir.write("net/softnet_stat", softnet_table(5000));
    // In a namespace of its own, whose only interface drops nothing.
    LoopbackNs ns;
    ASSERT_TRUE(ns.ok());
    Process p(ns.in({"unshare", "-m", "sh", "-c",
                     "mount --bind \"$1\" /proc/$$/net && shift && exec \"$@\"", "sh",
                     dir.file("net"), sluicemon_path(), "--no-window"}),
              no_display());
    ASSERT_TRUE(wait_for_reports(p, 2, 20s)) << p.out_so_far();
    // Rewritten in place: the bind shows the same file, with the new figures.
    {
        std::FILE* f = std::fopen(dir.file("net/softnet_stat").c_str(), "r+");
        ASSERT_NE(f, nullptr);
        std::fputs(softnet_table(5965).c_str(), f);
        std::fclose(f);
    }
    const std::size_t before = parse_reports(p.out_so_far()).size();
    ASSERT_TRUE(wait_for_reports(p, before + 2, 20s)) << p.out_so_far();
    p.signal(SIGINT);
    const ProcessResult r = p.wait(20s);
    EXPECT_EQ(r.status, 0) << r.err;

    const std::vector<Report> reports = parse_reports(r.out);
    long long rates = 0;
    bool named = false;
    for (const Report& report : reports) {
        const std::string& cpu = report.at("softnet cpu");
        EXPECT_EQ(cpu.rfind("cpu=1 dropped=", 0), 0u) << cpu;
        EXPECT_EQ(figure(cpu, "backlog"), 0);
        rates += figure(cpu, "dropped", true);
        EXPECT_EQ(report.at("udp receive buffer"), "/proc/net/snmp not available");
        EXPECT_EQ(report.at("tcp backlog"), "/proc/net/netstat not available");
        EXPECT_EQ(report.at("conntrack"), "not loaded");
        const std::string& verdict = report.at("verdict");
        if (verdict.rfind("losing ", 0) != 0) continue;
        named = true;
        EXPECT_NE(verdict.find("/s at softnet, cpu 1: the CPU's backlog is full; spread the load "
                               "(RPS/RSS) or raise net.core.netdev_max_backlog"),
                  std::string::npos)
            << verdict;
    }
    EXPECT_EQ(figure(reports.back().at("softnet cpu"), "dropped"), 5965);
    EXPECT_NEAR(static_cast<double>(rates), 965.0, 96.5) << r.out;
    EXPECT_TRUE(named) << r.out;
}

} // namespace
