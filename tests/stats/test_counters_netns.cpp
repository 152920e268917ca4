// Tests of the readers against the real kernel, `ip` and the real tc, inside network
// namespaces joined by a veth pair. Traffic is a bounded burst that stays in the namespaces.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/stats/netns_pair.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::NetnsPair;
using testsupport::NetnsRecord;
using testsupport::NetnsSession;
using testsupport::run;

// Figures of one qdisc as `tc -s -j qdisc show` prints them (raw numbers, no unit prefixes).
struct JsonQdisc {
    std::string kind;
    bool root = false;
    unsigned long long drops = 0;
    unsigned long long backlog = 0;
};

unsigned long long json_number(const std::string& obj, const std::string& key) {
    size_t at = obj.find("\"" + key + "\":");
    if (at == std::string::npos) return ~0ULL;
    return std::stoull(obj.substr(at + key.size() + 3));
}

std::vector<JsonQdisc> json_qdiscs(const std::string& json) {
    std::vector<JsonQdisc> out;
    const std::string start = "{\"kind\":\"";
    for (size_t at = json.find(start); at != std::string::npos;) {
        size_t next = json.find(start, at + 1);
        std::string obj =
            json.substr(at, next == std::string::npos ? std::string::npos : next - at);
        JsonQdisc q;
        q.kind = obj.substr(start.size(), obj.find('"', start.size()) - start.size());
        q.root = obj.find("\"root\":true") != std::string::npos;
        q.drops = json_number(obj, "drops");
        q.backlog = json_number(obj, "backlog");
        out.push_back(q);
        at = next;
    }
    return out;
}

// htb root 1: with one class 1:10 at `rate`, and a child qdisc `child` under it.
void add_htb(const NetnsPair& pair, const std::string& rate,
             const std::vector<std::string>& child) {
    pair.exec(pair.a(),
              {"tc", "qdisc", "add", "dev", "vA", "root", "handle", "1:", "htb", "default", "10"});
    pair.exec(pair.a(), {"tc", "class", "add", "dev", "vA", "parent", "1:", "classid", "1:10",
                         "htb", "rate", rate, "ceil", rate, "burst", "2k"});
    std::vector<std::string> argv{"tc",     "qdisc", "add",    "dev", "vA",
                                  "parent", "1:10",  "handle", "10:"};
    argv.insert(argv.end(), child.begin(), child.end());
    pair.exec(pair.a(), argv);
}

TEST(CountersNetns, QdiscDropsOfAChildAreCountedOnce) {
    NetnsPair pair;
    ASSERT_TRUE(pair.ok());
    add_htb(pair, "100kbit", {"pfifo", "limit", "5"});
    pair.send_from_a(200, 1000);

    auto stats = pair.read_stats(pair.a());
    auto qdiscs =
        json_qdiscs(pair.exec(pair.a(), {"tc", "-s", "-j", "qdisc", "show", "dev", "vA"}).out);
    ASSERT_EQ(qdiscs.size(), 2u);
    ASSERT_TRUE(stats.count("vA"));
    ASSERT_TRUE(stats.count("lo"));
    EXPECT_EQ(stats.size(), 2u);

    const JsonQdisc& root = qdiscs[0].root ? qdiscs[0] : qdiscs[1];
    const JsonQdisc& child = qdiscs[0].root ? qdiscs[1] : qdiscs[0];
    ASSERT_EQ(root.kind, "htb");
    ASSERT_EQ(child.kind, "pfifo");
    // The kernel shows the child's drops in the root's figures too; a sum over both would double.
    EXPECT_GE(root.drops, 150u);
    EXPECT_EQ(child.drops, root.drops);
    EXPECT_EQ(stats["vA"].qdisc_drops, root.drops);
    EXPECT_LE(stats["vA"].qdisc_backlog, 6u * 1042u);
    EXPECT_EQ(stats["vA"].tx_queue_len, 1000u);
    EXPECT_EQ(stats["vA"].tx_dropped, 0u); // qdisc drops never appear among the device's
    EXPECT_EQ(stats["lo"].qdisc_drops, 0u);
}

