// /proc/net/softnet_stat per CPU: every column the kernel gives, by position.
//
// The file is host-wide: every network namespace sees the same CPUs and the same figures. One
// line per online CPU, hexadecimal columns. Kernels up to 5.9 give 11 columns (the last three
// of them received_rps and flow_limit_count after a zero collision column); 5.10 adds the
// backlog length and the CPU's own number (13, as in Debian 12); later kernels split the
// backlog into its input and process queues (15). Columns beyond those are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SoftnetCpu {
    int cpu = 0;                   // the CPU's number: column 13 when given, else the line's index
    int columns = 0;               // how many columns the line had
    uint64_t processed = 0;        // column 1: packets taken from the backlog
    uint64_t dropped = 0;          // column 2: packets dropped because the backlog was full
    uint64_t time_squeezed = 0;    // column 3: receive runs that ended with work left
    uint64_t cpu_collision = 0;    // column 9: always 0 on current kernels
    uint64_t received_rps = 0;     // column 10: RPS wake-ups sent to this CPU
    uint64_t flow_limit_count = 0; // column 11: packets dropped by the flow limit
    uint64_t backlog_len = 0;      // column 12: packets queued now (5.10 and later)
    uint64_t input_qlen = 0;       // column 14: of them in the input queue (later kernels)
    uint64_t process_qlen = 0;     // column 15: of them in the process queue (later kernels)

    bool has_backlog() const { return columns >= 12; }
    bool has_cpu_number() const { return columns >= 13; }
};

// Parses the file's text. A line counts when it starts with at least three hexadecimal columns;
// a column that is not a hexadecimal number ends the line's columns there (the figures past it
// stay 0). Other lines are skipped and do not take up an index.
std::vector<SoftnetCpu> parse_softnet_cpus(std::string_view text);

// Reads ROOT/proc/net/softnet_stat. False when it cannot be read or no line counts.
bool read_softnet_cpus(std::vector<SoftnetCpu>& cpus, const std::string& root = "/");
