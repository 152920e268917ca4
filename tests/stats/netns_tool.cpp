// Helper run inside a network namespace by the netns tests: sends a bounded UDP burst, prints
// what read_interfaces reads there, or answers commands for many readings in one process.
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <dirent.h>
#include <iostream>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <string>
#include <sys/resource.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <vector>

#include "stats/counters.h"
#include "stats/stages.h"
#include "stats/netlink_reader.h"

namespace {

// send ADDR PORT COUNT SIZE: COUNT non-blocking datagrams of SIZE bytes, at once.
int send_burst(const char* addr, int port, int count, int size) {
    if (count < 0 || count > 1000 || size < 0 || size > 9000) return 2;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return 1;
    int sndbuf = 8 * 1024 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &sndbuf, sizeof(sndbuf));
    fcntl(fd, F_SETFL, O_NONBLOCK);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, addr, &to.sin_addr) != 1) return 2;
    std::vector<char> payload(static_cast<size_t>(size), 'u');
    int sent = 0;
    for (int i = 0; i < count; ++i) {
        if (sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to),
                   sizeof(to)) == static_cast<ssize_t>(payload.size()))
            ++sent;
    }
    close(fd);
    std::printf("sent %d\n", sent);
    return 0;
}

// read: "n COUNT", then one line per record:
// name tx_queue_len rx_dropped tx_dropped rx_missed_errors fifo_errors qdisc_backlog qdisc_drops
// As the program reads (read_interfaces), or with `files` the files of /sys/class/net and tc,
// as where the kernel refuses its dumps.
int print_stats(bool files) {
    InterfaceReading reading;
    int n = 0;
    if (files) {
        n = read_interface_counters(reading.interfaces);
        if (n >= 0) read_qdisc_stats(reading.interfaces.data(), n);
    } else {
        n = read_interfaces(reading);
    }
    std::printf("n %d\n", n);
    for (const InterfaceStats& r : reading.interfaces) {
        std::printf("%s %llu %llu %llu %llu %llu %llu %llu\n", r.name,
                    static_cast<unsigned long long>(r.tx_queue_len),
                    static_cast<unsigned long long>(r.rx_dropped),
                    static_cast<unsigned long long>(r.tx_dropped),
                    static_cast<unsigned long long>(r.rx_missed_errors),
                    static_cast<unsigned long long>(r.fifo_errors),
                    static_cast<unsigned long long>(r.qdisc_backlog),
                    static_cast<unsigned long long>(r.qdisc_drops));
    }
    return n < 0 ? 1 : 0;
}

// Runs argv[0..] with every new netlink socket refused (EPERM), as a locked-down service
// manager or container runtime may: a seccomp filter on socket(AF_NETLINK, ...).
int deny_netlink(char** argv) {
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        std::perror("seccomp");
        return 1;
    }
    execvp(argv[0], argv);
    std::perror(argv[0]);
    return 127;
}

// COUNT frames of an unknown ethertype out of DEV; the peer counts each in its rx_dropped.
// Sends them through the packet socket `fd`.
int send_frames_on(int fd, const char* dev, int count) {
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_ifindex = static_cast<int>(if_nametoindex(dev));
    to.sll_halen = 6;
    unsigned char frame[60] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 2, 0, 0, 0, 0, 0x99, 0x88, 0xb6};
    int sent = 0;
    for (int i = 0; i < count; ++i)
        if (sendto(fd, frame, sizeof frame, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
            static_cast<ssize_t>(sizeof frame))
            ++sent;
    return sent;
}

int send_frames(const char* dev, int count) {
    int fd = socket(AF_PACKET, SOCK_RAW, 0);
    if (fd < 0) return -1;
    const int sent = send_frames_on(fd, dev, count);
    close(fd);
    return sent;
}

// udpflood COUNT SIZE [6]: a receiver on 127.0.0.1 (::1 with "6") with the smallest receive
// buffer that never reads, and COUNT datagrams of SIZE bytes to it; each that does not fit is a
// receive buffer error. Loopback delivers within sendto, so the counters are final when this
// returns.
int udp_flood(int count, int size, bool v6) {
    if (count < 0 || count > 100000 || size < 1 || size > 9000) return 2;
    const int family = v6 ? AF_INET6 : AF_INET;
    const int rx = socket(family, SOCK_DGRAM, 0);
    const int tx = socket(family, SOCK_DGRAM, 0);
    if (rx < 0 || tx < 0) return 1;
    int small = 4096;
    setsockopt(rx, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_storage at{};
    socklen_t len = v6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (v6) {
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&at);
        a6->sin6_family = AF_INET6;
        a6->sin6_addr = in6addr_loopback;
    } else {
        auto* a4 = reinterpret_cast<sockaddr_in*>(&at);
        a4->sin_family = AF_INET;
        a4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    if (bind(rx, reinterpret_cast<sockaddr*>(&at), len) != 0 ||
        getsockname(rx, reinterpret_cast<sockaddr*>(&at), &len) != 0)
        return 1;
    std::vector<char> payload(static_cast<size_t>(size), 'u');
    int sent = 0;
    for (int i = 0; i < count; ++i)
        if (sendto(tx, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&at), len) ==
            static_cast<ssize_t>(payload.size()))
            ++sent;
    close(tx);
    close(rx);
    std::printf("sent %d\n", sent);
    return 0;
}

