// Parsers of the rtnetlink messages a link dump and a qdisc dump answer with.
#include "stats/netlink_parse.h"

#include <cstdio>
#include <cstring>
#include <libmnl/libmnl.h>
#include <linux/gen_stats.h>
#include <linux/if_link.h>
#include <linux/pkt_sched.h>
#include <linux/rtnetlink.h>

namespace {

// Copies an attribute's payload into `out`, zero-filled past what the kernel sent: older
// kernels send shorter statistics structures, whose missing fields then read 0.
template <typename T> void copy_payload(const nlattr* attr, T& out) {
    // Must come before the copy, which may fill only the front: 8 bytes sent for a 12-byte
    // structure leave the last 4 zero. A longer payload is cut at the structure's size.
    out = T{};
    const size_t len = mnl_attr_get_payload_len(attr);
    std::memcpy(&out, mnl_attr_get_payload(attr), len < sizeof out ? len : sizeof out);
}

// The attributes of one message by type, later ones of a type replacing earlier ones.
template <int N> struct Attributes {
    // Pointers into the message itself, null for a type not sent, so they are valid only as long
    // as the message buffer.
    const nlattr* by_type[N] = {};
};

template <int N> int keep_attribute(const nlattr* attr, void* data) {
    auto* attrs = static_cast<Attributes<N>*>(data);
    const int type = mnl_attr_get_type(attr);
    // N is the highest known type plus one. A newer kernel may send types beyond it, which are
    // passed over without ending the parse.
    if (type >= 0 && type < N) attrs->by_type[type] = attr;
    return MNL_CB_OK;
}

// A NUL-terminated string attribute copied into `out`, cut to fit.
bool copy_string(const nlattr* attr, char* out, size_t size) {
    if (attr == nullptr) return false;
    const char* text = static_cast<const char*>(mnl_attr_get_payload(attr));
    // Bounded by the payload length, because the text may come without its NUL.
    const size_t len = strnlen(text, mnl_attr_get_payload_len(attr));
    std::snprintf(out, size, "%.*s", static_cast<int>(len), text);
    // Judges the source text, so an empty string counts as missing while one cut to fit still
    // succeeds.
    return len != 0;
}

} // namespace

bool parse_link_message(const nlmsghdr* message, InterfaceStats& out) {
    // The length is checked before the payload is read as an ifinfomsg. A message refused here
    // leaves the caller's record as it was, while one refused further down has already reset it.
    if (message->nlmsg_type != RTM_NEWLINK ||
        message->nlmsg_len < mnl_nlmsg_size(sizeof(ifinfomsg)))
        return false;
    out = InterfaceStats{};
    const auto* info = static_cast<const ifinfomsg*>(mnl_nlmsg_get_payload(message));
    Attributes<IFLA_MAX + 1> attrs;
    if (mnl_attr_parse(message, sizeof(ifinfomsg), keep_attribute<IFLA_MAX + 1>, &attrs) < 0)
        return false;
    if (!copy_string(attrs.by_type[IFLA_IFNAME], out.name, sizeof out.name)) return false;
    out.ifindex = info->ifi_index;
    // mnl_attr_get_u32 reads four bytes whatever the length, hence the check; otherwise the field
    // keeps its reset value.
    if (const nlattr* q = attrs.by_type[IFLA_TXQLEN]; q && mnl_attr_get_payload_len(q) >= 4)
        out.tx_queue_len = mnl_attr_get_u32(q);
    // Copied to a local structure rather than read in place, since netlink aligns attributes to 4
    // bytes only and these fields are 64 bits wide.
    if (const nlattr* s = attrs.by_type[IFLA_STATS64]) {
        rtnl_link_stats64 st;
        copy_payload(s, st);
        out.rx_dropped = st.rx_dropped;
        out.tx_dropped = st.tx_dropped;
        out.rx_missed_errors = st.rx_missed_errors;
        out.fifo_errors = st.rx_fifo_errors + st.tx_fifo_errors;
    } else if (const nlattr* s32 = attrs.by_type[IFLA_STATS]) {
        rtnl_link_stats st;
        copy_payload(s32, st);
        out.rx_dropped = st.rx_dropped;
        out.tx_dropped = st.tx_dropped;
        out.rx_missed_errors = st.rx_missed_errors;
        // Widened before adding, or the 32-bit sum could wrap: 4294967295 + 1 gives 4294967296
        // here, not 0.
        out.fifo_errors = uint64_t{st.rx_fifo_errors} + st.tx_fifo_errors;
    }
    return true;
}

bool parse_qdisc_message(const nlmsghdr* message, QdiscRecord& out) {
    if (message->nlmsg_type != RTM_NEWQDISC || message->nlmsg_len < mnl_nlmsg_size(sizeof(tcmsg)))
        return false;
    out = QdiscRecord{};
    const auto* tc = static_cast<const tcmsg*>(mnl_nlmsg_get_payload(message));
    Attributes<TCA_MAX + 1> attrs;
    if (mnl_attr_parse(message, sizeof(tcmsg), keep_attribute<TCA_MAX + 1>, &attrs) < 0)
        return false;
    if (!copy_string(attrs.by_type[TCA_KIND], out.kind, sizeof out.kind)) return false;
    out.ifindex = tc->tcm_ifindex;
    out.handle = tc->tcm_handle;
    out.parent = tc->tcm_parent;
    Attributes<TCA_STATS_MAX + 1> stats;
    // All three conditions must hold: nested statistics that are absent, do not parse or lack a
    // queue entry lead to the older structure. With neither, backlog and drops keep their reset
    // values and the record still counts.
    if (const nlattr* s2 = attrs.by_type[TCA_STATS2];
        s2 && mnl_attr_parse_nested(s2, keep_attribute<TCA_STATS_MAX + 1>, &stats) >= 0 &&
        stats.by_type[TCA_STATS_QUEUE]) {
        gnet_stats_queue queue;
        copy_payload(stats.by_type[TCA_STATS_QUEUE], queue);
        out.backlog = queue.backlog;
        out.drops = queue.drops;
    } else if (const nlattr* s = attrs.by_type[TCA_STATS]) {
        tc_stats old;
        copy_payload(s, old);
        out.backlog = old.backlog;
        out.drops = old.drops;
    }
    return true;
}
