// One sample's reading, part by part, at 5, 65 and 128 interfaces of veth devices in a network
// namespace, each part beside its floor measured in the same run:
//   sysfs counters   beside one netlink RTM_GETLINK dump of the same interfaces (the kernel's
//                    own figures in one request; a reference here only, the program reads sysfs)
//   tc, spawn to reap beside `tc -s qdisc show` started directly with its output thrown away
//                    (posix_spawn, standard output and error on /dev/null, waitpid)
//   tc output parse  beside one memchr pass over the same bytes, counting the lines
//   stage readers    (softnet per CPU, snmp, netstat, snmp6, conntrack and its table size)
//                    beside reading the same files' bytes without parsing them
// Usage: bench_read              as root: a namespace per size
//        bench_read --here       the interfaces of the current namespace only
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "stats/command_output.h"
#include "stats/counters.h"
#include "stats/proc_text.h"
#include "stats/program_search.h"
#include "stats/stages.h"
#include "stats/tc_parse.h"

extern char** environ;

namespace {

double now_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// One RTM_GETLINK dump over `fd`: every interface with its statistics. Returns the number of
// interfaces the kernel answered with.
int netlink_dump(int fd, unsigned seq) {
    struct {
        nlmsghdr header;
        ifinfomsg info;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = seq;
    request.info.ifi_family = AF_UNSPEC;
    if (send(fd, &request, sizeof request, 0) < 0) return -1;
    static char buf[1 << 16];
    int links = 0;
    for (;;) {
        const ssize_t got = recv(fd, buf, sizeof buf, 0);
        if (got <= 0) return -1;
        int left = static_cast<int>(got);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, left);
             h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_type == NLMSG_DONE) return links;
            if (h->nlmsg_type == NLMSG_ERROR) return -1;
            if (h->nlmsg_type == RTM_NEWLINK) ++links;
        }
    }
}

// tc started directly with standard output and error on /dev/null, waited for.
void tc_direct(const char* tc) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* const argv[] = {const_cast<char*>("tc"), const_cast<char*>("-s"),
                          const_cast<char*>("qdisc"), const_cast<char*>("show"), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, tc, &actions, nullptr, argv, environ) == 0)
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    posix_spawn_file_actions_destroy(&actions);
}

// The number of newlines, found with memchr: the least a parser must do with the bytes.
size_t count_lines(const std::string& text) {
    size_t lines = 0;
    for (const char* p = text.data();
         (p = static_cast<const char*>(std::memchr(p, '\n', text.data() + text.size() - p))); ++p)
        ++lines;
    return lines;
}

struct Part {
    const char* name;
    const char* floor;
    double target; // 0: none
};

void print_part(int size, const Part& part, double took, double floor) {
    std::printf("  %-18s %9.1f us   %-20s %9.1f us   ratio %.2f\n", part.name, took, part.floor,
                floor, took / floor);
    if (part.target > 0)
        std::printf("ratio %s / %s at %d interfaces: %.3f (target <= %.1f)\n", part.name,
                    part.floor, size, took / floor, part.target);
}

