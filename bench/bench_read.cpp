// Times one sample's sysfs reading over 128 interfaces against the floor of the same files
// opened with openat and read with one read each, and the cost of the tc process beside it.
// Usage: bench_read            fixture tree, then (as root) 128 veth interfaces in a namespace
//        bench_read --here      the interfaces of the current namespace only
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "stats/counters.h"

namespace {

const char* const kFiles[] = {"tx_queue_len",
                              "statistics/rx_dropped",
                              "statistics/tx_dropped",
                              "statistics/rx_missed_errors",
                              "statistics/rx_fifo_errors",
                              "statistics/tx_fifo_errors"};

double now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The interfaces the reader would see, in listing order.
std::vector<std::string> list_interfaces(const std::string& net) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(net.c_str())) {
        while (const dirent* e = readdir(dir)) {
            if (e->d_name[0] != '.' && names.size() < static_cast<size_t>(kMaxInterfaces))
                names.push_back(e->d_name);
        }
        closedir(dir);
    }
    return names;
}

// The floor: each counter file opened relative to its interface's directory and read once.
uint64_t floor_read(const std::string& net, const std::vector<std::string>& names) {
    uint64_t bytes = 0;
    int class_fd = open(net.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const auto& name : names) {
        int dir_fd = openat(class_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (const char* file : kFiles) {
            int fd = openat(dir_fd, file, O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            char buf[256];
            ssize_t got = read(fd, buf, sizeof(buf));
            if (got > 0) bytes += static_cast<uint64_t>(got);
            close(fd);
        }
        close(dir_fd);
    }
    close(class_fd);
    return bytes;
}

// For comparison: the same files through fopen and fscanf with full paths.
uint64_t stdio_read(const std::string& net, const std::vector<std::string>& names) {
    uint64_t sum = 0;
    for (const auto& name : names) {
        for (const char* file : kFiles) {
            char path[512];
            std::snprintf(path, sizeof(path), "%s/%.240s/%s", net.c_str(), name.c_str(), file);
            FILE* f = std::fopen(path, "r");
            if (f == nullptr) continue;
            unsigned long long v = 0;
            if (std::fscanf(f, "%llu", &v) == 1) sum += v;
            std::fclose(f);
        }
    }
    return sum;
}

void measure(const char* label, const std::string& root) {
    const std::string net = root + (root.back() == '/' ? "" : "/") + "sys/class/net";
    std::vector<std::string> names = list_interfaces(net);
    static InterfaceStats table[kMaxInterfaces];
    std::vector<double> reader, floor, stdio;
    volatile uint64_t sink = 0;
    for (int i = 0; i < 30; ++i) { // warm the dentry cache
        sink = sink + floor_read(net, names);
        sink = sink + static_cast<uint64_t>(read_interface_counters(table, root));
    }
    for (int round = 0; round < 300; ++round) {
        double t0 = now_ns();
        sink = sink + floor_read(net, names);
        double t1 = now_ns();
        int n = read_interface_counters(table, root);
        double t2 = now_ns();
        if (n != static_cast<int>(names.size())) {
            std::printf("%s: reader saw %d interfaces, floor %zu\n", label, n, names.size());
            return;
        }
        sink = sink + stdio_read(net, names);
        double t3 = now_ns();
        floor.push_back(t1 - t0);
        reader.push_back(t2 - t1);
        stdio.push_back(t3 - t2);
    }
    double f = median(floor), r = median(reader), s = median(stdio);
    std::printf("%-22s %3zu interfaces  reader %7.1f us  floor %7.1f us  reader/floor %.3f"
                "  (fopen/fscanf loop %.3f)\n",
                label, names.size(), r / 1e3, f / 1e3, r / f, s / f);

    std::vector<double> tc;
    int n = read_interface_counters(table, root);
    for (int i = 0; i < 15; ++i) {
        double t0 = now_ns();
        read_qdisc_stats(table, n);
        tc.push_back(now_ns() - t0);
    }
    double t = median(tc);
    std::printf("%-22s tc process (fork + parse) %8.1f us  = %.1fx the sysfs reading\n", label,
                t / 1e3, t / r);
    std::fflush(stdout);
}

void write_file(const std::string& path, const char* text) {
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

void fixture_run() {
    char tmpl[] = "/tmp/sluicemon-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return;
    const std::string root = tmpl;
    std::string net = root + "/sys";
    mkdir(net.c_str(), 0755);
    net += "/class";
    mkdir(net.c_str(), 0755);
    net += "/net";
    mkdir(net.c_str(), 0755);
    for (int i = 0; i < kMaxInterfaces; ++i) {
        std::string dir = net + "/fx" + std::to_string(i);
        mkdir(dir.c_str(), 0755);
        mkdir((dir + "/statistics").c_str(), 0755);
        for (const char* file : kFiles)
            write_file(dir + "/" + file, "123456\n");
    }
    measure("fixture tree", root);
    std::system(("rm -rf " + root).c_str());
}

int sh(const std::string& command) {
    return std::system(command.c_str());
}

void veth_run(const char* self) {
    const std::string ns = "smb1-bench-" + std::to_string(getpid());
    if (sh("ip netns add " + ns) != 0) return;
    // 64 pairs: 128 veth ends, plus lo (129 entries; the reader takes the first 128).
    std::string batch;
    for (int i = 0; i < 64; ++i) {
        batch +=
            "link add v" + std::to_string(i) + " type veth peer name w" + std::to_string(i) + "\n";
        batch += "link set v" + std::to_string(i) + " up\nlink set w" + std::to_string(i) + " up\n";
    }
    const std::string batch_file = "/tmp/" + ns + ".batch";
    write_file(batch_file, batch.c_str());
    if (sh("ip -n " + ns + " -batch " + batch_file) == 0)
        sh("ip netns exec " + ns + " " + self + " --here");
    unlink(batch_file.c_str());
    sh("ip netns del " + ns);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--here") == 0) {
        measure("veth in a namespace", "/");
        return 0;
    }
    fixture_run();
    if (geteuid() == 0) {
        char self[4096];
        ssize_t len = readlink("/proc/self/exe", self, sizeof(self) - 1);
        if (len > 0) {
            self[len] = '\0';
            veth_run(self);
        }
    } else {
        std::printf("not root: the veth run is skipped\n");
    }
    return 0;
}
