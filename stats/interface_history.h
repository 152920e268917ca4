// Each interface's own history over the samples the graph holds: its device and qdisc drops per
// second for its graph, and its drops per sample for the ranking of the loss of now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "stats/interface_row.h"

// One interface's history, oldest first, as long as the history of the whole host: an
// interface that appeared later has zeros before it appeared.
struct InterfaceTrace {
    std::string name;
    std::deque<double> device_rate; // the four device counters' rates, summed
    std::deque<double> qdisc_rate;
    std::deque<uint64_t> drops; // drop_increase of each sample
    uint64_t recent = 0;        // the sum of `drops`
    uint64_t sample = 0;        // the last sample that saw this interface
};

struct InterfaceHistories {
    std::unordered_map<std::string, InterfaceTrace> traces; // by name
    std::size_t length = 0;                                 // samples held, at most `limit`
    std::size_t limit = kHistoryLength;
    uint64_t samples = 0; // samples pushed
};

// Adds one sample: each row's figures go onto its interface's trace (a new trace for a new
// name), the oldest sample goes once more than `limit` are held, and the traces of interfaces
// not in the sample go. Then every row's recent_drops is the sum of its trace's drops. A name
// that comes twice in one sample keeps the figures of its first row.
void push_interface_sample(InterfaceHistories& histories, std::vector<InterfaceRow>& rows);

// The trace of an interface, or none.
const InterfaceTrace* find_trace(const InterfaceHistories& histories, const std::string& name);

// The device drops per second of a row: its four device counters' rates summed.
double device_drop_rate(const InterfaceRow& row);
