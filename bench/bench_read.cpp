// One sample's reading, part by part, at 5, 65 and 1000 interfaces of veth devices in a network
// namespace, each part beside its floor measured in the same run:
//   the reading      (read_interfaces: the link and qdisc dumps, parsed and joined) beside the
//                    two raw dumps, their answers received and nothing parsed
//   each dump parsed beside its raw dump
//   sysfs counters   (the files kept open, and under a soft limit of 1024 descriptors) beside
//                    the raw link dump: what the fallback and the fixture trees cost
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
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "stats/command_output.h"
#include "stats/counters.h"
#include "stats/proc_text.h"
#include "stats/netlink_reader.h"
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

// One dump request of `type` over `fd`, the answer read and its messages counted, nothing
// parsed: the least a reader of the kernel's tables can do. Returns the number of messages of
// `answer` type, or -1.
int raw_dump(int fd, unsigned seq, uint16_t type, uint16_t answer, size_t header) {
    struct {
        nlmsghdr header;
        char family[sizeof(ifinfomsg) > sizeof(tcmsg) ? sizeof(ifinfomsg) : sizeof(tcmsg)];
    } request{};
    request.header.nlmsg_len = static_cast<uint32_t>(NLMSG_LENGTH(header));
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = seq;
    if (send(fd, &request, request.header.nlmsg_len, 0) < 0) return -1;
    alignas(nlmsghdr) static char buf[32 * 1024];
    int count = 0;
    for (;;) {
        const ssize_t got = recv(fd, buf, sizeof buf, 0);
        if (got <= 0) return -1;
        int left = static_cast<int>(got);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, left);
             h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_type == NLMSG_DONE) return count;
            if (h->nlmsg_type == NLMSG_ERROR) return -1;
            if (h->nlmsg_type == answer) ++count;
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
    const std::string tc = find_program("tc", std::getenv("PATH"), {"/usr/sbin", "/sbin"});
    const char* const tc_argv[] = {"tc", "-s", "qdisc", "show", nullptr};
    const int nl = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (tc.empty() || nl < 0) {
        std::printf("no tc or no netlink socket\n");
        return 1;
    }
    std::vector<InterfaceStats> table;
    std::vector<QdiscRecord> qdiscs;
    InterfaceReading reading;
    const int n = read_interface_counters(table);
    // Warm-up: the counter files open, the kernel's caches filled.
    std::string output;
    for (int i = 0; i < 20; ++i) {
        read_interface_counters(table);
        read_interfaces(reading);
        raw_dump(nl, static_cast<unsigned>(i), RTM_GETLINK, RTM_NEWLINK, sizeof(ifinfomsg));
    }
    for (int i = 0; i < 3; ++i)
        read_program_output(tc.c_str(), tc_argv, kTcTimeoutMs, kTcMaxBytes, output);

    std::vector<double> sysfs, links_raw, qdiscs_raw, floor, links, qdisc_dump, whole, softnet;
    int link_count = 0, qdisc_count = 0;
    const int rounds = n > 500 ? 100 : 400;
    for (int round = 0; round < rounds; ++round) {
        const unsigned seq = 100u + 2u * static_cast<unsigned>(round);
        double t0 = now_us();
        read_interface_counters(table);
        double t1 = now_us();
        link_count = raw_dump(nl, seq, RTM_GETLINK, RTM_NEWLINK, sizeof(ifinfomsg));
        double t2 = now_us();
        qdisc_count = raw_dump(nl, seq + 1, RTM_GETQDISC, RTM_NEWQDISC, sizeof(tcmsg));
        double t3 = now_us();
        dump_links(table);
        double t4 = now_us();
        dump_qdiscs(qdiscs);
        double t5 = now_us();
        read_interfaces(reading);
        double t6 = now_us();
        uint64_t dropped = 0, squeezed = 0;
        read_softnet_stat(dropped, squeezed);
        double t7 = now_us();
        sysfs.push_back(t1 - t0);
        links_raw.push_back(t2 - t1);
        qdiscs_raw.push_back(t3 - t2);
        floor.push_back(t3 - t1);
        links.push_back(t4 - t3);
        qdisc_dump.push_back(t5 - t4);
        whole.push_back(t6 - t5);
        softnet.push_back(t7 - t6);
    }
    volatile size_t sink = 0;
    std::vector<double> spawn, direct, parse, scan;
    for (int round = 0; round < 30; ++round) {
        double t0 = now_us();
        read_program_output(tc.c_str(), tc_argv, kTcTimeoutMs, kTcMaxBytes, output);
        double t1 = now_us();
        tc_direct(tc.c_str());
        double t2 = now_us();
        parse_tc_text(output.data(), output.size(), table.data(), static_cast<int>(table.size()));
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
        const StageReading stage_reading = read_stages();
        double t1 = now_us();
        std::string text;
        for (const char* file : stage_files) {
            read_root_text("/", file, text);
            sink = sink + text.size();
        }
        double t2 = now_us();
        sink = sink + stage_reading.cpus.size();
        stages.push_back(t1 - t0);
        bytes.push_back(t2 - t1);
    }
    close(nl);
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    std::printf("%d interfaces (netlink: %d links, %d qdiscs), per sample (medians; descriptor "
                "limit %llu; tc output %zu bytes):\n",
                n, link_count, qdisc_count, static_cast<unsigned long long>(files.rlim_cur),
                output.size());
    std::printf("  %-30s %9.1f us\n", "raw link dump", median(links_raw));
    std::printf("  %-30s %9.1f us\n", "raw qdisc dump", median(qdiscs_raw));
    std::printf("  %-30s %9.1f us\n", "softnet_stat", median(softnet));
    print_part(n, {"reading (links + qdiscs)", "the two raw dumps", 1.5}, median(whole),
               median(floor));
    print_part(n, {"link dump, parsed", "raw link dump", 0.0}, median(links), median(links_raw));
    print_part(n, {"qdisc dump, parsed", "raw qdisc dump", 0.0}, median(qdisc_dump),
               median(qdiscs_raw));
    print_part(n, {"sysfs counters", "raw link dump", 0.0}, median(sysfs), median(links_raw));
    // Under the usual default soft limit of 1024 descriptors, most files of a large host cannot
    // stay open and are opened for every reading.
    if (files.rlim_cur > 1024) {
        rlimit low = files;
        low.rlim_cur = 1024;
        setrlimit(RLIMIT_NOFILE, &low);
        std::vector<double> limited;
        for (int round = 0; round < 40; ++round) {
            double t0 = now_us();
            read_interface_counters(table);
            limited.push_back(now_us() - t0);
        }
        setrlimit(RLIMIT_NOFILE, &files);
        print_part(n, {"sysfs counters, 1024 fds", "raw link dump", 0.0}, median(limited),
                   median(links_raw));
    }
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
    for (int size : {5, 65, 1000})
        size_run(self, size);
    return 0;
}
