// Per-qdisc figures and the rules that turn two readings of them into each device's backlog,
// drop count and drop increase.
#pragma once

#include <cstdint>
#include <vector>

// One queueing discipline as the kernel reports it: where it hangs and its queue statistics.
struct QdiscRecord {
    int32_t ifindex = 0;
    uint32_t handle = 0;  // major:minor as one number, as the kernel keeps it
    uint32_t parent = 0;  // TC_H_ROOT for a root qdisc, TC_H_INGRESS for ingress and clsact
    char kind[16] = "";   // "htb", "mq", "pfifo_fast", ...
    uint64_t backlog = 0; // bytes queued now
    uint64_t drops = 0;   // packets dropped since the qdisc was made
};

// One device's qdisc figures in one reading.
struct DeviceQdiscs {
    int32_t ifindex = 0;
    uint64_t backlog = 0;       // summed over the counted qdiscs
    uint64_t drops = 0;         // summed over the counted qdiscs
    uint64_t drop_increase = 0; // summed over the counted qdiscs also in the previous reading
};

// Whether `q` is one of the qdiscs whose figures make its device's: a root qdisc, unless it is
// an mq or mqprio (whose figures are the sum of its queues'); a qdisc on the ingress hook; a
// queue of an mq or mqprio root. Any other qdisc is inside one of those, whose figures already
// hold its own. `all` is the whole reading `q` belongs to.
bool counted_qdisc(const QdiscRecord& q, const std::vector<QdiscRecord>& all);

// Each device's figures from a fresh reading, in ascending ifindex order, with the drop
// increase since `previous`: per counted qdisc, matched by ifindex, handle, parent and kind,
// the increase of its drop count, 0 when it went down (a qdisc replaced under the same name);
// a qdisc not in `previous` (new since then) adds nothing. So replacing one qdisc loses only
// that qdisc's drops since the previous reading.
std::vector<DeviceQdiscs> device_qdiscs(const std::vector<QdiscRecord>& previous,
                                        const std::vector<QdiscRecord>& fresh);
