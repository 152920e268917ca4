// The queues beyond the device: softnet per CPU, the sockets' buffers and listen queues, and
// connection tracking. One reading of all of them, the figures between two readings, and the
// report lines that show them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stats/conntrack_stat.h"
#include "stats/net_counters.h"
#include "stats/softnet_cpus.h"

// The stages' cumulative counters at one moment. Sockets and connection tracking are those of
// the program's network namespace; softnet is the host's.
struct StageReading {
    bool softnet_ok = false;
    std::vector<SoftnetCpu> cpus;
    // /proc/net/snmp gave the Udp table; IPv6's Udp6 figures are added when snmp6 has them.
    bool udp_ok = false;
    uint64_t udp_rcvbuf_errors = 0; // UdpRcvbufErrors + Udp6RcvbufErrors
    uint64_t udp_sndbuf_errors = 0; // UdpSndbufErrors + Udp6SndbufErrors
    // /proc/net/netstat gave the TcpExt table, which counts IPv4 and IPv6 together.
    bool tcp_ok = false;
    uint64_t listen_overflows = 0; // TcpExtListenOverflows: the accept queue was full
    uint64_t listen_drops = 0;     // TcpExtListenDrops: every drop at a listener, overflows too
    uint64_t backlog_drops = 0;    // TcpExtTCPBacklogDrop: a socket's backlog was full
    ConntrackReading conntrack;
};

// The socket figures of a counter table (the net_counters names).
void take_socket_counters(const NetCounters& counters, const NetCounterFiles& files,
                          StageReading& out);

// Reads every stage under ROOT.
StageReading read_stages(const std::string& root = "/");

// A cumulative counter and its increase since the previous reading (0 when it went down or
// there was none).
struct StageCounter {
    uint64_t total = 0;
    uint64_t increase = 0;
};

// One CPU's softnet drops in one sample.
struct CpuDrops {
    int cpu = 0;
    uint64_t increase = 0;
};

struct StageFigures {
    double seconds = 1.0; // between the two readings; a time that cannot divide counts as one
    bool softnet_ok = false;
    // The CPU shown: the one dropping most in this sample, else squeezing most, else the one
    // with the most drops and then squeezes so far; the lowest number among equals.
    SoftnetCpu cpu;
    StageCounter cpu_dropped, cpu_squeezed, cpu_flow_limit;
    std::vector<CpuDrops> cpu_drops; // every CPU that dropped in this sample, by number
    bool udp_ok = false;
    StageCounter udp_rcvbuf, udp_sndbuf;
    bool tcp_ok = false;
    StageCounter listen_overflows, listen_drops, backlog_drops;
    bool conntrack_loaded = false;
    StageCounter conntrack_drop, conntrack_early_drop, conntrack_insert_failed;
    bool conntrack_size_known = false;
    uint64_t conntrack_use_percent = 0;
};

// The figures of `fresh` against `prev`, read `seconds` apart. Without `have_prev` (the first
// reading of a watch) every increase is 0. CPUs are matched by their number.
StageFigures compute_stages(const StageReading& prev, const StageReading& fresh, double seconds,
                            bool have_prev = true);

// The increase as a whole number per second, rounded to the nearest.
uint64_t stage_per_second(uint64_t increase, double seconds);

// The report's stage lines, in the `name: key=value (+N/s)` form of the softnet line:
//   softnet cpu: cpu=1 dropped=965000 (+965/s) time_squeezed=3 (+0/s) flow_limit=0 (+0/s) backlog=0
//   udp receive buffer: errors=2000 (+2000/s)
//   udp send buffer: errors=0 (+0/s)
//   tcp listen: overflows=60 (+60/s) drops=60 (+60/s)
//   tcp backlog: dropped=0 (+0/s)
//   conntrack: drop=0 (+0/s) early_drop=0 (+0/s) insert_failed=0 (+0/s) use=12%
// backlog= only where the kernel gives it; use=unknown when the table's size cannot be read;
// "... not available" for a file that cannot be read, "conntrack: not loaded" without it.
std::vector<std::string> stage_lines(const StageFigures& f);

// The same figures in one line for the window, rates only:
//   softnet cpu 1: +965/s, squeezed +0/s  udp rcvbuf +0/s  udp sndbuf +0/s  tcp listen +0/s
//   tcp backlog +0/s  conntrack +0/s, use 1%
// (one line; "n/a" for a file that cannot be read, "conntrack not loaded" without it).
std::string stage_panel_text(const StageFigures& f);
