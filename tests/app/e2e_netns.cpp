// End-to-end runs of the real binary inside network namespaces: real kernel counters, real tc,
// a private Xvfb; the per-sample reports on standard output are checked against the kernel.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;

const char* const kHeader = "INTERFACE        TXQLEN  RX-DROP/s  TX-DROP/s  RX-MISS/s FIFO-ERR/s "
                            "QDISC-BACKLOG  QDISC-DROPS";

testsupport::ProcessResult sh(const std::string& command) {
    return testsupport::run({"sh", "-c", command}, {}, 20s);
}

void must(const std::string& command) {
    const testsupport::ProcessResult r = sh(command);
    ASSERT_EQ(r.status, 0) << command << "\n" << r.out << r.err;
}

// Two namespaces joined by a veth pair vA (10.77.0.1, in A) and vB (10.77.0.2, in B), set up by
// the same script as the acceptance run and the soak (scripts/netns.sh): fixed MAC addresses
// and permanent neighbour entries, so no ARP traffic runs through vA's qdisc, and no IPv6.
// More pairs can be added.
class VethPair {
  public:
    explicit VethPair(const std::string& tag) {
        static std::atomic<int> serial{0};
        const std::string base =
            "smb2-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + "-" + tag;
        a = base + "-a";
        b = base + "-b";
        must(script("make_namespaces"));
        link("vA", "vB", 77);
    }

    // Adds a veth pair: dev_a in A (10.S.0.1), dev_b in B (10.S.0.2), S = subnet.
    void link(const std::string& dev_a, const std::string& dev_b, int subnet) {
        must(script("veth_pair " + dev_a + " " + dev_b + " " + std::to_string(subnet)));
    }
    // An htb root on vA with a pfifo leaf of five packets, which drops most of a burst.
    void add_dropping_htb() { must(script("htb_tree vA 100kbit")); }

    ~VethPair() {
        sh("ip netns del " + a);
        sh("ip netns del " + b);
    }
    VethPair(const VethPair&) = delete;
    VethPair& operator=(const VethPair&) = delete;

    // Runs a command inside namespace A.
    std::string in_a(const std::string& command) const {
        return "ip netns exec " + a + " " + command;
    }
    // One function of the shared namespace script, run on this pair's namespaces.
    std::string script(const std::string& call) const {
        return "ns_a=" + a + " ns_b=" + b + " " SLUICEMON_SOURCE_DIR "/scripts/netns.sh " + call;
    }

    std::string a, b;
};

// One interface line of a report.
struct ReportRow {
    std::string name;
    unsigned long long txqlen = 0, backlog = 0, qdisc_drops = 0;
    double rx = 0, tx = 0, missed = 0, fifo = 0;
};

struct Report {
    std::string softnet_line;
    bool header_ok = false;
    std::vector<ReportRow> rows;
};

// Splits standard output into reports: each starts with its softnet line.
std::vector<Report> parse_reports(const std::string& out) {
    std::vector<Report> reports;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("softnet backlog: ", 0) == 0) {
            reports.push_back({line, false, {}});
            continue;
        }
        if (reports.empty()) continue;
        Report& r = reports.back();
        if (line == kHeader) {
            r.header_ok = true;
            continue;
        }
        ReportRow row;
        char name[64];
        if (std::sscanf(line.c_str(), "%63s %llu %lf %lf %lf %lf %llu %llu", name, &row.txqlen,
                        &row.rx, &row.tx, &row.missed, &row.fifo, &row.backlog,
                        &row.qdisc_drops) == 8) {
            row.name = name;
            r.rows.push_back(row);
        }
    }
    return reports;
}

const ReportRow* find_row(const Report& r, const std::string& name) {
    for (const ReportRow& row : r.rows)
        if (row.name == name) return &row;
    return nullptr;
}

