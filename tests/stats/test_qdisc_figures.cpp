// Tests of the per-qdisc rules: which qdiscs make a device's figures, and what two readings add.
#include <gtest/gtest.h>

#include <cstdio>
#include <linux/pkt_sched.h>
#include <string>
#include <vector>

#include "stats/qdisc_figures.h"

namespace {

// These two are values of a qdisc's parent field and mark where it is attached to the device; they
// are not handles of other qdiscs.
constexpr uint32_t kRoot = TC_H_ROOT;
constexpr uint32_t kIngress = TC_H_INGRESS;

// Packs a handle or class id with the major number in the upper 16 bits: h(1, 10) is 0x1000a. A
// qdisc's own handle has minor 0, while a parent such as h(1, 2) names class 2 of the qdisc h(1,
// 0).
uint32_t h(uint32_t major, uint32_t minor) {
    return TC_H_MAKE(major << 16, minor);
}

QdiscRecord q(int32_t ifindex, uint32_t handle, uint32_t parent, const char* kind, uint64_t drops,
              uint64_t backlog = 0) {
    QdiscRecord r;
    r.ifindex = ifindex;
    r.handle = handle;
    r.parent = parent;
    std::snprintf(r.kind, sizeof r.kind, "%s", kind);
    r.drops = drops;
    r.backlog = backlog;
    return r;
}

// Writes one line per device in the order received, so a single string comparison checks the
// order, the totals and that no device is missing or extra.
std::string show(const std::vector<DeviceQdiscs>& devices) {
    std::string s;
    for (const DeviceQdiscs& d : devices)
        s += std::to_string(d.ifindex) + ": backlog " + std::to_string(d.backlog) + " drops " +
             std::to_string(d.drops) + " +" + std::to_string(d.drop_increase) + "\n";
    return s;
}

// Totals and backlog come from the later reading; the increase is worked out qdisc by qdisc and
// then added up. In the replaced root case the tbf falls from 900 to 4 and adds 0, the ingress
// goes from 1000 to 3000 and adds 2000. Subtracting device sums instead, 3004 - 1900, would give
// 1104 and lose real drops.
TEST(QdiscFigures, IncreaseRulesPerQdisc) {
    // An mq root with two queues, the kernel's sum of them as its own figures.
    const std::vector<QdiscRecord> mq_before = {q(3, h(1, 0), kRoot, "mq", 300, 30),
                                                q(3, 0, h(1, 1), "pfifo_fast", 100, 10),
                                                q(3, 0, h(1, 2), "pfifo_fast", 200, 20)};
    struct Case {
        const char* what;
        // Two readings in time order. A device found only in the earlier one gets no line, and a
        // qdisc found only in the later one counts in the total but not in the increase, as there
        // is nothing to subtract from.
        std::vector<QdiscRecord> before, after;
        // Drops are followed by the increase after the plus sign. An empty string means no devices
        // at all.
        std::string want;
    } const cases[] = {
        {"a root and its child: only the root, which holds the child's figures",
         {q(2, h(1, 0), kRoot, "htb", 10, 5), q(2, h(10, 0), h(1, 10), "pfifo", 10, 5)},
         {q(2, h(1, 0), kRoot, "htb", 17, 7), q(2, h(10, 0), h(1, 10), "pfifo", 17, 7)},
         "2: backlog 7 drops 17 +7\n"},
        {"root and ingress each count",
         {q(2, h(1, 0), kRoot, "tbf", 10), q(2, h(0xffff, 0), kIngress, "ingress", 1000)},
         {q(2, h(1, 0), kRoot, "tbf", 15), q(2, h(0xffff, 0), kIngress, "ingress", 3000)},
         "2: backlog 0 drops 3015 +2005\n"},
        {"a replaced root loses its own drops only, not the ingress's",
         {q(2, h(1, 0), kRoot, "tbf", 900), q(2, h(0xffff, 0), kIngress, "ingress", 1000)},
         {q(2, h(1, 0), kRoot, "tbf", 4), q(2, h(0xffff, 0), kIngress, "ingress", 3000)},
         "2: backlog 0 drops 3004 +2000\n"},
        {"a root of another kind under the same handle is a new qdisc",
         {q(2, h(1, 0), kRoot, "htb", 5)},
         {q(2, h(1, 0), kRoot, "tbf", 50)},
         "2: backlog 0 drops 50 +0\n"},
        {"a new ingress adds nothing yet; the root goes on",
         {q(2, h(1, 0), kRoot, "tbf", 5)},
         {q(2, h(1, 0), kRoot, "tbf", 8), q(2, h(0xffff, 0), kIngress, "clsact", 70)},
         "2: backlog 0 drops 78 +3\n"},
        {"an mq root is its queues, not counted beside them",
         mq_before,
         {q(3, h(1, 0), kRoot, "mq", 360, 30), q(3, 0, h(1, 1), "pfifo_fast", 130, 10),
          q(3, 0, h(1, 2), "pfifo_fast", 230, 20)},
         "3: backlog 30 drops 360 +60\n"},
        {"a replaced mq queue loses only its own drops",
         mq_before,
         {q(3, h(1, 0), kRoot, "mq", 230, 20), q(3, h(5, 0), h(1, 1), "pfifo", 0, 0),
          q(3, 0, h(1, 2), "pfifo_fast", 230, 20)},
         "3: backlog 20 drops 230 +30\n"},
        {"a default mq (handle 0) and its queues",
         {q(4, 0, kRoot, "mq", 9), q(4, 0, h(0, 1), "pfifo_fast", 4),
          q(4, 0, h(0, 2), "pfifo_fast", 5)},
         {q(4, 0, kRoot, "mq", 12), q(4, 0, h(0, 1), "pfifo_fast", 6),
          q(4, 0, h(0, 2), "pfifo_fast", 6)},
         "4: backlog 0 drops 12 +3\n"},
        {"mqprio is a multi-queue root too; a qdisc under a queue is in the queue's figures",
         {q(5, h(8, 0), kRoot, "mqprio", 40), q(5, h(20, 0), h(8, 1), "htb", 40),
          q(5, h(21, 0), h(20, 1), "pfifo", 40)},
         {q(5, h(8, 0), kRoot, "mqprio", 50), q(5, h(20, 0), h(8, 1), "htb", 50),
          q(5, h(21, 0), h(20, 1), "pfifo", 50)},
         "5: backlog 0 drops 50 +10\n"},
        {"devices apart, in index order; a counter going down adds nothing",
         {q(9, 0, kRoot, "pfifo_fast", 50), q(1, 0, kRoot, "noqueue", 0)},
         {q(9, 0, kRoot, "pfifo_fast", 20), q(1, 0, kRoot, "noqueue", 0)},
         "1: backlog 0 drops 0 +0\n9: backlog 0 drops 20 +0\n"},
        {"the same qdisc on another device is another qdisc",
         {q(1, h(1, 0), kRoot, "tbf", 5)},
         {q(2, h(1, 0), kRoot, "tbf", 9)},
         "2: backlog 0 drops 9 +0\n"},
        {"drops summed past 32 bits",
         {},
         {q(1, 0, kRoot, "pfifo", 4000000000u),
          q(1, h(0xffff, 0), kIngress, "ingress", 4000000000u)},
         "1: backlog 0 drops 8000000000 +0\n"},
        {"nothing at all", {}, {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(device_qdiscs(c.before, c.after)), c.want) << c.what;
}

// Checks the choice of qdiscs apart from the arithmetic. On device 1 the mq root gives way to its
// queue under 1:3, and the pfifo under 7:1 is left out because its parent isn't a class of that
// root. On device 2 the htb root and the ingress count, the child doesn't. Device 3 has a record
// under 1:3 but no multi-queue root of its own, and the mq of device 1 must not be taken for it.
TEST(QdiscFigures, CountedQdiscs) {
    const std::vector<QdiscRecord> all = {
        q(1, h(1, 0), kRoot, "mq", 0),        q(1, 0, h(1, 3), "pfifo_fast", 0),
        q(1, h(7, 0), h(7, 1), "pfifo", 0),   q(2, h(1, 0), kRoot, "htb", 0),
        q(2, h(10, 0), h(1, 10), "pfifo", 0), q(2, h(0xffff, 0), kIngress, "ingress", 0),
        q(3, 0, h(1, 3), "pfifo_fast", 0)};
    // One answer per record above, in the same order; a record added there needs its answer here.
    const bool want[] = {false, true, false, true, false, true, false};
    // The whole list is passed along with each record because the answer depends on the root of
    // the same device, not on the record alone.
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(counted_qdisc(all[i], all), want[i]) << i << " " << all[i].kind;
}

} // namespace
