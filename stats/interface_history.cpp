// Each interface's own history over the samples held.
#include "stats/interface_history.h"

#include <algorithm>
#include <unordered_map>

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
    const std::size_t limit = std::max<std::size_t>(histories.limit, 1);
    const std::size_t held_before = std::min(histories.length, limit);
    histories.length = std::min(held_before + 1, limit);

    std::vector<InterfaceTrace>& old = histories.traces;
    std::vector<bool> taken(old.size(), false);
    // Rows mostly come in the order of the sample before: the trace at the same place is tried
    // first, and the index by name is built only when one is not there.
    std::unordered_map<std::string, std::size_t> by_name;
    auto find_old = [&](std::size_t at, const std::string& name) -> long {
        if (at < old.size() && !taken[at] && old[at].name == name) return static_cast<long>(at);
        if (by_name.empty())
            for (std::size_t i = 0; i < old.size(); ++i)
                by_name.emplace(old[i].name, i);
        const auto found = by_name.find(name);
        if (found == by_name.end() || taken[found->second]) return -1;
        return static_cast<long>(found->second);
    };

    std::vector<InterfaceTrace> kept;
    kept.reserve(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        InterfaceRow& row = rows[r];
        InterfaceTrace trace;
        // A second row of the same name (a table that lists a name twice) starts afresh.
        if (const long j = find_old(r, row.name); j >= 0) {
            taken[static_cast<std::size_t>(j)] = true;
            trace = std::move(old[static_cast<std::size_t>(j)]);
        } else {
            trace.name = row.name;
            trace.device_rate.assign(held_before, 0.0);
            trace.qdisc_rate.assign(held_before, 0.0);
            trace.drops.assign(held_before, 0);
        }
        push_bounded(trace.device_rate, device_drop_rate(row), limit);
        push_bounded(trace.qdisc_rate, row.qdisc_drop_rate, limit);
        trace.recent += row.drop_increase;
        trace.drops.push_back(row.drop_increase);
        while (trace.drops.size() > limit) {
            trace.recent -= trace.drops.front();
            trace.drops.pop_front();
        }
        row.recent_drops = trace.recent;
        kept.push_back(std::move(trace));
    }
    histories.traces = std::move(kept);
}

const InterfaceTrace* find_trace(const InterfaceHistories& histories, const std::string& name) {
    for (const InterfaceTrace& t : histories.traces)
        if (t.name == name) return &t;
    return nullptr;
}