// The binary running inside namespace A on a private X server.
class Monitor {
  public:
    Monitor(const VethPair& net, const testsupport::Xvfb& x)
        : process_({"ip", "netns", "exec", net.a, "env", "DISPLAY=" + x.display(),
                    testsupport::sluicemon_path()}) {}
    // The binary at `binary` as user and group 65534 (nobody) with an ordinary user's PATH.
    Monitor(const VethPair& net, const testsupport::Xvfb& x, const std::string& binary)
        : process_({"ip", "netns", "exec", net.a, "setpriv", "--reuid=65534", "--regid=65534",
                    "--clear-groups", "env", "-i", "PATH=/usr/bin:/bin", "DISPLAY=" + x.display(),
                    binary}) {}

    // Waits until at least `n` reports were printed; false on timeout.
    bool wait_for_reports(size_t n, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (parse_reports(process_.out_so_far()).size() >= n) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    size_t report_count() { return parse_reports(process_.out_so_far()).size(); }

    // Ends the run; it must not have reported a sanitizer finding on the way.
    testsupport::ProcessResult stop() {
        process_.signal(SIGTERM);
        testsupport::ProcessResult r = process_.wait(10s);
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
        return r;
    }

  private:
    testsupport::Process process_;
};

unsigned long long read_number(const std::string& command) {
    const testsupport::ProcessResult r = sh(command);
    EXPECT_EQ(r.status, 0) << command << "\n" << r.err;
    return std::strtoull(r.out.c_str(), nullptr, 10);
}

// The drop figure of the "qdisc htb 1: root" block of `tc -s qdisc show` output.
unsigned long long root_qdisc_drops(const std::string& tc_output) {
    std::istringstream in(tc_output);
    std::string line;
    bool in_root = false;
    while (std::getline(in, line)) {
        if (line.rfind("qdisc ", 0) == 0) {
            in_root = line.rfind("qdisc htb 1: root", 0) == 0;
            continue;
        }
        const size_t at = line.find("dropped ");
        if (in_root && at != std::string::npos)
            return std::strtoull(line.c_str() + at + 8, nullptr, 10);
    }
    ADD_FAILURE() << "no htb root figures in:\n" << tc_output;
    return 0;
}

// A command sending `count` datagrams of `size` bytes from A to `address`.
std::string burst(const VethPair& net, const std::string& address, int count, int size) {
    return net.in_a(std::string(E2E_UDP_BURST) + " " + address + " " + std::to_string(count) + " " +
                    std::to_string(size));
}

TEST(NetnsEndToEnd, AnOrdinaryUserSeesTheQdiscDropsWithoutSbinOnPath) {
    testsupport::Xvfb x;
    ASSERT_TRUE(x.ok());
    VethPair net("user");
    net.add_dropping_htb();
    // A copy the user can reach, wherever the build tree lives.
    const std::string binary = "/tmp/sluicemon-e2e-" + std::to_string(getpid());
    must("cp '" + testsupport::sluicemon_path() + "' " + binary + " && chmod 755 " + binary);
    Monitor monitor(net, x, binary);
    ASSERT_TRUE(monitor.wait_for_reports(1, 10s)) << "no report within 10 s";
    must(burst(net, "10.77.0.2", 200, 1000));
    const size_t before = monitor.report_count();
    ASSERT_TRUE(monitor.wait_for_reports(before + 2, 10s));
    const testsupport::ProcessResult result = monitor.stop();
    unlink(binary.c_str());

    const testsupport::ProcessResult tc = sh(net.in_a("tc -s qdisc show dev vA"));
    ASSERT_EQ(tc.status, 0);
    const unsigned long long root_drops = root_qdisc_drops(tc.out);
    ASSERT_GT(root_drops, 100u) << tc.out;
    const std::vector<Report> reports = parse_reports(result.out);
    ASSERT_FALSE(reports.empty());
    const ReportRow* row = find_row(reports.back(), "vA");
    ASSERT_NE(row, nullptr) << result.out;
    EXPECT_EQ(row->qdisc_drops, root_drops);
    EXPECT_EQ(result.err.find("tc not found"), std::string::npos) << result.err;
}

TEST(NetnsEndToEnd, QdiscDropsAreCountedOnceAndRankTheInterfaceFirst) {
    testsupport::Xvfb x;
    ASSERT_TRUE(x.ok());
    VethPair net("qdisc");
    net.add_dropping_htb();
    // A second interface with fewer drops, to be ranked below vA.
    net.link("vC", "vD", 78);
    must("ip -n " + net.b + " link set vD mtu 576");

    Monitor monitor(net, x);
    ASSERT_TRUE(monitor.wait_for_reports(1, 10s)) << "no report within 10 s";
    must(burst(net, "10.77.0.2", 200, 1000));
    must(burst(net, "10.78.0.2", 10, 1400));
    // The backlog drains within 1.5 s; three more samples see the final figures.
    const size_t before = monitor.report_count();
    ASSERT_TRUE(monitor.wait_for_reports(before + 3, 10s));
    const testsupport::ProcessResult result = monitor.stop();

    // The htb root's figures already include its pfifo child's.
    const testsupport::ProcessResult tc = sh(net.in_a("tc -s qdisc show dev vA"));
    ASSERT_EQ(tc.status, 0);
    const unsigned long long root_drops = root_qdisc_drops(tc.out);
    ASSERT_GT(root_drops, 100u) << tc.out;

    const std::vector<Report> reports = parse_reports(result.out);
    ASSERT_GE(reports.size(), before + 3);
    const Report& last = reports.back();
    EXPECT_TRUE(last.header_ok);
    ASSERT_FALSE(last.rows.empty()) << result.out;
    EXPECT_EQ(last.rows[0].name, "vA");
    EXPECT_EQ(last.rows[0].qdisc_drops, root_drops) << "twice the root figure means the child "
                                                       "qdisc was added on top of its root";
    EXPECT_EQ(last.rows[0].tx, 0.0); // qdisc drops never appear in tx_dropped
    ASSERT_EQ(last.rows.size(), 2u) << result.out;
    EXPECT_EQ(last.rows[1].name, "vC");
    EXPECT_EQ(last.rows[1].qdisc_drops, 0u);
    // lo has no drops and the "Show all" box is unchecked, so it is not listed.
    EXPECT_EQ(find_row(last, "lo"), nullptr);
}

TEST(NetnsEndToEnd, TransmitDropsShowInOneSampleAsARatePerSecond) {
    testsupport::Xvfb x;
    ASSERT_TRUE(x.ok());
    VethPair net("txdrop");
    must("ip -n " + net.b + " link set vB mtu 576");

    Monitor monitor(net, x);
    ASSERT_TRUE(monitor.wait_for_reports(1, 10s)) << "no report within 10 s";
    const unsigned long long before_drops =
        read_number(net.in_a("cat /sys/class/net/vA/statistics/tx_dropped"));
    must(burst(net, "10.77.0.2", 50, 1400));
    const unsigned long long after_drops =
        read_number(net.in_a("cat /sys/class/net/vA/statistics/tx_dropped"));
    ASSERT_EQ(after_drops - before_drops, 50u);
    const size_t before = monitor.report_count();
    ASSERT_TRUE(monitor.wait_for_reports(before + 3, 10s));
    const testsupport::ProcessResult result = monitor.stop();

    // The 50 drops show in one sample, as a rate per second of the time since the reading
    // before: at most 50, since samples are at least a quiet second apart.
    const std::vector<Report> reports = parse_reports(result.out);
    int reports_with_drops = 0;
    double rate = 0;
    for (const Report& r : reports) {
        EXPECT_TRUE(r.header_ok);
        if (const ReportRow* row = find_row(r, "vA")) {
            if (row->tx != 0.0) {
                ++reports_with_drops;
                rate = row->tx;
            }
            EXPECT_EQ(row->qdisc_drops, 0u);
        }
    }
    EXPECT_EQ(reports_with_drops, 1) << result.out;
    EXPECT_LE(rate, 50.0);
    EXPECT_GE(rate, 50.0 / 3) << "readings more than three seconds apart";
    // Once dropped, vA stays in every later report with its cumulative total and no new rate.
    const ReportRow* last = find_row(reports.back(), "vA");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->tx, 0.0);
}

} // namespace
