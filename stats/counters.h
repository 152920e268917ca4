// stats/: the counters and what is made of them: the readers of the kernel's counters, the
// per-sample maths, the watch and the text report. It may include common/ only: no X header,
// no draw/, widgets/ or app/.
//
// Readers of the kernel's queue counters: rtnetlink, /sys/class/net, `tc -s qdisc show`,
// softnet_stat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "stats/qdisc_figures.h"

// One network interface's raw cumulative counters at one moment. Plain and fixed-size so that
// whole tables are copied with one block copy.
struct InterfaceStats {
    char name[64];   // NUL-terminated, at most 63 bytes
    int32_t ifindex; // the kernel's index of the device, 0 when not known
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

// How long tc may take and how much it may print before its output counts as none for the
// sample (a stuck netlink lock, a stand-in that never ends or never stops printing).
constexpr int kTcTimeoutMs = 2000;
constexpr std::size_t kTcMaxBytes = 4u << 20;

// One reading of every interface, with what is known of its qdiscs.
struct InterfaceReading {
    std::vector<InterfaceStats> interfaces;
    std::vector<QdiscRecord> qdiscs; // each qdisc on its own, when per_qdisc
    bool per_qdisc = false;          // the qdisc figures came from the kernel's qdisc dump
    bool qdisc_failed = false;       // the tc read failed: the qdisc fields are 0
};

// Reads every interface, however many. Where ROOT/sys/class/net is the kernel's sysfs, the
// interfaces and their qdiscs come from the kernel's rtnetlink dumps (dump_links, dump_qdiscs:
// exact 64-bit device counters, each qdisc's own figures, the interface's index), in the
// kernel's order; the qdiscs are joined to their interface by index (device_qdiscs). When the
// kernel refuses a dump (no netlink socket, or not allowed), which standard error hears once
// per run, the files under /sys/class/net and `tc -s qdisc show` are read instead from then
// on; a dump that fails otherwise leaves only that reading to them. A tree put in the place of
// the kernel's sysfs (a fixture) is always read that way. Returns the number of interfaces,
// or -1 when ROOT/sys/class/net cannot be opened. Main thread only.
int read_interfaces(InterfaceReading& out, const std::string& root = "/");

// The files of ROOT/sys/class/net: every interface in listing order, with its name, index and
// five device counters, qdisc fields 0. Returns the number read, or -1 when the directory
// cannot be opened. On the kernel's sysfs the seven files (six counters and the index) of each
// interface listed stay open and are read again at offset 0 by the next call; they are closed
// when the interface is no longer listed, when its directory entry changed (a device
// re-created or renamed under the name), when a read says the device is gone (then it is read
// afresh), and when another directory is read. Past RLIMIT_NOFILE less a reserve of 64, the
// files are opened for each reading, and an open that fails for want of descriptors closes
// every kept file first. The files of other trees (fixtures) are opened for each reading.
int read_interface_counters(std::vector<InterfaceStats>& table, const std::string& root = "/");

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
