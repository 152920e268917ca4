// The kernel's link and qdisc tables over rtnetlink, one dump each.
#include "stats/netlink_reader.h"

#include <cerrno>
#include <ctime>
#include <libmnl/libmnl.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include "stats/netlink_parse.h"

namespace {

// Large enough for the kernel to fill each read with many messages: it sizes its dump batches
// by the reader's buffer, up to 32 KiB.
constexpr size_t kReceiveBuffer = 32 * 1024;

// A dump that met a change of the table (the kernel marks it interrupted) is taken again, at
// most this many times; the last answer stands.
constexpr int kDumpAttempts = 3;

mnl_socket* open_route_socket() {
    return mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC);
}

mnl_socket* (*opener)() = open_route_socket;

struct Link {
    mnl_socket* socket = nullptr;
    unsigned port = 0;
    unsigned seq = 0;
};

Link& link() {
    static Link l;
    return l;
}

bool open_socket(Link& l) {
    if (l.socket != nullptr) return true;
    l.socket = opener();
    if (l.socket == nullptr) return false;
    if (mnl_socket_bind(l.socket, 0, MNL_SOCKET_AUTOPID) < 0) {
        const int err = errno;
        mnl_socket_close(l.socket);
        l.socket = nullptr;
        errno = err;
        return false;
    }
    // The kernel answers at once; the bound only guards against a reader never woken.
    timeval wait{2, 0};
    setsockopt(mnl_socket_get_fd(l.socket), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    l.port = mnl_socket_get_portid(l.socket);
    l.seq = static_cast<unsigned>(time(nullptr));
    return true;
}

template <typename Record> struct DumpTarget {
    std::vector<Record>* out;
    bool (*parse)(const nlmsghdr*, Record&);
    bool interrupted = false;
};

template <typename Record> int take_message(const nlmsghdr* message, void* data) {
    auto* target = static_cast<DumpTarget<Record>*>(data);
    if (message->nlmsg_flags & NLM_F_DUMP_INTR) target->interrupted = true;
    Record record;
    if (target->parse(message, record)) target->out->push_back(record);
    return MNL_CB_OK;
}

// Sends one dump request of `type` with a family header of `header_size` zero bytes, and
// collects the answer. 1: whole, 0: interrupted by a change, -1: failed.
template <typename Record>
int dump_once(Link& l, uint16_t type, size_t header_size, DumpTarget<Record>& target) {
    alignas(nlmsghdr) static char buf[kReceiveBuffer];
    nlmsghdr* request = mnl_nlmsg_put_header(buf);
    request->nlmsg_type = type;
    request->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request->nlmsg_seq = ++l.seq;
    mnl_nlmsg_put_extra_header(request, header_size);
    if (mnl_socket_sendto(l.socket, request, request->nlmsg_len) < 0) return -1;
    const unsigned seq = request->nlmsg_seq;
    for (;;) {
        const ssize_t got = mnl_socket_recvfrom(l.socket, buf, sizeof buf);
        if (got <= 0) return -1;
        const int result =
            mnl_cb_run(buf, static_cast<size_t>(got), seq, l.port, take_message<Record>, &target);
        if (result == MNL_CB_STOP) return target.interrupted ? 0 : 1;
        if (result == MNL_CB_ERROR) return -1;
    }
}

template <typename Record>
int dump(uint16_t type, size_t header_size, bool (*parse)(const nlmsghdr*, Record&),
         std::vector<Record>& out) {
    Link& l = link();
    for (int attempt = 0; attempt < kDumpAttempts; ++attempt) {
        out.clear();
        if (!open_socket(l)) return -1;
        DumpTarget<Record> target{&out, parse};
        const int result = dump_once(l, type, header_size, target);
        if (result < 0) {
            // What is left of a broken answer must not be read as the next one's.
            const int err = errno;
            close_netlink();
            out.clear();
            errno = err;
            return -1;
        }
        if (result == 1) return 0;
    }
    return 0;
}

} // namespace

int dump_links(std::vector<InterfaceStats>& out) {
    return dump(RTM_GETLINK, sizeof(ifinfomsg), parse_link_message, out);
}

int dump_qdiscs(std::vector<QdiscRecord>& out) {
    return dump(RTM_GETQDISC, sizeof(tcmsg), parse_qdisc_message, out);
}

void close_netlink() {
    Link& l = link();
    if (l.socket != nullptr) mnl_socket_close(l.socket);
    l.socket = nullptr;
}

void set_netlink_opener(mnl_socket* (*open)()) {
    close_netlink();
    opener = open ? open : open_route_socket;
}
