// Readers of the kernel's queue counters: /sys/class/net, `tc -s qdisc show`, softnet_stat.
#include "stats/counters.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "stats/command_output.h"
#include "stats/netlink_reader.h"
#include "stats/number_parse.h"
#include "stats/program_search.h"
#include "stats/softnet_parse.h"
#include "stats/tc_parse.h"

namespace {

// Longest path of a counter file, and of a name part in an interface's directory path.
constexpr size_t kPathMax = 511;
constexpr int kDirNameMax = 240;

// The counter files of an interface directory, in the order they are read; the last is the
// device's index, which tells a renamed device from a new one.
constexpr int kCounterFiles = 7;
constexpr const char* kCounterNames[kCounterFiles] = {"tx_queue_len",
                                                      "statistics/rx_dropped",
                                                      "statistics/tx_dropped",
                                                      "statistics/rx_missed_errors",
                                                      "statistics/rx_fifo_errors",
                                                      "statistics/tx_fifo_errors",
                                                      "ifindex"};

// Descriptors left for everything else the program opens (the X connection, tc's pipe, the
// log, a screenshot) when counter files are kept open.
constexpr rlim_t kFdReserve = 64;

// ROOT followed by `rel`, with one '/' between them.
bool root_path(char* out, size_t size, const std::string& root, const char* rel) {
    const char* sep = (!root.empty() && root.back() == '/') ? "" : "/";
    int len = std::snprintf(out, size, "%s%s%s", root.c_str(), sep, rel);
    return len >= 0 && static_cast<size_t>(len) < size;
}

// Reads one counter from the open file `fd`. A counter file holds one number and a newline; one
// read takes it whole. A kept file (`gone` given) is read at offset 0, where sysfs makes a fresh
// value for every read, and `gone` is set when the device behind it was removed.
bool read_counter_fd(int fd, uint64_t& value, bool* gone = nullptr) {
    char buf[256];
    ssize_t got = gone ? pread(fd, buf, sizeof(buf) - 1, 0) : read(fd, buf, sizeof(buf) - 1);
    if (got < 0 && gone && (errno == ENODEV || errno == ENOENT)) *gone = true;
    if (got <= 0) return false;
    buf[got] = '\0';
    return parse_counter_text(buf, value);
}

// Opens the counter file `rel` below the directory `dir_fd`, whose path is `dir_len` bytes
// long; -1 when it cannot be opened or its path would exceed the limit.
int open_counter(int dir_fd, size_t dir_len, const char* rel) {
    if (dir_fd < 0) return -1;
    if (dir_len + 1 + std::strlen(rel) > kPathMax) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return openat(dir_fd, rel, O_RDONLY | O_CLOEXEC);
}

// The first read error of the current reading of the files.
int first_read_error = 0;

// Whether an open or read that failed with `error` means the counter is unknown, rather than
// missing (no such file: the counter reads 0) or beyond the path limit.
bool read_failed(int error) {
    return error != 0 && error != ENOENT && error != ENOTDIR && error != ENAMETOOLONG;
}

void note_failure(uint8_t& failed, int file, int error) {
    if (!read_failed(error)) return;
    failed |= static_cast<uint8_t>(1u << file);
    if (first_read_error == 0) first_read_error = error;
}

// Fills the five device counters and the index of `rec` from the values read (fifo_errors is the
// sum of the two FIFO counters that could be read); a counter that could not be read stays 0,
// and is marked unread when its file failed (bits of `failed` by file).
void store_counters(InterfaceStats& rec, const bool* ok, const uint64_t* v, uint8_t failed) {
    rec.tx_queue_len = ok[0] ? v[0] : 0;
    rec.rx_dropped = ok[1] ? v[1] : 0;
    rec.tx_dropped = ok[2] ? v[2] : 0;
    rec.rx_missed_errors = ok[3] ? v[3] : 0;
    rec.fifo_errors = (ok[4] ? v[4] : 0) + (ok[5] ? v[5] : 0);
    rec.ifindex = ok[6] && v[6] <= INT32_MAX ? static_cast<int32_t>(v[6]) : 0;
    rec.unread = static_cast<uint8_t>(
        ((failed & 1) ? kUnreadTxQueueLen : 0) | ((failed & 2) ? kUnreadRxDropped : 0) |
        ((failed & 4) ? kUnreadTxDropped : 0) | ((failed & 8) ? kUnreadRxMissed : 0) |
        ((failed & 48) ? kUnreadFifo : 0));
}

void start_record(InterfaceStats& rec, const char* entry) {
    std::snprintf(rec.name, sizeof(rec.name), "%.63s", entry);
    rec.ifindex = 0;
    rec.tx_queue_len = rec.rx_dropped = rec.tx_dropped = rec.rx_missed_errors = 0;
    rec.fifo_errors = rec.qdisc_backlog = rec.qdisc_drops = 0;
    rec.unread = 0;
}

// The counter files of one interface of the kernel's sysfs, kept open between samples.
struct KeptInterface {
    char name[64] = ""; // "" marks a free slot
    ino_t ino = 0;      // the interface's entry in the class directory: a new device, a new entry
    int fd[kCounterFiles] = {-1, -1, -1, -1, -1, -1, -1}; // -1: the file could not be opened
    bool seen = false;                                    // listed in the current reading
};

// Every kept interface of the one class directory they belong to. Main thread only.
struct KeptCounters {
    dev_t dev = 0;
    ino_t ino = 0;
    bool sysfs = false;
    int open_fds = 0;
    std::vector<KeptInterface> slots; // at least one per interface of the latest listing
};

KeptCounters& kept() {
    static KeptCounters counters;
    return counters;
}

void drop(KeptCounters& k, KeptInterface& slot) {
    for (int& fd : slot.fd) {
        if (fd >= 0) {
            close(fd);
            --k.open_fds;
        }
        fd = -1;
    }
    slot.name[0] = '\0';
    slot.ino = 0;
    slot.seen = false;
}

// Makes `k` belong to the class directory `class_fd`, dropping what was kept for another one.
void follow_directory(KeptCounters& k, int class_fd) {
    struct stat st {};
    if (fstat(class_fd, &st) != 0) st = {};
    if (st.st_dev == k.dev && st.st_ino == k.ino) return;
    for (KeptInterface& slot : k.slots)
        if (slot.name[0] != '\0') drop(k, slot);
    k.dev = st.st_dev;
    k.ino = st.st_ino;
    struct statfs fs {};
    // Only the kernel's sysfs regenerates a value on each read of an open file; the files of
    // any other tree are opened for every reading.
    k.sysfs = fstatfs(class_fd, &fs) == 0 && fs.f_type == SYSFS_MAGIC;
}

// Room for one more interface's files within the descriptor limit, reserve left aside.
bool room_for_interface(const KeptCounters& k) {
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return false;
    if (lim.rlim_cur == RLIM_INFINITY) return true;
    return static_cast<rlim_t>(k.open_fds) + kCounterFiles + kFdReserve <= lim.rlim_cur;
}

// The slot kept for `entry` with the entry number `ino`, or nullptr. `hint` is where the same
// position of the listing was kept last time, which is where it usually is.
KeptInterface* find_kept(KeptCounters& k, const char* entry, ino_t ino, int hint) {
    auto matches = [&](KeptInterface& slot) {
        return slot.name[0] != '\0' && std::strcmp(slot.name, entry) == 0;
    };
    KeptInterface* found = matches(k.slots[hint]) ? &k.slots[hint] : nullptr;
    for (size_t i = 0; found == nullptr && i < k.slots.size(); ++i)
        if (matches(k.slots[i])) found = &k.slots[i];
    // The same name on another entry: the device was renamed away or deleted, and another one
    // carries the name now.
    if (found && found->ino != ino) {
        drop(k, *found);
        found = nullptr;
    }
    return found;
}

KeptInterface* free_slot(KeptCounters& k, int hint) {
    if (k.slots[hint].name[0] == '\0') return &k.slots[hint];
    for (KeptInterface& slot : k.slots)
        if (slot.name[0] == '\0') return &slot;
    // Every slot holds an interface of the previous listing not met yet in this one.
    k.slots.emplace_back();
    return &k.slots.back();
}

// Reads the counters through the kept files; false when the device behind them is gone.
bool read_kept(const KeptInterface& slot, bool* ok, uint64_t* v, uint8_t& failed) {
    bool gone = false;
    for (int i = 0; i < kCounterFiles; ++i) {
        errno = 0;
        ok[i] = slot.fd[i] >= 0 && read_counter_fd(slot.fd[i], v[i], &gone);
        if (slot.fd[i] >= 0 && !ok[i] && errno != ENODEV) note_failure(failed, i, errno);
    }
    return !gone;
}

// Opens the interface's directory and its counter files, reads them, and keeps them in `slot` when
// one is given. False when an open failed for want of descriptors (nothing is kept then).
bool read_fresh(int class_fd, size_t class_len, const char* entry, bool* ok, uint64_t* v,
                uint8_t& failed, KeptCounters& k, KeptInterface* slot) {
    failed = 0;
    char dir_name[kDirNameMax + 1];
    int name_len = std::snprintf(dir_name, sizeof(dir_name), "%.240s", entry);
    size_t dir_len = class_len + 1 + static_cast<size_t>(name_len);
    int dir_fd = openat(class_fd, dir_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int dir_errno = dir_fd < 0 ? errno : 0;
    int fds[kCounterFiles];
    bool short_of_fds = dir_fd < 0 && (errno == EMFILE || errno == ENFILE);
    for (int i = 0; i < kCounterFiles; ++i) {
        fds[i] = open_counter(dir_fd, dir_len, kCounterNames[i]);
        const int open_errno = dir_fd < 0 ? dir_errno : fds[i] < 0 ? errno : 0;
        if (fds[i] < 0 && (open_errno == EMFILE || open_errno == ENFILE)) short_of_fds = true;
        errno = 0;
        ok[i] = fds[i] >= 0 && read_counter_fd(fds[i], v[i]);
        note_failure(failed, i, fds[i] < 0 ? open_errno : ok[i] ? 0 : errno);
    }
    if (dir_fd >= 0) close(dir_fd);
    const bool keep = slot != nullptr && !short_of_fds && dir_fd >= 0;
    for (int i = 0; i < kCounterFiles; ++i) {
        if (keep) {
            slot->fd[i] = fds[i];
            if (fds[i] >= 0) ++k.open_fds;
        } else if (fds[i] >= 0) {
            close(fds[i]);
        }
    }
    if (keep) std::snprintf(slot->name, sizeof(slot->name), "%s", entry);
    return !short_of_fds;
}

void read_record(InterfaceStats& rec, KeptCounters& k, int n, int class_fd, size_t class_len,
                 const dirent* entry) {
    start_record(rec, entry->d_name);
    bool ok[kCounterFiles] = {};
    uint64_t v[kCounterFiles] = {};
    uint8_t failed = 0;
    // Names longer than a record's are never kept (the kernel's are at most 15 bytes).
    const bool keepable = k.sysfs && std::strlen(entry->d_name) < sizeof(rec.name);
    KeptInterface* slot = keepable ? find_kept(k, entry->d_name, entry->d_ino, n) : nullptr;
    if (slot != nullptr) {
        if (read_kept(*slot, ok, v, failed)) {
            slot->seen = true;
            store_counters(rec, ok, v, failed);
            return;
        }
        // Deleted since the last reading, and perhaps made again under the same name.
        drop(k, *slot);
    }
    slot = keepable && room_for_interface(k) ? free_slot(k, n) : nullptr;
    if (!read_fresh(class_fd, class_len, entry->d_name, ok, v, failed, k, slot) && k.open_fds > 0) {
        // Out of descriptors (a lowered limit, or others holding them): the kept files give
        // way, and the interface is read again.
        for (KeptInterface& kept_slot : k.slots)
            if (kept_slot.name[0] != '\0') drop(k, kept_slot);
        slot = nullptr;
        read_fresh(class_fd, class_len, entry->d_name, ok, v, failed, k, nullptr);
    }
    if (slot != nullptr && slot->name[0] != '\0') {
        slot->ino = entry->d_ino;
        slot->seen = true;
    }
    store_counters(rec, ok, v, failed);
}

// The tc found once per run on PATH, then in /usr/sbin and /sbin (where Debian keeps it, out of
// an ordinary user's PATH); empty when there is none, which is said once on standard error.
const std::string& tc_path() {
    static const std::string path = [] {
        std::vector<std::string> skipped;
        std::string found =
            find_program("tc", std::getenv("PATH"), {"/usr/sbin", "/sbin"}, &skipped);
        for (const std::string& file : skipped)
            std::fprintf(stderr, "sluicemon: running as root, so not running %s\n", file.c_str());
        if (found.empty()) std::fprintf(stderr, "tc not found: qdisc figures are 0\n");
        return found;
    }();
    return path;
}

// The kernel's dumps are used until the kernel refuses one; from then on the files and tc are
// read, and standard error hears of it once. A dump that failed otherwise (a full socket
// buffer, no answer in time) leaves that one sample to the files and tc.
bool& netlink_refused() {
    static bool refused = false;
    return refused;
}

bool use_netlink() {
    return !netlink_refused();
}

// Whether a failed dump's errno means the kernel, or a policy, will not let this process have
// one: no socket of the kind at all, or an answer that it may not.
bool refusal(int err) {
    switch (err) {
    case EPERM:
    case EACCES:
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
    case ESOCKTNOSUPPORT:
    case EOPNOTSUPP:
    case ENOSYS:
        return true;
    default:
        return false;
    }
}

void dump_failed(int err) {
    if (!refusal(err) || netlink_refused()) return;
    netlink_refused() = true;
    close_netlink();
    std::fprintf(stderr,
                 "sluicemon: the kernel refused its rtnetlink dump (%s): reading "
                 "/sys/class/net and tc instead\n",
                 std::strerror(err));
}

// Each interface's qdisc backlog and drops from the qdiscs of its index.
void add_device_qdiscs(std::vector<InterfaceStats>& interfaces,
                       const std::vector<QdiscRecord>& qdiscs) {
    const std::vector<DeviceQdiscs> devices = device_qdiscs({}, qdiscs);
    for (InterfaceStats& rec : interfaces) {
        auto it = std::lower_bound(
            devices.begin(), devices.end(), rec.ifindex,
            [](const DeviceQdiscs& d, int32_t ifindex) { return d.ifindex < ifindex; });
        if (it == devices.end() || it->ifindex != rec.ifindex) continue;
        rec.qdisc_backlog = it->backlog;
        rec.qdisc_drops = it->drops;
    }
}

} // namespace

int counter_read_error() {
    return first_read_error;
}

int read_interface_counters(std::vector<InterfaceStats>& table, const std::string& root) {
    table.clear();
    first_read_error = 0;
    char class_path[kPathMax + 1];
    if (!root_path(class_path, sizeof(class_path), root, "sys/class/net")) return -1;
    DIR* dir = opendir(class_path);
    if (dir == nullptr) {
        if (read_failed(errno) && first_read_error == 0) first_read_error = errno;
        return -1;
    }
    size_t class_len = std::strlen(class_path);
    KeptCounters& k = kept();
    follow_directory(k, dirfd(dir));

    int n = 0;
    for (;;) {
        const dirent* entry = readdir(dir);
        if (entry == nullptr || n == INT32_MAX) break;
        if (entry->d_name[0] == '.') continue;
        if (k.slots.size() <= static_cast<size_t>(n)) k.slots.resize(static_cast<size_t>(n) + 1);
        table.emplace_back();
        read_record(table.back(), k, n, dirfd(dir), class_len, entry);
        ++n;
    }
    closedir(dir);
    // Nothing is held for an interface that was not listed this time.
    for (KeptInterface& slot : k.slots) {
        if (slot.name[0] != '\0' && !slot.seen) drop(k, slot);
        slot.seen = false;
    }
    return n;
}

int read_qdisc_stats(InterfaceStats* table, int n, const char* command) {
    std::string output;
    int status = 0;
    if (command != nullptr) {
        if (!read_command_output(command, kTcTimeoutMs, kTcMaxBytes, output, &status)) return -1;
    } else {
        const std::string& tc = tc_path();
        if (tc.empty()) return 0; // no tc on this host: figures 0 throughout, said once
        const char* const argv[] = {"tc", "-s", "qdisc", "show", nullptr};
        if (!read_program_output(tc.c_str(), argv, kTcTimeoutMs, kTcMaxBytes, output, &status))
            return -1;
    }
    // Only tc's own clean exit vouches for its output: an error status (127 included, a shell's
    // "not found") or a signal may have cut it short.
    if (status != 0) return -1;
    parse_tc_text(output.data(), output.size(), table, n);
    return 0;
}

int read_interfaces(InterfaceReading& out, const std::string& root) {
    out.qdiscs.clear();
    out.per_qdisc = false;
    out.qdisc_failed = false;
    char class_path[kPathMax + 1];
    if (!root_path(class_path, sizeof(class_path), root, "sys/class/net")) return -1;
    struct statfs fs {};
    if (statfs(class_path, &fs) != 0) {
        out.interfaces.clear();
        return -1;
    }
    // The kernel's own tables, when /sys/class/net is the kernel's too: a tree put in its place
    // (a fixture, a container's copy) is read as the files it shows.
    if (fs.f_type == SYSFS_MAGIC && use_netlink()) {
        if (dump_links(out.interfaces) == 0) {
            if (dump_qdiscs(out.qdiscs) == 0) {
                out.per_qdisc = true;
                add_device_qdiscs(out.interfaces, out.qdiscs);
            } else {
                dump_failed(errno);
                out.qdiscs.clear();
                out.qdisc_failed = read_qdisc_stats(out.interfaces.data(),
                                                    static_cast<int>(out.interfaces.size())) < 0;
            }
            return static_cast<int>(out.interfaces.size());
        }
        dump_failed(errno);
    }
    const int n = read_interface_counters(out.interfaces, root);
    if (n < 0) return -1;
    out.qdisc_failed = read_qdisc_stats(out.interfaces.data(), n) < 0;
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
