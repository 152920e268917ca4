// Two network namespaces joined by a veth pair, for tests that read real kernel counters.
#include "tests/stats/netns_pair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <unistd.h>

namespace testsupport {

namespace {

std::atomic<int> next_pair{0};

bool ip(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"ip"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult r = run(argv);
    if (r.status != 0) {
        ADD_FAILURE() << "ip command failed:" << [&] {
            std::string s;
            for (const auto& a : args)
                s += " " + a;
            return s;
        }() << "\n" << r.err;
    }
    return r.status == 0;
}

} // namespace

NetnsPair::NetnsPair() {
    const std::string base = "smb1-" + std::to_string(getpid()) + "-" + std::to_string(next_pair++);
    a_ = base + "-a";
    b_ = base + "-b";
    if (!ip({"netns", "add", a_})) return;
    if (!ip({"netns", "add", b_})) return;
    // No IPv6 on the new devices: its neighbour and multicast chatter after link-up would add
    // stray frames to the queues the tests measure.
    for (const std::string& ns : {a_, b_}) {
        if (!ip({"netns", "exec", ns, "sh", "-c",
                 "echo 1 > /proc/sys/net/ipv6/conf/default/disable_ipv6 && "
                 "echo 1 > /proc/sys/net/ipv6/conf/all/disable_ipv6"}))
            return;
    }
    ok_ = ip({"link", "add", "vA", "netns", a_, "address", "02:00:00:77:00:01", "type", "veth",
              "peer", "name", "vB", "netns", b_, "address", "02:00:00:77:00:02"}) &&
          ip({"-n", a_, "addr", "add", "10.77.0.1/24", "dev", "vA"}) &&
          ip({"-n", b_, "addr", "add", "10.77.0.2/24", "dev", "vB"}) &&
          ip({"-n", a_, "link", "set", "vA", "up"}) && ip({"-n", b_, "link", "set", "vB", "up"}) &&
          ip({"-n", a_, "neigh", "replace", "10.77.0.2", "lladdr", "02:00:00:77:00:02", "dev", "vA",
              "nud", "permanent"}) &&
          ip({"-n", b_, "neigh", "replace", "10.77.0.1", "lladdr", "02:00:00:77:00:01", "dev", "vB",
              "nud", "permanent"});
}

NetnsPair::~NetnsPair() {
    // Deleting a namespace destroys the veth end in it, and with it the pair.
    run({"ip", "netns", "del", a_});
    run({"ip", "netns", "del", b_});
}

ProcessResult NetnsPair::exec(const std::string& ns, const std::vector<std::string>& argv) const {
    std::vector<std::string> full{"ip", "netns", "exec", ns};
    full.insert(full.end(), argv.begin(), argv.end());
    ProcessResult r = run(full);
    EXPECT_EQ(r.status, 0) << argv[0] << " in " << ns << ": " << r.err;
    return r;
}

std::map<std::string, NetnsRecord> NetnsPair::read_stats(const std::string& ns) const {
    ProcessResult r = exec(ns, {NETNS_TOOL, "read"});
    std::map<std::string, NetnsRecord> out;
    std::istringstream in(r.out);
    std::string word;
    int n = -1;
    in >> word >> n;
    EXPECT_EQ(word, "n");
    for (int i = 0; i < n; ++i) {
        NetnsRecord rec;
        in >> word >> rec.tx_queue_len >> rec.rx_dropped >> rec.tx_dropped >>
            rec.rx_missed_errors >> rec.fifo_errors >> rec.qdisc_backlog >> rec.qdisc_drops;
        out[word] = rec;
    }
    return out;
}

void NetnsPair::send_from_a(int count, int size) const {
    ProcessResult r = exec(
        a_, {NETNS_TOOL, "send", "10.77.0.2", "9", std::to_string(count), std::to_string(size)});
    EXPECT_EQ(r.out, "sent " + std::to_string(count) + "\n");
}

} // namespace testsupport
