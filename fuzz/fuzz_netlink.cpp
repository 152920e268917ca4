// libFuzzer target: arbitrary bytes as a batch of rtnetlink answers, through the link and qdisc
// parsers and the per-qdisc rules (the first half of the qdiscs as the previous reading).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <libmnl/libmnl.h>
#include <vector>

#include "stats/netlink_parse.h"
#include "stats/qdisc_figures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An aligned copy, as a receive buffer is.
    std::vector<uint64_t> buf((size + 7) / 8 + 1);
    std::memcpy(buf.data(), data, size);
    std::vector<QdiscRecord> qdiscs;
    // Messages as the kernel frames them, each within what is left (mnl_nlmsg_ok takes a length
    // above 2^31 for a negative one, so the bound is checked here without it).
    const char* at = reinterpret_cast<const char*>(buf.data());
    for (size_t left = size; left >= sizeof(nlmsghdr);) {
        const auto* h = reinterpret_cast<const nlmsghdr*>(at);
        if (h->nlmsg_len < sizeof(nlmsghdr) || h->nlmsg_len > left) break;
        InterfaceStats link{};
        parse_link_message(h, link);
        QdiscRecord q;
        if (parse_qdisc_message(h, q)) qdiscs.push_back(q);
        const size_t step = MNL_ALIGN(h->nlmsg_len);
        if (step >= left) break;
        at += step;
        left -= step;
    }
    const std::vector<QdiscRecord> before(qdiscs.begin(), qdiscs.begin() + qdiscs.size() / 2);
    const std::vector<DeviceQdiscs> devices = device_qdiscs(before, qdiscs);
    uint64_t sum = 0;
    for (const DeviceQdiscs& d : devices)
        sum += d.drop_increase;
    return sum == 1 ? 0 : 0;
}