int measure_here() {
    static InterfaceStats table[kMaxInterfaces];
    const std::string tc = find_program("tc", std::getenv("PATH"), {"/usr/sbin", "/sbin"});
    const char* const tc_argv[] = {"tc", "-s", "qdisc", "show", nullptr};
    const int nl = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (tc.empty() || nl < 0) {
        std::printf("no tc or no netlink socket\n");
        return 1;
    }
    const int n = read_interface_counters(table);
    // Warm-up: the counter files open, the kernel's caches filled.
    std::string output;
    for (int i = 0; i < 20; ++i) {
        read_interface_counters(table);
        netlink_dump(nl, static_cast<unsigned>(i));
    }
    for (int i = 0; i < 3; ++i)
        read_program_output(tc.c_str(), tc_argv, kTcTimeoutMs, kTcMaxBytes, output);

    std::vector<double> sysfs, dump, spawn, direct, parse, scan;
    int links = 0;
    for (int round = 0; round < 400; ++round) {
        double t0 = now_us();
        read_interface_counters(table);
        double t1 = now_us();
        links = netlink_dump(nl, 100u + static_cast<unsigned>(round));
        double t2 = now_us();
        sysfs.push_back(t1 - t0);
        dump.push_back(t2 - t1);
    }
    volatile size_t sink = 0;
    for (int round = 0; round < 60; ++round) {
        double t0 = now_us();
        read_program_output(tc.c_str(), tc_argv, kTcTimeoutMs, kTcMaxBytes, output);
        double t1 = now_us();
        tc_direct(tc.c_str());
        double t2 = now_us();
        parse_tc_text(output.data(), output.size(), table, n);
        double t3 = now_us();
        sink = sink + count_lines(output);
        double t4 = now_us();
        spawn.push_back(t1 - t0);
        direct.push_back(t2 - t1);
        parse.push_back(t3 - t2);
        scan.push_back(t4 - t3);
    }
    std::vector<double> stages, bytes;
    const char* const stage_files[] = {"proc/net/softnet_stat",
                                       "proc/net/snmp",
                                       "proc/net/netstat",
                                       "proc/net/snmp6",
                                       "proc/net/stat/nf_conntrack",
                                       "proc/sys/net/netfilter/nf_conntrack_count",
                                       "proc/sys/net/netfilter/nf_conntrack_max"};
    for (int round = 0; round < 400; ++round) {
        double t0 = now_us();
        const StageReading reading = read_stages();
        double t1 = now_us();
        std::string text;
        for (const char* file : stage_files) {
            read_root_text("/", file, text);
            sink = sink + text.size();
        }
        double t2 = now_us();
        sink = sink + reading.cpus.size();
        stages.push_back(t1 - t0);
        bytes.push_back(t2 - t1);
    }
    close(nl);
    if (links != n) std::printf("  (netlink listed %d interfaces, sysfs %d)\n", links, n);
    std::printf("%d interfaces, per sample (medians; tc output %zu bytes):\n", n, output.size());
    const bool at_target_size = n == 65;
    print_part(n, {"sysfs counters", "netlink link dump", at_target_size ? 3.0 : 0.0},
               median(sysfs), median(dump));
    print_part(n, {"tc spawn to reap", "tc run directly", 1.3}, median(spawn), median(direct));
    print_part(n, {"tc output parse", "one memchr pass", 0.0}, median(parse), median(scan));
    print_part(n, {"stage readers", "the files' bytes", 0.0}, median(stages), median(bytes));
    std::fflush(stdout);
    return 0;
}

int sh(const std::string& command) {
    return std::system(command.c_str());
}

// A namespace holding lo and SIZE - 1 veth devices (their peers in a second namespace), with the
// program's reading measured inside it.
void size_run(const char* self, int size) {
    const std::string ns = "smb-read-" + std::to_string(getpid()) + "-" + std::to_string(size);
    const std::string peers = ns + "-p";
    if (sh("ip netns add " + ns + " && ip netns add " + peers) == 0) {
        std::string batch = "link set lo up\n";
        for (int i = 1; i < size; ++i) {
            const std::string v = "v" + std::to_string(i);
            batch += "link add " + v + " type veth peer name w" + std::to_string(i) + " netns " +
                     peers + "\nlink set " + v + " up\n";
        }
        const std::string batch_file = "/tmp/" + ns + ".batch";
        if (FILE* f = std::fopen(batch_file.c_str(), "w")) {
            std::fputs(batch.c_str(), f);
            std::fclose(f);
        }
        if (sh("ip -n " + ns + " -batch " + batch_file) == 0)
            sh("ip netns exec " + ns + " " + self + " --here");
        unlink(batch_file.c_str());
    }
    sh("ip netns del " + ns + " 2>/dev/null; ip netns del " + peers + " 2>/dev/null");
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--here") == 0) return measure_here();
    if (geteuid() != 0) {
        std::printf("not root: only the interfaces of this namespace\n");
        return measure_here();
    }
    char self[4096];
    ssize_t len = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (len <= 0) return 1;
    self[len] = '\0';
    for (int size : {5, 65, 128})
        size_run(self, size);
    return 0;
}
