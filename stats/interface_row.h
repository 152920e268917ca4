// One interface in one sample, as the table and the report show it, and the bounds every
// history and table keeps to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One interface in one sample, as ranked and shown. The rates are the increases since the
// previous reading divided by the seconds between the two readings.
struct InterfaceRow {
    std::string name;
    int32_t ifindex = 0; // the kernel's index of the device, 0 when not known
    uint64_t tx_queue_len = 0;
    double rx_drop_rate = 0.0;
    double tx_drop_rate = 0.0;
    double rx_missed_rate = 0.0;
    double fifo_error_rate = 0.0;
    uint64_t qdisc_backlog = 0;   // current, not a difference
    uint64_t qdisc_drops = 0;     // current cumulative count, not a difference
    uint64_t drop_total = 0;      // current cumulative sum of all drop counters, modulo 2^64
    double qdisc_drop_rate = 0.0; // increase of qdisc_drops per second
    uint64_t drop_increase = 0;   // this sample's drops: device counters and qdisc, as D counts
    uint64_t recent_drops = 0;    // drops over the samples the history holds: the ranking key
};

constexpr std::size_t kHistoryLength = 120;
constexpr int kMaxTopLimit = 128;