TEST(CountersNetns, DeviceDropsFromAnMtuMismatch) {
    NetnsPair pair;
    ASSERT_TRUE(pair.ok());
    pair.exec(pair.b(), {"ip", "link", "set", "vB", "mtu", "576"});
    auto before_a = pair.read_stats(pair.a());
    auto before_b = pair.read_stats(pair.b());
    pair.send_from_a(50, 1400);
    auto after_a = pair.read_stats(pair.a());
    auto after_b = pair.read_stats(pair.b());
    ASSERT_TRUE(after_a.count("vA"));
    ASSERT_TRUE(after_b.count("vB"));
    EXPECT_EQ(after_a["vA"].tx_dropped - before_a["vA"].tx_dropped, 50u);
    EXPECT_EQ(after_b["vB"].rx_dropped - before_b["vB"].rx_dropped, 50u);
    EXPECT_EQ(after_a["vA"].rx_missed_errors + after_a["vA"].fifo_errors, 0u);
    EXPECT_EQ(after_a["vA"].qdisc_drops, 0u);
}

TEST(CountersNetns, BacklogPrintedWithAUnitPrefix) {
    NetnsPair pair;
    ASSERT_TRUE(pair.ok());
    // At 1kbit one frame leaves every eight seconds, so what queues stays put while we read.
    add_htb(pair, "1kbit", {"pfifo", "limit", "100"});
    // 982 bytes of payload make 1024-byte frames (UDP 8, IPv4 20, Ethernet 14).
    pair.send_from_a(41, 982);

    std::string text = pair.exec(pair.a(), {"tc", "-s", "qdisc", "show", "dev", "vA"}).out;
    auto first =
        json_qdiscs(pair.exec(pair.a(), {"tc", "-s", "-j", "qdisc", "show", "dev", "vA"}).out);
    auto stats = pair.read_stats(pair.a());
    auto files = testsupport::parse_records(pair.exec(pair.a(), {NETNS_TOOL, "files"}).out);
    auto second =
        json_qdiscs(pair.exec(pair.a(), {"tc", "-s", "-j", "qdisc", "show", "dev", "vA"}).out);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    const JsonQdisc& root = first[0].root ? first[0] : first[1];
    const JsonQdisc& root_again = second[0].root ? second[0] : second[1];
    ASSERT_EQ(root.backlog, root_again.backlog) << "the queue moved while it was read";
    ASSERT_GE(root.backlog, 30u * 1024u);
    EXPECT_NE(text.find("Kb "), std::string::npos) << text; // the case this test is about
    ASSERT_TRUE(stats.count("vA"));
    ASSERT_TRUE(files.count("vA"));
    // The kernel's dump is exact: the root alone, not root + child.
    EXPECT_EQ(stats["vA"].qdisc_backlog, root.backlog);
    // tc rounds to whole KiB only within 16 bytes of one.
    long long diff =
        static_cast<long long>(files["vA"].qdisc_backlog) - static_cast<long long>(root.backlog);
    EXPECT_LT(diff < 0 ? -diff : diff, 16) << text;
}

// Runs `ip -n NS` with the words of `args`; fails the test when it fails.
void ip_in(const std::string& ns, const std::string& args) {
    std::vector<std::string> argv{"ip", "-n", ns};
    std::istringstream words(args);
    for (std::string w; words >> w;)
        argv.push_back(w);
    testsupport::ProcessResult r = run(argv);
    EXPECT_EQ(r.status, 0) << args << ": " << r.err;
}

// A veth pair NAME_A/NAME_B with both ends in `ns`, up, each end with its own queue length so
// that a record shows which device it was read from.
void add_local_pair(const std::string& ns, const std::string& a, const std::string& b, int qlen) {
    ip_in(ns, "link add " + a + " txqueuelen " + std::to_string(qlen) + " type veth peer name " +
                  b + " txqueuelen " + std::to_string(qlen + 1));
    ip_in(ns, "link set " + a + " up");
    ip_in(ns, "link set " + b + " up");
}

// Every interface of the reading against `ip -s link`: the same names, the same device figures.
void expect_like_ip(const std::map<std::string, NetnsRecord>& got, const std::string& ns) {
    const auto want = testsupport::ip_link_figures(ns);
    std::set<std::string> got_names, want_names;
    for (const auto& [name, rec] : got)
        got_names.insert(name);
    for (const auto& [name, rec] : want)
        want_names.insert(name);
    EXPECT_EQ(got_names, want_names);
    for (const auto& [name, w] : want) {
        auto it = got.find(name);
        if (it == got.end()) continue;
        const NetnsRecord& g = it->second;
        EXPECT_EQ(g.tx_queue_len, w.tx_queue_len) << name;
        EXPECT_EQ(g.rx_dropped, w.rx_dropped) << name;
        EXPECT_EQ(g.tx_dropped, w.tx_dropped) << name;
        EXPECT_EQ(g.rx_missed_errors, w.rx_missed_errors) << name;
        EXPECT_EQ(g.fifo_errors, w.fifo_errors) << name;
    }
}

