// Per-qdisc figures and the rules that turn two readings of them into each device's backlog,
// drop count and drop increase.
#include "stats/qdisc_figures.h"

#include <algorithm>
#include <cstring>
#include <linux/pkt_sched.h>
#include <string_view>
#include <tuple>

namespace {

bool is_multiqueue_root(const QdiscRecord& q) {
    return q.parent == TC_H_ROOT &&
           (std::strcmp(q.kind, "mq") == 0 || std::strcmp(q.kind, "mqprio") == 0);
}

auto key_of(const QdiscRecord& q) {
    return std::make_tuple(q.ifindex, q.handle, q.parent,
                           std::string_view(q.kind, strnlen(q.kind, sizeof q.kind)));
}

bool key_less(const QdiscRecord* a, const QdiscRecord* b) {
    return key_of(*a) < key_of(*b);
}

// Pointers to the counted qdiscs of `all`, sorted by key.
std::vector<const QdiscRecord*> counted_sorted(const std::vector<QdiscRecord>& all) {
    // The multi-queue roots, by device, so that each queue finds its root without a search.
    std::vector<std::pair<int32_t, uint32_t>> roots;
    for (const QdiscRecord& q : all)
        if (is_multiqueue_root(q)) roots.emplace_back(q.ifindex, TC_H_MAJ(q.handle));
    std::sort(roots.begin(), roots.end());
    std::vector<const QdiscRecord*> out;
    out.reserve(all.size());
    for (const QdiscRecord& q : all) {
        bool counted = false;
        if (q.parent == TC_H_ROOT)
            counted = !is_multiqueue_root(q);
        else if (q.parent == TC_H_INGRESS)
            counted = true;
        else
            counted = std::binary_search(roots.begin(), roots.end(),
                                         std::make_pair(q.ifindex, TC_H_MAJ(q.parent)));
        if (counted) out.push_back(&q);
    }
    std::sort(out.begin(), out.end(), key_less);
    return out;
}

} // namespace

bool counted_qdisc(const QdiscRecord& q, const std::vector<QdiscRecord>& all) {
    if (q.parent == TC_H_ROOT) return !is_multiqueue_root(q);
    if (q.parent == TC_H_INGRESS) return true;
    return std::any_of(all.begin(), all.end(), [&q](const QdiscRecord& root) {
        return root.ifindex == q.ifindex && is_multiqueue_root(root) &&
               TC_H_MAJ(root.handle) == TC_H_MAJ(q.parent);
    });
}

std::vector<DeviceQdiscs> device_qdiscs(const std::vector<QdiscRecord>& previous,
                                        const std::vector<QdiscRecord>& fresh) {
    const std::vector<const QdiscRecord*> before = counted_sorted(previous);
    const std::vector<const QdiscRecord*> now = counted_sorted(fresh);
    std::vector<DeviceQdiscs> out;
    auto b = before.begin();
    for (const QdiscRecord* q : now) {
        if (out.empty() || out.back().ifindex != q->ifindex) out.push_back({q->ifindex, 0, 0, 0});
        DeviceQdiscs& dev = out.back();
        dev.backlog += q->backlog;
        dev.drops += q->drops;
        // Both lists are in key order: the match, if any, is at or after the last one.
        b = std::lower_bound(b, before.end(), q, key_less);
        if (b != before.end() && key_of(**b) == key_of(*q) && q->drops >= (*b)->drops)
            dev.drop_increase += q->drops - (*b)->drops;
    }
    return out;
}
