// End-to-end runs of the real binary inside network namespaces: real kernel counters, real tc,
// a private Xvfb; the per-sample reports on standard output are checked against the kernel.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/stats/netns_pair.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;

const char* const kHeader = "INTERFACE        TXQLEN  RX-DROP/s  TX-DROP/s  RX-MISS/s FIFO-ERR/s "
                            "QDISC-BACKLOG  QDISC-DROPS QDISC-DROP/s";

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
    double rx = 0, tx = 0, missed = 0, fifo = 0, qdisc_rate = 0;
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
        if (std::sscanf(line.c_str(), "%63s %llu %lf %lf %lf %lf %llu %llu %lf", name, &row.txqlen,
                        &row.rx, &row.tx, &row.missed, &row.fifo, &row.backlog, &row.qdisc_drops,
                        &row.qdisc_rate) == 9) {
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
    // The watch without a window.
    explicit Monitor(const VethPair& net)
        : process_({"ip", "netns", "exec", net.a, testsupport::sluicemon_path(), "--no-window"}) {}
    // The binary at `binary` as user and group 65534 (nobody) with an ordinary user's PATH.
    Monitor(const VethPair& net, const testsupport::Xvfb& x, const std::string& binary)
        : process_({"ip", "netns", "exec", net.a, "setpriv", "--reuid=65534", "--regid=65534",
                    "--clear-groups", "env", "-i", "PATH=/usr/bin:/bin", "DISPLAY=" + x.display(),
                    binary}) {}
    // The binary without a window, started through `launcher` (words put before it) in A.
    Monitor(const VethPair& net, const std::vector<std::string>& launcher)
        : process_(headless(net, launcher)) {}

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
    static std::vector<std::string> headless(const VethPair& net,
                                             const std::vector<std::string>& launcher) {
        std::vector<std::string> argv = {"ip", "netns", "exec", net.a};
        argv.insert(argv.end(), launcher.begin(), launcher.end());
        argv.push_back(testsupport::sluicemon_path());
        argv.push_back("--no-window");
        return argv;
    }
    testsupport::Process process_;
};

// The figures of the stop line "... peak P drops/s, T total drops".
struct StopLine {
    double peak = -1;
    unsigned long long total = 0;
};

StopLine stop_line(const std::string& out) {
    StopLine line;
    const size_t at = out.find("; peak ");
    if (at == std::string::npos ||
        std::sscanf(out.c_str() + at, "; peak %lf drops/s, %llu total drops", &line.peak,
                    &line.total) != 2)
        ADD_FAILURE() << "no stop line in:\n" << out;
    return line;
}

// A JSON value after "KEY": in `obj` (a number, or a string without its quotes).
std::string json_value(const std::string& obj, const std::string& key) {
    const size_t at = obj.find("\"" + key + "\":");
    if (at == std::string::npos) return "";
    size_t from = at + key.size() + 3;
    if (obj[from] == '"') return obj.substr(from + 1, obj.find('"', from + 1) - from - 1);
    return obj.substr(from, obj.find_first_of(",}", from) - from);
}

// The kernel's drop figures in namespace NS: every device counter of `ip -s -s -j link`, and
// the drops of each qdisc of `tc -s -j qdisc show` that makes its device's figures (a root
// other than mq, an ingress or clsact, a queue of an mq root), by device, kind, handle and
// parent.
struct KernelDrops {
    unsigned long long devices = 0;
    std::map<std::string, unsigned long long> qdiscs;
};

KernelDrops kernel_drops(const std::string& ns) {
    KernelDrops k;
    for (const auto& [name, rec] : testsupport::ip_link_figures(ns))
        k.devices += rec.rx_dropped + rec.tx_dropped + rec.rx_missed_errors + rec.fifo_errors;
    const testsupport::ProcessResult r = sh("ip netns exec " + ns + " tc -s -j qdisc show");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> objects;
    for (size_t at = r.out.find("{\"kind\":"); at != std::string::npos;) {
        const size_t next = r.out.find("{\"kind\":", at + 1);
        objects.push_back(r.out.substr(at, next == std::string::npos ? next : next - at));
        at = next;
    }
    std::set<std::string> mq_roots; // "dev major:"
    for (const std::string& o : objects)
        if (o.find("\"root\":true") != std::string::npos &&
            (json_value(o, "kind") == "mq" || json_value(o, "kind") == "mqprio"))
            mq_roots.insert(json_value(o, "dev") + " " + json_value(o, "handle"));
    for (const std::string& o : objects) {
        const std::string kind = json_value(o, "kind"), parent = json_value(o, "parent");
        const std::string dev = json_value(o, "dev"), handle = json_value(o, "handle");
        const bool root = o.find("\"root\":true") != std::string::npos;
        const bool counted =
            root ? kind != "mq" && kind != "mqprio"
                 : parent == "ffff:fff1" ||
                       mq_roots.count(dev + " " + parent.substr(0, parent.find(':') + 1)) != 0;
        if (counted)
            k.qdiscs[dev + " " + kind + " " + handle + " " + (root ? "root" : parent)] =
                std::stoull(json_value(o, "drops"));
    }
    return k;
}

