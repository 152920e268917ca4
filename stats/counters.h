// stats/: the counters and what is made of them: the readers of the kernel's counters, the
// per-sample maths, the watch and the text report. It may include common/ only: no X header,
// no draw/, widgets/ or app/.
//
// Readers of the kernel's queue counters: /sys/class/net, `tc -s qdisc show`, softnet_stat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One network interface's raw cumulative counters at one moment. Plain and fixed-size so that
// whole tables are copied with one block copy.
struct InterfaceStats {
    char name[64]; // NUL-terminated, at most 63 bytes
    uint64_t tx_queue_len;
    uint64_t rx_dropped;
    uint64_t tx_dropped;
    uint64_t rx_missed_errors;
    uint64_t fifo_errors;   // rx_fifo_errors + tx_fifo_errors
    uint64_t qdisc_backlog; // bytes, summed over the device's top-level qdiscs
    uint64_t qdisc_drops;   // packets, summed over the device's top-level qdiscs
    uint8_t unread;         // kUnread* bits: device counters that could not be read, left 0
};

// Bits of InterfaceStats::unread. A counter file that is missing reads as 0 and is not unread;
// one that exists but cannot be opened or read (no descriptors left, an I/O error, no
// permission) is, so that a failed read is never taken for a counter that went to 0.
enum : uint8_t {
    kUnreadTxQueueLen = 1,
    kUnreadRxDropped = 2,
    kUnreadTxDropped = 4,
    kUnreadRxMissed = 8,
    kUnreadFifo = 16, // either FIFO counter
};

// The errno of the first counter that could not be read (a file, or the class directory) in
// the last reading of read_interface_counters, or 0. Main thread only.
int counter_read_error();

constexpr int kMaxInterfaces = 128;

// How long tc may take and how much it may print before its output counts as none for the
// sample (a stuck netlink lock, a stand-in that never ends or never stops printing).
constexpr int kTcTimeoutMs = 2000;
constexpr std::size_t kTcMaxBytes = 4u << 20;

// Fills `table` (room for kMaxInterfaces records) from ROOT/sys/class/net and the output of
// `tc -s qdisc show`. Returns the number of records filled (0..128), or -1 when the
// directory cannot be opened. The first 128 interfaces in listing order are read; `seen`, when
// given, receives how many the directory lists in all; `qdisc_failed`, when given, whether the
// tc read failed (read_qdisc_stats returned -1, the qdisc fields are then 0). Main thread only:
// the counter files of the kernel's sysfs are kept open between calls (see
// read_interface_counters).
int read_interface_stats(InterfaceStats* table, const std::string& root = "/", int* seen = nullptr,
                         bool* qdisc_failed = nullptr);

// The sysfs half of read_interface_stats: names and the five device counters, qdisc fields 0.
// Same contract. On the kernel's sysfs the six counter files of each interface listed stay open
// and are read again at offset 0 by the next call; they are closed when the interface is no
// longer listed, when its directory entry changed (a device re-created or renamed under the
// name), when a read says the device is gone (then it is read afresh), and when another
// directory is read. Past RLIMIT_NOFILE less a reserve of 64, the files are opened for each
// reading, and an open that fails for want of descriptors closes every kept file first. The
// files of other trees (fixtures) are opened for each reading.
int read_interface_counters(InterfaceStats* table, const std::string& root = "/",
                            int* seen = nullptr);

// The tc half: adds the qdisc figures of `tc -s qdisc show` to table[0..n). tc is looked for
// once per run on PATH, then in /usr/sbin and /sbin, and started without a shell; run as root,
// a tc that others could have put or changed there is passed over (see trusted_by_root), and
// each one passed over is named once on standard error; when there is none,
// "tc not found: qdisc figures are 0" is said once on standard error. A `command` given
// runs with /bin/sh instead of tc (stand-ins in tests). Returns 0 when tc answered, also with no
// output at all, or when there is no tc to run; returns -1, adding nothing, when the read
// failed: tc could not be started, did not end its output and then itself within kTcTimeoutMs,
// printed more than kTcMaxBytes (it is then killed, with its process group and anything it
// left running), or ended with any status but 0 or by a signal, so that its output may be
// partial.
int read_qdisc_stats(InterfaceStats* table, int n, const char* command = nullptr);

// Sums the dropped and time_squeezed columns of ROOT/proc/net/softnet_stat over all CPUs.
// Returns 0 when at least one line was parsed; -1 when the file cannot be opened (out-values
// untouched) or no line parsed (out-values 0).
int read_softnet_stat(uint64_t& dropped, uint64_t& time_squeezed, const std::string& root = "/");
