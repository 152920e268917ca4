// Counter readings written as a list of interfaces, and the sample between two of them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "stats/sampling.h"

struct Counters {
    const char* name;
    uint64_t rx = 0, tx = 0, missed = 0, fifo = 0, qdisc = 0, backlog = 0, txqlen = 1000;
};

// A reading is a table of records plus a count, as the reader fills it.
struct Reading {
    std::vector<InterfaceStats> table;
    int count = 0;

    Reading(std::initializer_list<Counters> list) {
        for (const Counters& c : list) {
            InterfaceStats& s = table.emplace_back();
            ++count;
            std::snprintf(s.name, sizeof s.name, "%s", c.name);
            s.rx_dropped = c.rx;
            s.tx_dropped = c.tx;
            s.rx_missed_errors = c.missed;
            s.fifo_errors = c.fifo;
            s.qdisc_drops = c.qdisc;
            s.qdisc_backlog = c.backlog;
            s.tx_queue_len = c.txqlen;
        }
    }
};

inline SampleFigures sample(const Reading& prev, const Reading& fresh, SoftnetReading prev_net = {},
                            SoftnetReading fresh_net = {}) {
    return compute_sample(prev.table.data(), prev.count, fresh.table.data(), fresh.count, prev_net,
                          fresh_net);
}