// listenflood COUNT: a listener on 127.0.0.1 with a backlog of 1 that never accepts, and
// COUNT non-blocking connects to it; the SYNs that find its queue full are ListenOverflows and
// ListenDrops. Loopback hands each SYN over within connect; every socket is closed before the
// first retransmission could add more.
int listen_flood(int count) {
    if (count < 0 || count > 1000) return 2;
    const int ls = socket(AF_INET, SOCK_STREAM, 0);
    if (ls < 0) return 1;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    if (bind(ls, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(ls, 1) != 0 ||
        getsockname(ls, reinterpret_cast<sockaddr*>(&at), &len) != 0)
        return 1;
    std::vector<int> clients;
    for (int i = 0; i < count; ++i) {
        const int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (c < 0) break;
        connect(c, reinterpret_cast<sockaddr*>(&at), sizeof at);
        clients.push_back(c);
    }
    // SO_LINGER 0: a reset, not a FIN that the listener's side would answer later.
    const linger reset{1, 0};
    for (const int c : clients) {
        setsockopt(c, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(c);
    }
    close(ls);
    std::printf("connects %zu\n", clients.size());
    return 0;
}

// stages: the stage counters as read_stages reads them, "name value" a line.
int print_stages() {
    const StageReading r = read_stages();
    std::printf("udp_ok %d\ntcp_ok %d\nUdpRcvbufErrors %llu\nUdpSndbufErrors %llu\n"
                "TcpExtListenOverflows %llu\nTcpExtListenDrops %llu\nTcpExtTCPBacklogDrop %llu\n"
                "conntrack_loaded %d\n",
                r.udp_ok, r.tcp_ok, static_cast<unsigned long long>(r.udp_rcvbuf_errors),
                static_cast<unsigned long long>(r.udp_sndbuf_errors),
                static_cast<unsigned long long>(r.listen_overflows),
                static_cast<unsigned long long>(r.listen_drops),
                static_cast<unsigned long long>(r.backlog_drops), r.conntrack.loaded);
    return 0;
}

// ramp PREFIX N STEP: 1 + i / STEP frames out of PREFIXi for each i below N, which its peer
// drops.
int ramp(const char* prefix, int n, int step) {
    // One socket for all: closing a packet socket waits for the kernel's grace period.
    const int fd = socket(AF_PACKET, SOCK_RAW, 0);
    if (fd < 0) return 1;
    int status = 0;
    for (int i = 0; i < n && status == 0; ++i) {
        const std::string dev = prefix + std::to_string(i);
        const int frames = 1 + i / std::max(step, 1);
        if (send_frames_on(fd, dev.c_str(), frames) != frames) {
            std::fprintf(stderr, "frames out of %s not all sent\n", dev.c_str());
            status = 1;
        }
    }
    close(fd);
    return status;
}

int open_descriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* e = readdir(dir))
            if (e->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count - 1; // the listing's own
}

// session: one command a line on standard input, each answer ended by a line "end":
//   read               as "read" above, from the same process each time
//   files              the same from the files and tc
//   fds                the number of open descriptors
//   limit N            sets the soft RLIMIT_NOFILE to N
//   refuse             has every later netlink socket of this process refused (EPERM)
//   frames DEV COUNT   sends COUNT frames that the peer of DEV drops
int session() {
    std::string word;
    while (std::cin >> word) {
        if (word == "read" || word == "files") {
            print_stats(word == "files");
        } else if (word == "refuse") {
            set_netlink_opener([]() -> mnl_socket* {
                errno = EPERM;
                return nullptr;
            });
            std::printf("0\n");
        } else if (word == "fds") {
            std::printf("%d\n", open_descriptors());
        } else if (word == "limit") {
            rlimit lim{};
            getrlimit(RLIMIT_NOFILE, &lim);
            std::cin >> lim.rlim_cur;
            std::printf("%d\n", setrlimit(RLIMIT_NOFILE, &lim));
        } else if (word == "frames") {
            std::string dev;
            int count = 0;
            std::cin >> dev >> count;
            std::printf("%d\n", send_frames(dev.c_str(), count));
        } else {
            std::printf("unknown %s\n", word.c_str());
        }
        std::printf("end\n");
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "send") == 0)
        return send_burst(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (argc == 2 && std::strcmp(argv[1], "read") == 0) return print_stats(false);
    if (argc == 2 && std::strcmp(argv[1], "files") == 0) return print_stats(true);
    if (argc == 5 && std::strcmp(argv[1], "ramp") == 0)
        return ramp(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc >= 3 && std::strcmp(argv[1], "deny-netlink") == 0) return deny_netlink(argv + 2);
    if (argc == 2 && std::strcmp(argv[1], "session") == 0) return session();
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "udpflood") == 0)
        return udp_flood(std::atoi(argv[2]), std::atoi(argv[3]), argc == 5);
    if (argc == 3 && std::strcmp(argv[1], "listenflood") == 0)
        return listen_flood(std::atoi(argv[2]));
    if (argc == 2 && std::strcmp(argv[1], "stages") == 0) return print_stages();
    std::fprintf(stderr, "usage: netns_tool send ADDR PORT COUNT SIZE | read | files | session | "
                         "deny-netlink PROGRAM ARGS... | udpflood COUNT SIZE [6] | listenflood "
                         "COUNT | stages\n");
    return 2;
}
