// Each interface's own history over the samples held.
#include "stats/interface_history.h"

#include <algorithm>

namespace {

// Appends a value and drops the oldest while more than `limit` are held.
template <typename T> void push_bounded(std::deque<T>& d, T value, std::size_t limit) {
    d.push_back(value);
    while (d.size() > limit)
        d.pop_front();
}

} // namespace

double device_drop_rate(const InterfaceRow& row) {
    return row.rx_drop_rate + row.tx_drop_rate + row.rx_missed_rate + row.fifo_error_rate;
}

void push_interface_sample(InterfaceHistories& histories, std::vector<InterfaceRow>& rows) {
    // At least 1, so that the trimming below cannot drop the value just pushed.
    const std::size_t limit = std::max<std::size_t>(histories.limit, 1);
    // Clamped because the limit may have shrunk since the last sample. With length 120 and limit
    // 60, a new trace starts with 60 zeros, and its first push trims it back to 60, the length the
    // older traces also end at.
    const std::size_t held_before = std::min(histories.length, limit);
    histories.length = std::min(held_before + 1, limit);
    const uint64_t sample = ++histories.samples;

    for (InterfaceRow& row : rows) {
        auto [at, added] = histories.traces.try_emplace(row.name);
        InterfaceTrace& trace = at->second;
        if (added) {
            // Zeros for the samples held from before it appeared.
            trace.name = row.name;
            trace.device_rate.assign(held_before, 0.0);
            trace.qdisc_rate.assign(held_before, 0.0);
            trace.drops.assign(held_before, 0);
        } else if (trace.sample == sample) {
            // The first row already stamped this trace, and pushing again would make it one sample
            // longer than the others.
            row.recent_drops = trace.recent;
            continue;
        }
        trace.sample = sample;
        push_bounded(trace.device_rate, device_drop_rate(row), limit);
        push_bounded(trace.qdisc_rate, row.qdisc_drop_rate, limit);
        trace.recent += row.drop_increase;
        trace.drops.push_back(row.drop_increase);
        // Keeps recent equal to the sum of drops. With limit 3, drops 5, 0, 2 and an increase of
        // 4, the sum goes from 7 to 11, then to 6 as the 5 leaves.
        while (trace.drops.size() > limit) {
            trace.recent -= trace.drops.front();
            trace.drops.pop_front();
        }
        row.recent_drops = trace.recent;
    }
    std::erase_if(histories.traces,
                  [sample](const auto& entry) { return entry.second.sample != sample; });
}

const InterfaceTrace* find_trace(const InterfaceHistories& histories, const std::string& name) {
    const auto found = histories.traces.find(name);
    return found == histories.traces.end() ? nullptr : &found->second;
}
