// Each interface's own history over the samples held.
#include "stats/interface_history.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace {

template <typename T> void push_bounded(std::vector<T>& v, T value, std::size_t limit) {
    v.push_back(value);
    if (v.size() > limit) v.erase(v.begin(), v.end() - static_cast<long>(limit));
}

} // namespace

double device_drop_rate(const InterfaceRow& row) {
    return row.rx_drop_rate + row.tx_drop_rate + row.rx_missed_rate + row.fifo_error_rate;
}

void push_interface_sample(InterfaceHistories& histories, std::vector<InterfaceRow>& rows) {
    const std::size_t limit = std::max<std::size_t>(histories.limit, 1);
    const std::size_t held_before = histories.length;
    histories.length = std::min(held_before + 1, limit);

    std::unordered_map<std::string, std::size_t> by_name;
    for (std::size_t i = 0; i < histories.traces.size(); ++i)
        by_name.emplace(histories.traces[i].name, i);

    std::vector<InterfaceTrace> kept;
    kept.reserve(rows.size());
    for (InterfaceRow& row : rows) {
        InterfaceTrace trace;
        auto found = by_name.find(row.name);
        if (found != by_name.end() && !histories.traces[found->second].name.empty()) {
            trace = std::move(histories.traces[found->second]);
            // A second row of the same name (a table that lists a name twice) starts afresh.
            histories.traces[found->second].name.clear();
        } else {
            trace.name = row.name;
            trace.device_rate.assign(std::min(held_before, limit), 0.0);
            trace.qdisc_rate.assign(trace.device_rate.size(), 0.0);
            trace.drops.assign(trace.device_rate.size(), 0);
        }
        push_bounded(trace.device_rate, device_drop_rate(row), limit);
        push_bounded(trace.qdisc_rate, row.qdisc_drop_rate, limit);
        push_bounded(trace.drops, row.drop_increase, limit);
        row.recent_drops = std::accumulate(trace.drops.begin(), trace.drops.end(), uint64_t{0});
        kept.push_back(std::move(trace));
    }
    histories.traces = std::move(kept);
}

const InterfaceTrace* find_trace(const InterfaceHistories& histories, const std::string& name) {
    for (const InterfaceTrace& t : histories.traces)
        if (t.name == name) return &t;
    return nullptr;
}
