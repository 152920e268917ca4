// Connection tracking: /proc/net/stat/nf_conntrack (per-CPU rows of hexadecimal counters under
// a header of names) and the table's size from /proc/sys/net/netfilter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ConntrackReading {
    // The statistics file is there: without the nf_conntrack module it is not, and the stage
    // is "not loaded" rather than a stage without drops.
    bool loaded = false;
    // Summed over the CPU rows, found by the header's names.
    uint64_t drop = 0;          // new flows dropped: the table was full
    uint64_t early_drop = 0;    // older flows evicted to make room
    uint64_t insert_failed = 0; // flows that lost a race to be entered
    // nf_conntrack_count and nf_conntrack_max, when both can be read and max is not 0.
    bool size_known = false;
    uint64_t count = 0;
    uint64_t max = 0;
};

// Parses the statistics file: the first line names the columns, every later line with a
// hexadecimal number in each named column is one CPU, and the drop, early_drop and
// insert_failed columns are summed over them. False when the header lacks all three names.
bool parse_conntrack_stat(std::string_view text, ConntrackReading& out);

// Reads ROOT/proc/net/stat/nf_conntrack and, when it is there, the table's count and max.
ConntrackReading read_conntrack(const std::string& root = "/");

// The table's use in whole percent of max, rounded down (a full table reads 100); 0 when the
// size is not known.
uint64_t conntrack_use_percent(const ConntrackReading& reading);