// What a watch should count from `from` to `to`: the device counters' increase and each
// qdisc's own increase (a qdisc in only one of the two adds nothing).
unsigned long long counted_between(const KernelDrops& from, const KernelDrops& to) {
    unsigned long long sum = to.devices - from.devices;
    for (const auto& [key, drops] : to.qdiscs)
        if (auto it = from.qdiscs.find(key); it != from.qdiscs.end() && drops >= it->second)
            sum += drops - it->second;
    return sum;
}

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

// A tbf shaper flooded beyond its limit: its drops show as a rate in the last column, the
// peak counts them, and the rates add up to the qdisc's drops.
TEST(NetnsEndToEnd, AShaperFloodShowsAQdiscRateAndAPeak) {
    VethPair net("tbf");
    must(net.in_a("tc qdisc add dev vA root tbf rate 100kbit burst 2k limit 3000"));
    Monitor monitor(net);
    ASSERT_TRUE(monitor.wait_for_reports(1, 10s)) << "no report within 10 s";
    must(burst(net, "10.77.0.2", 300, 1000));
    const size_t before = monitor.report_count();
    ASSERT_TRUE(monitor.wait_for_reports(before + 3, 10s));
    const testsupport::ProcessResult result = monitor.stop();

    const std::vector<Report> reports = parse_reports(result.out);
    double highest = 0, sum = 0;
    for (const Report& r : reports) {
        EXPECT_TRUE(r.header_ok);
        if (const ReportRow* row = find_row(r, "vA")) {
            highest = std::max(highest, row->qdisc_rate);
            sum += row->qdisc_rate;
        }
    }
    const ReportRow* last = find_row(reports.back(), "vA");
    ASSERT_NE(last, nullptr) << result.out;
    ASSERT_GT(last->qdisc_drops, 200u) << result.out;
    EXPECT_GT(highest, 0.0) << result.out;
    // Rates per second of samples about a second apart add up to about the drops.
    EXPECT_NEAR(sum, static_cast<double>(last->qdisc_drops), last->qdisc_drops * 0.25);
    double peak = -1;
    unsigned long long total = 0;
    long samples = 0;
    const size_t at = result.out.rfind("sluicemon: stopped after ");
    ASSERT_NE(at, std::string::npos) << result.out;
    ASSERT_EQ(
        std::sscanf(result.out.c_str() + at,
                    "sluicemon: stopped after %ld samples; peak %lf drops/s, %llu total drops",
                    &samples, &peak, &total),
        3);
    EXPECT_GE(peak + 0.05, highest); // the report rounds to a tenth
    EXPECT_GE(total, last->qdisc_drops);
}

// The ingress hook of vA drops everything B sends to A (a classic BPF filter returning
// TC_ACT_SHOT); B knows A's address without asking (veth_pair).
void add_dropping_ingress(const VethPair& net) {
    must(net.in_a("tc qdisc add dev vA ingress"));
    must(net.in_a("tc filter add dev vA ingress bpf da bytecode '1,6 0 0 2,'"));
}

std::string burst_from_b(const VethPair& net, int count) {
    return "ip netns exec " + net.b + " " + E2E_UDP_BURST + " 10.77.0.1 " + std::to_string(count) +
           " 200";
}

