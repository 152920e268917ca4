// Readers of the kernel's queue counters: /sys/class/net, `tc -s qdisc show`, softnet_stat.
#include "stats/counters.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "stats/command_output.h"
#include "stats/number_parse.h"
#include "stats/softnet_parse.h"
#include "stats/tc_parse.h"

namespace {

// Longest path of a counter file, and of a name part in an interface's directory path.
constexpr size_t kPathMax = 511;
constexpr int kDirNameMax = 240;

// ROOT followed by `rel`, with one '/' between them.
bool root_path(char* out, size_t size, const std::string& root, const char* rel) {
    const char* sep = (!root.empty() && root.back() == '/') ? "" : "/";
    int len = std::snprintf(out, size, "%s%s%s", root.c_str(), sep, rel);
    return len >= 0 && static_cast<size_t>(len) < size;
}

// Reads the counter file `rel` below the directory `dir_fd`, whose path is `dir_len` bytes long.
// A file that cannot be opened or parsed, or whose path would exceed the limit, reads as false.
bool read_counter(int dir_fd, size_t dir_len, const char* rel, uint64_t& value) {
    if (dir_fd < 0 || dir_len + 1 + std::strlen(rel) > kPathMax) return false;
    int fd = openat(dir_fd, rel, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A counter file holds one number and a newline; one read takes it whole.
    char buf[256];
    ssize_t got = read(fd, buf, sizeof(buf) - 1);
    close(fd);
    if (got <= 0) return false;
    buf[got] = '\0';
    return parse_counter_text(buf, value);
}

void read_record(InterfaceStats& rec, int class_fd, size_t class_len, const char* entry) {
    std::snprintf(rec.name, sizeof(rec.name), "%.63s", entry);
    rec.tx_queue_len = rec.rx_dropped = rec.tx_dropped = rec.rx_missed_errors = 0;
    rec.fifo_errors = rec.qdisc_backlog = rec.qdisc_drops = 0;

    char dir_name[kDirNameMax + 1];
    int name_len = std::snprintf(dir_name, sizeof(dir_name), "%.240s", entry);
    size_t dir_len = class_len + 1 + static_cast<size_t>(name_len);
    int fd = openat(class_fd, dir_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    read_counter(fd, dir_len, "tx_queue_len", rec.tx_queue_len);
    read_counter(fd, dir_len, "statistics/rx_dropped", rec.rx_dropped);
    read_counter(fd, dir_len, "statistics/tx_dropped", rec.tx_dropped);
    read_counter(fd, dir_len, "statistics/rx_missed_errors", rec.rx_missed_errors);
    uint64_t fifo = 0;
    if (read_counter(fd, dir_len, "statistics/rx_fifo_errors", fifo)) rec.fifo_errors += fifo;
    if (read_counter(fd, dir_len, "statistics/tx_fifo_errors", fifo)) rec.fifo_errors += fifo;
    if (fd >= 0) close(fd);
}

} // namespace

int read_interface_counters(InterfaceStats* table, const std::string& root, int* seen) {
    char class_path[kPathMax + 1];
    if (!root_path(class_path, sizeof(class_path), root, "sys/class/net")) return -1;
    DIR* dir = opendir(class_path);
    if (dir == nullptr) return -1;
    size_t class_len = std::strlen(class_path);

    int n = 0;
    int listed = 0;
    for (;;) {
        // Past the table's room only the count goes on, and only when someone asks for it.
        if (n == kMaxInterfaces && seen == nullptr) break;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) break;
        if (entry->d_name[0] == '.') continue;
        if (listed < INT32_MAX) ++listed;
        if (n == kMaxInterfaces) continue;
        read_record(table[n], dirfd(dir), class_len, entry->d_name);
        ++n;
    }
    closedir(dir);
    if (seen) *seen = listed;
    return n;
}

int read_qdisc_stats(InterfaceStats* table, int n, const char* command) {
    std::string output;
    int status = 0;
    if (!read_command_output(command, kTcTimeoutMs, kTcMaxBytes, output, &status)) return -1;
    // 127 is the shell's status for a command it cannot find: no tc on this host, not a tc that
    // failed. SIGKILL is the reader's own, for a tc still there after its output ended whole.
    if (status != 0 && status != 127 && status != 128 + SIGKILL) return -1;
    parse_tc_text(output.data(), output.size(), table, n);
    return 0;
}

int read_interface_stats(InterfaceStats* table, const std::string& root, int* seen,
                         bool* qdisc_failed) {
    int n = read_interface_counters(table, root, seen);
    if (n < 0) return -1;
    const int qdisc = read_qdisc_stats(table, n, kTcCommand);
    if (qdisc_failed) *qdisc_failed = qdisc < 0;
    return n;
}

int read_softnet_stat(uint64_t& dropped, uint64_t& time_squeezed, const std::string& root) {
    char path[kPathMax + 1];
    if (!root_path(path, sizeof(path), root, "proc/net/softnet_stat")) return -1;
    FILE* file = std::fopen(path, "re");
    if (file == nullptr) return -1;
    SoftnetSums sums;
    char piece[kSoftnetPieceMax + 1];
    for (;;) {
        // fgets does not say how much it read; the filling lets its own NUL be told apart
        // from NUL bytes of the file.
        std::memset(piece, '\n', sizeof(piece));
        if (std::fgets(piece, sizeof(piece), file) == nullptr) break;
        softnet_parse_piece(sums, piece, fgets_length(piece, sizeof(piece)));
    }
    std::fclose(file);
    dropped = sums.dropped;
    time_squeezed = sums.time_squeezed;
    return sums.lines != 0 ? 0 : -1;
}