TEST(CountersNetns, InterfacesDeletedRecreatedAndRenamedBetweenReadings) {
    NetnsPair pair;
    ASSERT_TRUE(pair.ok());
    const std::string ns = pair.a();
    add_local_pair(ns, "p0", "q0", 100);
    add_local_pair(ns, "p1", "q1", 110);
    NetnsSession s({"ip", "netns", "exec", ns, NETNS_TOOL, "session"});
    EXPECT_EQ(s.ask("frames p0 5"), "5\n");
    {
        SCOPED_TRACE("first reading");
        auto got = s.read();
        EXPECT_EQ(got["q0"].rx_dropped, 5u);
        expect_like_ip(got, ns);
    }
    ip_in(ns, "link del p0");
    {
        SCOPED_TRACE("p0 and q0 deleted");
        auto got = s.read();
        EXPECT_FALSE(got.count("q0"));
        expect_like_ip(got, ns);
    }
    add_local_pair(ns, "p0", "q0", 120);
    EXPECT_EQ(s.ask("frames p0 3"), "3\n");
    {
        SCOPED_TRACE("made again under the same names");
        auto got = s.read();
        EXPECT_EQ(got["q0"].rx_dropped, 3u); // the new device's own count, not 5 + 3
        EXPECT_EQ(got["q0"].tx_queue_len, 121u);
        expect_like_ip(got, ns);
    }
    // q1 becomes r1 and q0 takes the name q1: the name now stands for another device.
    for (const char* step : {"link set q0 down", "link set q1 down", "link set q1 name r1",
                             "link set q0 name q1", "link set p1 name p9"})
        ip_in(ns, step);
    {
        SCOPED_TRACE("renamed");
        auto got = s.read();
        EXPECT_EQ(got["q1"].tx_queue_len, 121u);
        EXPECT_EQ(got["q1"].rx_dropped, 3u);
        EXPECT_EQ(got["r1"].tx_queue_len, 111u);
        EXPECT_EQ(got["p9"].tx_queue_len, 110u);
        expect_like_ip(got, ns);
    }
    EXPECT_EQ(s.finish(), "");
}

TEST(CountersNetns, DescriptorsFollowTheInterfacesAndRunningShortStillReadsAll) {
    NetnsPair pair;
    ASSERT_TRUE(pair.ok());
    const std::string ns = pair.a();
    NetnsSession s({"ip", "netns", "exec", ns, NETNS_TOOL, "session"});
    // The usual soft limit, whatever the test runs under: room to keep every file open.
    EXPECT_EQ(s.ask("limit 1024"), "0\n");
    s.read_files();
    const int base = s.fds();
    // Pairs come and go, two at most alive at a time: no descriptor is held for a gone one.
    for (int round = 0; round < 12; ++round) {
        add_local_pair(ns, "c" + std::to_string(round), "d" + std::to_string(round), 200);
        if (round >= 2) ip_in(ns, "link del c" + std::to_string(round - 2));
        expect_like_ip(s.read_files(), ns);
        EXPECT_LE(s.fds(), base + 2 * 2 * 7) << "round " << round;
    }
    ip_in(ns, "link del c10");
    ip_in(ns, "link del c11");
    s.read_files();
    EXPECT_EQ(s.fds(), base);

    // Forty interfaces read with their files kept open, then the limit falls far below what
    // is held: a new interface and every old one are still read, opening each file.
    for (int i = 0; i < 20; ++i)
        add_local_pair(ns, "e" + std::to_string(i), "f" + std::to_string(i), 300 + 2 * i);
    expect_like_ip(s.read_files(), ns);
    EXPECT_GT(s.fds(), 40 * 7);
    EXPECT_EQ(s.ask("limit 40"), "0\n");
    add_local_pair(ns, "e20", "f20", 400);
    for (int reading = 0; reading < 2; ++reading) {
        SCOPED_TRACE("reading " + std::to_string(reading) + " under a limit of 40");
        auto got = s.read_files();
        EXPECT_EQ(got.size(), 44u); // lo, vA and 21 pairs
        EXPECT_EQ(got["f20"].tx_queue_len, 401u);
        expect_like_ip(got, ns);
        EXPECT_LT(s.fds(), 40);
    }
    // Read from the kernel's dumps, the same interfaces hold no descriptor at all.
    EXPECT_EQ(s.ask("limit 1024"), "0\n");
    s.read();
    const int dumping = s.fds();
    expect_like_ip(s.read(), ns);
    EXPECT_LE(s.fds(), dumping);
    EXPECT_EQ(s.finish(), "");
}