// A qdisc replaced mid-run loses only its own drops since the sample before: the ingress
// dropping beside it, and the other queues of an mq root, lose none.
TEST(NetnsEndToEnd, AReplacedQdiscLosesNoOtherQdiscsDrops) {
    struct Case {
        const char* what;
        bool multiqueue;
    } const cases[] = {{"root htb replaced", false}, {"one queue of an mq root replaced", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VethPair net("replace");
        std::string replace;
        if (c.multiqueue) {
            // vM: four transmit queues, each with a tbf that drops most of a burst.
            must(net.script("veth_pair vM vN 79 numtxqueues 4 numrxqueues 4"));
            must(net.in_a("tc qdisc add dev vM root handle 1: mq"));
            for (int q = 1; q <= 4; ++q)
                must(net.in_a("tc qdisc add dev vM parent 1:" + std::to_string(q) + " handle " +
                              std::to_string(10 + q) + ": tbf rate 100kbit burst 1600 limit 3000"));
        } else {
            net.add_dropping_htb();
        }
        add_dropping_ingress(net);
        const std::string target = c.multiqueue ? "10.79.0.2" : "10.77.0.2";

        const KernelDrops start = kernel_drops(net.a);
        Monitor monitor(net, std::vector<std::string>{});
        ASSERT_TRUE(monitor.wait_for_reports(1, 10s)) << "no report within 10 s";
        must(burst(net, target, 200, 1000));
        must(burst_from_b(net, 300));
        ASSERT_TRUE(monitor.wait_for_reports(monitor.report_count() + 3, 10s));

        // The qdisc that dropped is replaced by one of another kind, and the ingress drops go
        // on in the same second.
        const KernelDrops before = kernel_drops(net.a);
        if (c.multiqueue) {
            for (const auto& [key, drops] : before.qdiscs)
                if (drops > 0 && key.rfind("vM tbf ", 0) == 0)
                    replace = "tc qdisc replace dev vM parent " + key.substr(key.rfind(' ') + 1) +
                              " pfifo limit 1000";
            ASSERT_FALSE(replace.empty()) << "no queue of vM dropped";
        } else {
            replace = "tc qdisc replace dev vA root pfifo limit 1000";
        }
        must(net.in_a(replace));
        const KernelDrops after = kernel_drops(net.a);
        must(burst_from_b(net, 200));
        ASSERT_TRUE(monitor.wait_for_reports(monitor.report_count() + 3, 10s));
        // The qdiscs now in place drop again.
        must(burst(net, target, 200, 1000));
        must(burst_from_b(net, 100));
        ASSERT_TRUE(monitor.wait_for_reports(monitor.report_count() + 3, 10s));
        const testsupport::ProcessResult result = monitor.stop();
        const KernelDrops end = kernel_drops(net.a);

        const unsigned long long want =
            counted_between(start, before) + counted_between(after, end);
        EXPECT_GE(counted_between(after, end), 300u) << "the ingress drops after the change";
        EXPECT_EQ(stop_line(result.out).total, want) << result.out;
    }
}

// A renamed interface is the same interface: no sample of its drops is lost.
TEST(NetnsEndToEnd, ARenameMidRunKeepsTheCount) {
    VethPair net("rename");
    net.add_dropping_htb();
    const KernelDrops start = kernel_drops(net.a);
    Monitor monitor(net, std::vector<std::string>{});
    ASSERT_TRUE(monitor.wait_for_reports(1, 10s)) << "no report within 10 s";
    must(burst(net, "10.77.0.2", 200, 1000));
    ASSERT_TRUE(monitor.wait_for_reports(monitor.report_count() + 2, 10s));
    // Renamed, then dropping at once, within the same second.
    ASSERT_TRUE(monitor.wait_for_reports(monitor.report_count() + 1, 10s));
    must("ip -n " + net.a + " link set vA down && ip -n " + net.a +
         " link set vA name vAx && ip -n " + net.a + " link set vAx up && ip -n " + net.a +
         " neigh replace 10.77.0.2 lladdr 02:00:00:00:4d:02 dev vAx nud permanent");
    must(burst(net, "10.77.0.2", 200, 1000));
    ASSERT_TRUE(monitor.wait_for_reports(monitor.report_count() + 3, 10s));
    const testsupport::ProcessResult result = monitor.stop();
    const KernelDrops end = kernel_drops(net.a);
    // The kernel keeps the qdisc with the device; only its name in tc's listing changed.
    const unsigned long long want = end.devices - start.devices + end.qdiscs.at("vAx htb 1: root") -
                                    start.qdiscs.at("vA htb 1: root");
    EXPECT_GE(want, 300u);
    EXPECT_EQ(stop_line(result.out).total, want) << result.out;
    const std::vector<Report> reports = parse_reports(result.out);
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(find_row(reports.back(), "vAx"), nullptr) << result.out;
    EXPECT_EQ(find_row(reports.back(), "vA"), nullptr) << result.out;
}

// Far more interfaces than a screen holds, each with drops of its own: every one is counted,
// and the ranking and the peak are the kernel's.
TEST(NetnsEndToEnd, ThreeHundredInterfacesEachDroppingAtItsOwnRate) {
    VethPair net("many");
    constexpr int kPairs = 300, kStep = 15; // q_i drops 1 + i / 15 frames: 1 to 20 a second
    std::string batch;
    for (int i = 0; i < kPairs; ++i)
        batch += "link add p" + std::to_string(i) + " type veth peer name q" + std::to_string(i) +
                 "\nlink set p" + std::to_string(i) + " up\nlink set q" + std::to_string(i) +
                 " up\n";
    testsupport::TempDir dir;
    dir.write("batch", batch);
    must("ip -n " + net.a + " -batch " + dir.file("batch"));
    const auto start = testsupport::ip_link_figures(net.a);
    const KernelDrops start_total = kernel_drops(net.a);
    Monitor monitor(net, std::vector<std::string>{});
    ASSERT_TRUE(monitor.wait_for_reports(1, 20s)) << "no report within 20 s";
    // Right after a sample, so that all of it falls within one second.
    ASSERT_TRUE(monitor.wait_for_reports(monitor.report_count() + 1, 10s));
    must(net.in_a(std::string(NETNS_TOOL) + " ramp p " + std::to_string(kPairs) + " " +
                  std::to_string(kStep)));
    ASSERT_TRUE(monitor.wait_for_reports(monitor.report_count() + 2, 10s));
    const testsupport::ProcessResult result = monitor.stop();
    const auto end = testsupport::ip_link_figures(net.a);
    const KernelDrops end_total = kernel_drops(net.a);

    const unsigned long long want = counted_between(start_total, end_total);
    unsigned long long sent = 0;
    for (int i = 0; i < kPairs; ++i)
        sent += 1 + i / kStep;
    EXPECT_EQ(want, sent);
    const StopLine line = stop_line(result.out);
    EXPECT_EQ(line.total, want);
    // The peak is that second's drops per second of the time between its two readings, which
    // follow each other by about one second.
    EXPECT_GT(line.peak, 0.8 * static_cast<double>(want)) << result.out;
    EXPECT_LT(line.peak, 1.25 * static_cast<double>(want)) << result.out;

    // The rows shown are the kernel's highest totals, highest first (equal totals in any order).
    auto total_of = [&](const std::string& name) {
        const testsupport::NetnsRecord& r = end.at(name);
        return r.rx_dropped + r.tx_dropped + r.rx_missed_errors + r.fifo_errors;
    };
    const std::vector<Report> reports = parse_reports(result.out);
    ASSERT_FALSE(reports.empty());
    const Report& last = reports.back();
    ASSERT_EQ(last.rows.size(), 20u) << result.out; // the default Top: 20
    std::set<std::string> shown;
    for (size_t i = 0; i < last.rows.size(); ++i) {
        shown.insert(last.rows[i].name);
        if (i > 0) {
            EXPECT_GE(total_of(last.rows[i - 1].name), total_of(last.rows[i].name)) << i;
        }
    }
    for (const auto& [name, rec] : end)
        if (!shown.count(name)) {
            EXPECT_LE(total_of(name), total_of(last.rows.back().name)) << name;
        }
    EXPECT_EQ(start.size(), static_cast<size_t>(2 * kPairs + 2)); // lo and vA too
}

// Where netlink sockets are refused to the program and everything it starts (a seccomp
// filter), standard error says so once and the device counters still come, from the files;
// tc, refused too, gives none.
TEST(NetnsEndToEnd, RefusedNetlinkSocketsLeaveTheDeviceCountersFromTheFiles) {
    VethPair net("refused");
    must("ip -n " + net.b + " link set vB mtu 576");
    const KernelDrops start = kernel_drops(net.a);
    Monitor monitor(net, std::vector<std::string>{NETNS_TOOL, "deny-netlink"});
    ASSERT_TRUE(monitor.wait_for_reports(1, 10s)) << "no report within 10 s";
    must(burst(net, "10.77.0.2", 50, 1400));
    ASSERT_TRUE(monitor.wait_for_reports(monitor.report_count() + 3, 10s));
    const testsupport::ProcessResult result = monitor.stop();
    const KernelDrops end = kernel_drops(net.a);
    EXPECT_EQ(end.devices - start.devices, 50u);
    EXPECT_EQ(stop_line(result.out).total, counted_between(start, end)) << result.out;
    const std::string said = "sluicemon: the kernel refused its rtnetlink dump (Operation not "
                             "permitted): reading /sys/class/net and tc instead\n";
    const size_t at = result.err.find(said);
    EXPECT_NE(at, std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(said, at + 1), std::string::npos) << "said once:\n" << result.err;
    const std::vector<Report> reports = parse_reports(result.out);
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(find_row(reports.back(), "vA"), nullptr) << result.out;
}

} // namespace
