// Tests of the rtnetlink message parsers on messages made here the way the kernel makes them.
#include <gtest/gtest.h>

#include <cstring>
#include <libmnl/libmnl.h>
#include <linux/gen_stats.h>
#include <linux/if_link.h>
#include <linux/pkt_sched.h>
#include <linux/rtnetlink.h>
#include <vector>

#include "stats/netlink_parse.h"

namespace {

// A netlink message under construction. buf is declared before header because members are
// initialised in that order: mnl_nlmsg_put_header must find the buffer zeroed already. The
// alignment lets the start of buf be used as an nlmsghdr. At this point the message length covers
// the netlink header alone; each later put call extends it.
struct Message {
    alignas(nlmsghdr) char buf[4096] = {};
    nlmsghdr* header;
    explicit Message(uint16_t type) : header(mnl_nlmsg_put_header(buf)) {
        header->nlmsg_type = type;
    }
};

// Builds a link message in which any part can be left out: a null name, stats64 or stats32 means
// that its attribute is not written. The 32-bit figures go in ahead of the 64-bit ones, so a
// parser can't pass by simply keeping the first statistics it meets. A stats64_len below the full
// size writes just the leading bytes of the structure. MTU and queue length are written every
// time, around the name.
Message link_message(const char* name, int index, const rtnl_link_stats64* stats64,
                     const rtnl_link_stats* stats32,
                     size_t stats64_len = sizeof(rtnl_link_stats64)) {
    Message m(RTM_NEWLINK);
    auto* info = static_cast<ifinfomsg*>(mnl_nlmsg_put_extra_header(m.header, sizeof(ifinfomsg)));
    info->ifi_index = index;
    mnl_attr_put_u32(m.header, IFLA_MTU, 1500);
    if (name) mnl_attr_put_strz(m.header, IFLA_IFNAME, name);
    mnl_attr_put_u32(m.header, IFLA_TXQLEN, 1000);
    if (stats32) mnl_attr_put(m.header, IFLA_STATS, sizeof *stats32, stats32);
    if (stats64) mnl_attr_put(m.header, IFLA_STATS64, stats64_len, stats64);
    return m;
}

TEST(NetlinkParse, LinkMessages) {
    // Each counter has a value of its own, so a figure read from the wrong field or the wrong
    // structure shows up. 5000000000 doesn't fit in 32 bits and would come out changed if it
    // passed through a 32-bit variable.
    rtnl_link_stats64 s64{};
    s64.rx_dropped = 5000000000ull;
    s64.tx_dropped = 2;
    s64.rx_missed_errors = 3;
    s64.rx_fifo_errors = 4;
    s64.tx_fifo_errors = 5;
    rtnl_link_stats s32{};
    s32.rx_dropped = 7;
    s32.tx_dropped = 8;
    s32.rx_missed_errors = 9;
    s32.rx_fifo_errors = 0xffffffffu;
    s32.tx_fifo_errors = 1;
    // One record serves all the parses below. Values left by an earlier message would therefore
    // show in a later check that expects zero.
    InterfaceStats rec{};

    Message both = link_message("veth7", 42, &s64, &s32);
    ASSERT_TRUE(parse_link_message(both.header, rec));
    EXPECT_STREQ(rec.name, "veth7");
    EXPECT_EQ(rec.ifindex, 42);
    EXPECT_EQ(rec.tx_queue_len, 1000u);
    EXPECT_EQ(rec.rx_dropped, 5000000000ull); // the 64-bit figures win
    EXPECT_EQ(rec.tx_dropped, 2u);
    EXPECT_EQ(rec.rx_missed_errors, 3u);
    // Both directions are added into one figure, here 4 received and 5 sent from the 64-bit
    // structure.
    EXPECT_EQ(rec.fifo_errors, 9u);
    EXPECT_EQ(rec.qdisc_drops + rec.qdisc_backlog, 0u);

    Message old = link_message("eth0", 2, nullptr, &s32);
    ASSERT_TRUE(parse_link_message(old.header, rec));
    EXPECT_EQ(rec.rx_dropped, 7u);
    // 0xffffffff plus 1 must be added in 64 bits; a 32-bit sum would come to 0.
    EXPECT_EQ(rec.fifo_errors, 0x100000000ull); // summed without wrapping

    // An older kernel's shorter structure: the fields it has are read, no more.
    Message shorter =
        link_message("eth1", 3, &s64, nullptr, offsetof(rtnl_link_stats64, rx_missed_errors));
    // The attribute ends just where rx_missed_errors would begin, so rx_fifo_errors is the last
    // field present. The missing fields count as zero, which makes the FIFO figure 4 + 0 and not
    // 9.
    ASSERT_TRUE(parse_link_message(shorter.header, rec));
    EXPECT_EQ(rec.rx_dropped, 5000000000ull);
    EXPECT_EQ(rec.rx_missed_errors, 0u);
    EXPECT_EQ(rec.fifo_errors, 4u); // rx_fifo_errors comes before the cut, tx_fifo_errors after

    // Statistics are optional: the message is still accepted, and its counters must be zero
    // although the record held 5000000000 drops from the message before.
    Message none = link_message("eth2", 4, nullptr, nullptr);
    ASSERT_TRUE(parse_link_message(none.header, rec));
    EXPECT_EQ(rec.rx_dropped + rec.tx_dropped + rec.fifo_errors, 0u);

    // A name is required, even when index and statistics are there.
    Message nameless = link_message(nullptr, 5, &s64, nullptr);
    EXPECT_FALSE(parse_link_message(nameless.header, rec));
    // The body has the right size for a link message, so the message type alone must cause the
    // refusal.
    Message other(RTM_NEWADDR);
    mnl_nlmsg_put_extra_header(other.header, sizeof(ifinfomsg));
    EXPECT_FALSE(parse_link_message(other.header, rec));
    Message stub(RTM_NEWLINK); // no room for the family header
    EXPECT_FALSE(parse_link_message(stub.header, rec));
}

// Builds a qdisc message with either form of statistics, both or none; a null kind leaves that
// attribute out too. The old tc_stats precede the nested TCA_STATS2, so the order of arrival can't
// be what makes the newer figures win. Inside the nest the basic counters come first, and the
// parser has to go past them to reach the queue figures. mnl_attr_nest_end must follow the inner
// attributes, as it sets the length of the nest from where the message ends by then.
Message qdisc_message(const char* kind, int ifindex, uint32_t handle, uint32_t parent,
                      const gnet_stats_queue* queue, const tc_stats* old) {
    Message m(RTM_NEWQDISC);
    auto* tc = static_cast<tcmsg*>(mnl_nlmsg_put_extra_header(m.header, sizeof(tcmsg)));
    tc->tcm_ifindex = ifindex;
    tc->tcm_handle = handle;
    tc->tcm_parent = parent;
    if (kind) mnl_attr_put_strz(m.header, TCA_KIND, kind);
    if (old) mnl_attr_put(m.header, TCA_STATS, sizeof *old, old);
    if (queue) {
        nlattr* nest = mnl_attr_nest_start(m.header, TCA_STATS2);
        gnet_stats_basic basic{1234, 5};
        mnl_attr_put(m.header, TCA_STATS_BASIC, sizeof basic, &basic);
        mnl_attr_put(m.header, TCA_STATS_QUEUE, sizeof *queue, queue);
        mnl_attr_nest_end(m.header, nest);
    }
    return m;
}

TEST(NetlinkParse, QdiscMessages) {
    gnet_stats_queue queue{};
    queue.backlog = 20971292; // exact, where tc prints "20Mb"
    // The largest 32-bit value: taken as signed on its way to the wider field, it would not come
    // out as the same number.
    queue.drops = 4294967295u;
    tc_stats old{};
    old.backlog = 11;
    old.drops = 12;
    QdiscRecord rec;

    Message both = qdisc_message("htb", 7, 0x10000, TC_H_ROOT, &queue, &old);
    ASSERT_TRUE(parse_qdisc_message(both.header, rec));
    EXPECT_STREQ(rec.kind, "htb");
    EXPECT_EQ(rec.ifindex, 7);
    EXPECT_EQ(rec.handle, 0x10000u);
    EXPECT_EQ(rec.parent, TC_H_ROOT);
    EXPECT_EQ(rec.backlog, 20971292u);
    EXPECT_EQ(rec.drops, 4294967295u);

    // With no TCA_STATS2 the figures come from the old structure. Handle and parent hold the major
    // number in the upper 16 bits, so 0x1000a is major 1, minor 10.
    Message old_only = qdisc_message("pfifo", 7, 0x100000, 0x1000a, nullptr, &old);
    ASSERT_TRUE(parse_qdisc_message(old_only.header, rec));
    EXPECT_EQ(rec.backlog, 11u);
    EXPECT_EQ(rec.drops, 12u);

    // No statistics of either form is no error, but the 11 and 12 of the previous parse must not
    // remain.
    Message bare = qdisc_message("noqueue", 1, 0, TC_H_ROOT, nullptr, nullptr);
    ASSERT_TRUE(parse_qdisc_message(bare.header, rec));
    EXPECT_EQ(rec.backlog + rec.drops, 0u);

    Message long_kind =
        qdisc_message("a-kind-longer-than-sixteen", 1, 0, TC_H_ROOT, &queue, nullptr);
    ASSERT_TRUE(parse_qdisc_message(long_kind.header, rec));
    // Fifteen characters are kept and the terminator follows them; an overlong kind is cut, not
    // refused.
    EXPECT_STREQ(rec.kind, "a-kind-longer-t");

    Message kindless = qdisc_message(nullptr, 1, 0, TC_H_ROOT, &queue, nullptr);
    EXPECT_FALSE(parse_qdisc_message(kindless.header, rec));
    Message link = link_message("eth0", 2, nullptr, nullptr);
    EXPECT_FALSE(parse_qdisc_message(link.header, rec));
}

} // namespace