TEST(CountersNetns, AnOrdinaryUserWithoutSbinOnPathSeesQdiscDrops) {
    NetnsPair pair;
    ASSERT_TRUE(pair.ok());
    add_htb(pair, "100kbit", {"pfifo", "limit", "5"});
    pair.send_from_a(200, 1000);
    auto qdiscs =
        json_qdiscs(pair.exec(pair.a(), {"tc", "-s", "-j", "qdisc", "show", "dev", "vA"}).out);
    ASSERT_FALSE(qdiscs.empty());
    const JsonQdisc& root = qdiscs[0].root ? qdiscs[0] : qdiscs[1];
    ASSERT_GE(root.drops, 150u);

    // A copy of the tool that the user can reach, wherever the build tree lives.
    testsupport::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string tool = dir.file("netns_tool");
    ASSERT_EQ(run({"cp", NETNS_TOOL, tool}).status, 0);
    testsupport::ProcessResult r =
        run({"ip", "netns", "exec", pair.a(), "setpriv", "--reuid=65534", "--regid=65534",
             "--clear-groups", "env", "-i", "PATH=/usr/bin:/bin", tool, "read"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto stats = testsupport::parse_records(r.out);
    ASSERT_TRUE(stats.count("vA")) << r.out;
    EXPECT_EQ(stats["vA"].qdisc_drops, root.drops);
}

TEST(CountersNetns, NoTcAnywhereIsSaidOnceAndFiguresAreZero) {
    NetnsPair pair;
    ASSERT_TRUE(pair.ok());
    add_htb(pair, "100kbit", {"pfifo", "limit", "5"});
    pair.send_from_a(200, 1000);
    testsupport::TempDir empty;
    // Empty directories over the places tc could be, in a mount namespace of the tool's own.
    const std::string hide = "mount --bind '" + empty.path() + "' /usr/sbin && " +
                             "{ [ -L /sbin ] || mount --bind '" + empty.path() + "' /sbin; } && " +
                             "exec env PATH=/usr/bin:/bin '" + NETNS_TOOL + "' session";
    NetnsSession s({"ip", "netns", "exec", pair.a(), "unshare", "-m", "sh", "-c", hide});
    for (int reading = 0; reading < 3; ++reading) {
        auto got = s.read_files();
        ASSERT_TRUE(got.count("vA"));
        EXPECT_EQ(got["vA"].qdisc_drops, 0u);
        EXPECT_EQ(got["vA"].tx_queue_len, 1000u);
    }
    // The kernel's own dump needs no tc.
    auto dumped = s.read();
    EXPECT_GE(dumped["vA"].qdisc_drops, 150u);
    EXPECT_EQ(s.finish(), "tc not found: qdisc figures are 0\n");
}

TEST(CountersNetns, ARefusedNetlinkSocketIsSaidOnceAndTheFilesAndTcAreRead) {
    NetnsPair pair;
    ASSERT_TRUE(pair.ok());
    add_htb(pair, "100kbit", {"pfifo", "limit", "5"});
    pair.exec(pair.b(), {"ip", "link", "set", "vB", "mtu", "576"});
    pair.send_from_a(200, 1000);
    NetnsSession s({"ip", "netns", "exec", pair.a(), NETNS_TOOL, "session"});
    // The pfifo's last packets leave at the shaped rate, each dropped at the peer's smaller MTU:
    // wait until the queue is empty, so that the device counters stand still while the readings
    // are compared with ip's.
    auto dumped = s.read();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (dumped["vA"].qdisc_backlog != 0 && std::chrono::steady_clock::now() < deadline)
        dumped = s.read();
    ASSERT_EQ(dumped["vA"].qdisc_backlog, 0u);
    EXPECT_EQ(s.ask("refuse"), "0\n");
    for (int reading = 0; reading < 3; ++reading) {
        SCOPED_TRACE("reading " + std::to_string(reading));
        auto got = s.read();
        EXPECT_EQ(got["vA"].qdisc_drops, dumped.at("vA").qdisc_drops);
        EXPECT_GE(got["vA"].qdisc_drops, 150u);
        expect_like_ip(got, pair.a());
    }
    EXPECT_EQ(s.finish(), "sluicemon: the kernel refused its rtnetlink dump (Operation not "
                          "permitted): reading /sys/class/net and tc instead\n");
}

} // namespace

// A namespace of its own with only its loopback up, IPv6 on: the socket stages' traffic.
class LoopbackNs {
  public:
    LoopbackNs() : name_("sm27lo" + std::to_string(getpid())) {
        ok_ = run({"ip", "netns", "add", name_}).status == 0 &&
              run({"ip", "-n", name_, "link", "set", "lo", "up"}).status == 0;
    }
    ~LoopbackNs() { run({"ip", "netns", "del", name_}); }
    bool ok() const { return ok_; }
    testsupport::ProcessResult exec(const std::vector<std::string>& argv) const {
        std::vector<std::string> full{"ip", "netns", "exec", name_};
        full.insert(full.end(), argv.begin(), argv.end());
        return run(full);
    }
    // "name value" lines (the tool's stages, or nstat's "name value rate") by name.
    std::map<std::string, unsigned long long> values(const std::vector<std::string>& argv) const {
        std::map<std::string, unsigned long long> out;
        std::istringstream in(exec(argv).out);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string name, value;
            if (words >> name >> value && std::isdigit(static_cast<unsigned char>(value[0])))
                out[name] = std::stoull(value);
        }
        return out;
    }

  private:
    std::string name_;
    bool ok_ = false;
};

