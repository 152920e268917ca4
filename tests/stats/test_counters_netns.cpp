// Tests of read_interface_stats against the real kernel and the real tc, inside network
// namespaces joined by a veth pair. Traffic is a bounded burst that stays in the namespaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/stats/netns_pair.h"

namespace {

using testsupport::NetnsPair;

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
    // tc rounds to whole KiB only within 16 bytes of one; the root alone, not root + child.
    long long diff =
        static_cast<long long>(stats["vA"].qdisc_backlog) - static_cast<long long>(root.backlog);
    EXPECT_LT(diff < 0 ? -diff : diff, 16) << text;
}

} // namespace