// The socket stages read what nstat reads, after real loss in each: a UDP receiver that never
// reads (IPv4 and IPv6 added together) and a listener with a backlog of 1 that never accepts.
TEST(StagesNetns, SocketCountersEqualNstatAfterRealLoss) {
    LoopbackNs ns;
    ASSERT_TRUE(ns.ok());
    const std::vector<std::string> nstat{"nstat",
                                         "-az",
                                         "UdpRcvbufErrors",
                                         "Udp6RcvbufErrors",
                                         "UdpSndbufErrors",
                                         "Udp6SndbufErrors",
                                         "TcpExtListenOverflows",
                                         "TcpExtListenDrops",
                                         "TcpExtTCPBacklogDrop"};
    auto before = ns.values({NETNS_TOOL, "stages"});
    EXPECT_EQ(before["udp_ok"], 1u);
    EXPECT_EQ(before["tcp_ok"], 1u);
    EXPECT_EQ(before["UdpRcvbufErrors"], 0u);
    EXPECT_EQ(before["TcpExtListenDrops"], 0u);

    ASSERT_EQ(ns.exec({NETNS_TOOL, "udpflood", "2000", "500"}).out, "sent 2000\n");
    ASSERT_EQ(ns.exec({NETNS_TOOL, "udpflood", "300", "500", "6"}).out, "sent 300\n");
    ASSERT_EQ(ns.exec({NETNS_TOOL, "listenflood", "60"}).out, "connects 60\n");

    auto after = ns.values({NETNS_TOOL, "stages"});
    auto kernel = ns.values(nstat);
    EXPECT_GT(kernel["UdpRcvbufErrors"], 1900u);
    EXPECT_GT(kernel["Udp6RcvbufErrors"], 250u);
    EXPECT_GT(kernel["TcpExtListenOverflows"], 50u);
    EXPECT_EQ(after["UdpRcvbufErrors"], kernel["UdpRcvbufErrors"] + kernel["Udp6RcvbufErrors"]);
    EXPECT_EQ(after["UdpSndbufErrors"], kernel["UdpSndbufErrors"] + kernel["Udp6SndbufErrors"]);
    for (const char* name : {"TcpExtListenOverflows", "TcpExtListenDrops", "TcpExtTCPBacklogDrop"})
        EXPECT_EQ(after[name], kernel[name]) << name;
}
