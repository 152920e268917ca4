// Per-sample maths over two counter readings: increases, rates, ranking and the histories.
#include "stats/sampling.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <cstring>

#include "stats/interface_index.h"
#include "stats/ranking.h"

namespace {

// Callers turn the result into a std::size_t, where a negative count would become an enormous
// size, so it is cut to 0 first.
int clamp_count(int count) {
    return std::max(count, 0);
}

// The qdisc drop increase of device `ifindex` among `devices` (ascending ifindex), 0 if absent.
uint64_t device_increase(const std::vector<DeviceQdiscs>& devices, int32_t ifindex) {
    auto it =
        std::lower_bound(devices.begin(), devices.end(), ifindex,
                         [](const DeviceQdiscs& d, int32_t wanted) { return d.ifindex < wanted; });
    // The search stops at the first device whose ifindex is not below the wanted one, so equality
    // still has to be checked: with devices 2 and 5, looking for 3 lands on 5 and must give 0.
    return it != devices.end() && it->ifindex == ifindex ? it->drop_increase : 0;
}

// The increase of a cumulative counter, 0 when it went down (reset, re-created device, wrap).
uint64_t clamped_increase(uint64_t current, uint64_t previous) {
    // The test comes before the subtraction because unsigned values wrap: going from 9 to 5 would
    // otherwise read as nearly 2^64 drops.
    return current < previous ? 0 : current - previous;
}

// The same as a rate's numerator.
double increase_as_double(uint64_t current, uint64_t previous) {
    // Subtracting as integers first keeps small increases exact; a double cannot hold every whole
    // number above 2^53, so converting the two totals first could lose them.
    return static_cast<double>(clamped_increase(current, previous));
}

// Samples wait for a quiet second, so readings may lie several seconds apart; a time that
// cannot divide counts as one second.
double usable_seconds(double seconds) {
    // NaN fails the first comparison, while infinity passes it and needs the second test.
    return seconds > 0.0 && std::isfinite(seconds) ? seconds : 1.0;
}

} // namespace

uint64_t drop_total_of(const InterfaceStats& s) {
    return s.rx_dropped + s.tx_dropped + s.rx_missed_errors + s.fifo_errors + s.qdisc_drops;
}

uint64_t drop_increase_of(const InterfaceStats& prev, const InterfaceStats& fresh,
                          bool with_qdisc) {
    // Each counter is clamped before the sum. If rx_dropped falls from 100 to 10 while tx_dropped
    // rises from 5 to 8, the result is 3; comparing the sums 105 and 18 would give 0.
    uint64_t sum = clamped_increase(fresh.rx_dropped, prev.rx_dropped) +
                   clamped_increase(fresh.tx_dropped, prev.tx_dropped) +
                   clamped_increase(fresh.rx_missed_errors, prev.rx_missed_errors) +
                   clamped_increase(fresh.fifo_errors, prev.fifo_errors);
    if (with_qdisc) sum += clamped_increase(fresh.qdisc_drops, prev.qdisc_drops);
    return sum;
}

InterfaceStats comparable_previous(const InterfaceStats& prev, const InterfaceStats& fresh) {
    InterfaceStats old = prev;
    // A flag in either record is enough, since one missing end makes the difference meaningless.
    // If fifo_errors was unread before (0) and now reads 500, the old value becomes 500 and the
    // increase 0, not 500.
    const uint8_t unknown = prev.unread | fresh.unread;
    if (unknown & kUnreadTxQueueLen) old.tx_queue_len = fresh.tx_queue_len;
    if (unknown & kUnreadRxDropped) old.rx_dropped = fresh.rx_dropped;
    if (unknown & kUnreadTxDropped) old.tx_dropped = fresh.tx_dropped;
    if (unknown & kUnreadRxMissed) old.rx_missed_errors = fresh.rx_missed_errors;
    if (unknown & kUnreadFifo) old.fifo_errors = fresh.fifo_errors;
    return old;
}

void hold_unread_counters(InterfaceStats* fresh, int fresh_count, const InterfaceStats* prev,
                          int prev_count) {
    fresh_count = fresh ? clamp_count(fresh_count) : 0;
    bool any = false;
    // Looks for an unread counter first, so that no index is built when every record was read in
    // full.
    for (int i = 0; i < fresh_count && !any; ++i)
        any = fresh[i].unread != 0;
    if (!any) return;
    const InterfaceIndex previous(prev,
                                  prev ? static_cast<std::size_t>(clamp_count(prev_count)) : 0);
    for (int i = 0; i < fresh_count; ++i) {
        InterfaceStats& cur = fresh[i];
        const int j = cur.unread ? previous.find(cur) : -1;
        if (j < 0) continue;
        const InterfaceStats& old = prev[j];
        // Taken over only where the previous value itself was read.
        const uint8_t held = cur.unread & static_cast<uint8_t>(~old.unread);
        // Only the counters flagged in held are overwritten; those that were read keep their fresh
        // values.
        if (held & kUnreadTxQueueLen) cur.tx_queue_len = old.tx_queue_len;
        if (held & kUnreadRxDropped) cur.rx_dropped = old.rx_dropped;
        if (held & kUnreadTxDropped) cur.tx_dropped = old.tx_dropped;
        if (held & kUnreadRxMissed) cur.rx_missed_errors = old.rx_missed_errors;
        if (held & kUnreadFifo) cur.fifo_errors = old.fifo_errors;
        // Clears just the flags that were filled. If both missed and fifo are unread now and fifo
        // was unread before too, missed is held and cleared while fifo stays flagged, so
        // comparable_previous still cancels it.
        cur.unread = static_cast<uint8_t>(cur.unread & ~held);
    }
}

SampleFigures compute_sample(const InterfaceStats* prev, int prev_count,
                             const InterfaceStats* fresh, int fresh_count,
                             const SoftnetReading& prev_softnet,
                             const SoftnetReading& fresh_softnet, double seconds,
                             const std::vector<bool>* prev_qdisc_known,
                             const std::vector<DeviceQdiscs>* qdisc_increases) {
    SampleFigures f;
    // Settled once here, so that every rate below shares one divisor that is finite and above
    // zero.
    seconds = usable_seconds(seconds);
    prev_count = prev ? clamp_count(prev_count) : 0;
    fresh_count = fresh ? clamp_count(fresh_count) : 0;
    f.rows.reserve(static_cast<std::size_t>(fresh_count));
    const InterfaceIndex previous(prev, static_cast<std::size_t>(prev_count));
    for (int i = 0; i < fresh_count; ++i) {
        const InterfaceStats& cur = fresh[i];
        InterfaceRow row;
        // strnlen keeps the read inside the name field even when no terminating zero is found in
        // it.
        row.name.assign(cur.name, strnlen(cur.name, sizeof cur.name));
        row.ifindex = cur.ifindex;
        row.tx_queue_len = cur.tx_queue_len;
        row.qdisc_backlog = cur.qdisc_backlog;
        row.qdisc_drops = cur.qdisc_drops;
        row.drop_total = drop_total_of(cur);
        // An interface without a previous record skips this block, so the totals it arrives with
        // are not mistaken for drops of this sample.
        if (const int j = previous.find(cur); j >= 0) {
            const InterfaceStats comparable = comparable_previous(prev[j], cur);
            const InterfaceStats* old = &comparable;
            row.rx_drop_rate = increase_as_double(cur.rx_dropped, old->rx_dropped) / seconds;
            row.tx_drop_rate = increase_as_double(cur.tx_dropped, old->tx_dropped) / seconds;
            row.rx_missed_rate =
                increase_as_double(cur.rx_missed_errors, old->rx_missed_errors) / seconds;
            row.fifo_error_rate = increase_as_double(cur.fifo_errors, old->fifo_errors) / seconds;
            // A null pointer means every record counts as known, while an index beyond the vector
            // counts as not known.
            const bool known = prev_qdisc_known == nullptr ||
                               (static_cast<std::size_t>(j) < prev_qdisc_known->size() &&
                                (*prev_qdisc_known)[static_cast<std::size_t>(j)]);
            // Qdisc figures not read this time (held from before) count no drops; per-qdisc
            // increases, when given, count each qdisc on its own.
            uint64_t qdisc_increase = 0;
            // When the figures are not known the increase stays 0, even if per-qdisc increases
            // were passed. A device absent from those increases also gives 0; there is no fallback
            // to the summed counter.
            if (known)
                qdisc_increase = qdisc_increases
                                     ? device_increase(*qdisc_increases, cur.ifindex)
                                     : clamped_increase(cur.qdisc_drops, old->qdisc_drops);
            row.qdisc_drop_rate = static_cast<double>(qdisc_increase) / seconds;
            // Passing false leaves the qdisc part out, because it was chosen above and would be
            // counted twice. The increase is not divided: 30 drops over 2 seconds add 30 here but
            // 15 to the rate.
            row.drop_increase = drop_increase_of(*old, cur, false) + qdisc_increase;
            f.drop_increase += row.drop_increase;
        }
        f.device_rate += device_drop_rate(row);
        f.qdisc_rate += row.qdisc_drop_rate;
        f.rows.push_back(std::move(row));
    }
    f.drop_rate = f.device_rate + f.qdisc_rate;
    rank_rows(f.rows);
    // Both readings must have succeeded; a failed one has no total to compare with, so the softnet
    // figures then stay 0.
    if (prev_softnet.ok && fresh_softnet.ok) {
        f.softnet_dropped_increase = clamped_increase(fresh_softnet.dropped, prev_softnet.dropped);
        f.softnet_squeezed_increase =
            clamped_increase(fresh_softnet.squeezed, prev_softnet.squeezed);
        f.softnet_rate = static_cast<double>(f.softnet_dropped_increase) / seconds;
    }
    return f;
}

void hold_qdisc_figures(InterfaceStats* fresh, int fresh_count, bool tc_answered,
                        const InterfaceStats* prev, int prev_count,
                        const std::vector<bool>& prev_known, std::vector<bool>& fresh_known) {
    fresh_count = fresh ? clamp_count(fresh_count) : 0;
    // Resizes and overwrites whatever the caller's vector held; when the read answered, these
    // flags are already final.
    fresh_known.assign(static_cast<std::size_t>(fresh_count), tc_answered);
    if (tc_answered) return;
    const InterfaceIndex previous(prev,
                                  prev ? static_cast<std::size_t>(clamp_count(prev_count)) : 0);
    for (int i = 0; i < fresh_count; ++i) {
        const int j = previous.find(fresh[i]);
        // The flag is inherited, so it survives several failed reads in a row, while an interface
        // that first appears during a failure stays not known until a read answers.
        fresh_known[static_cast<std::size_t>(i)] =
            j >= 0 && static_cast<std::size_t>(j) < prev_known.size() &&
            prev_known[static_cast<std::size_t>(j)];
        if (j < 0) continue;
        // Holding the old value defers drops instead of losing them: 40, a failed read held at 40,
        // then 55 counts 0 and then 15.
        fresh[i].qdisc_backlog = prev[j].qdisc_backlog;
        fresh[i].qdisc_drops = prev[j].qdisc_drops;
    }
}

uint64_t per_second(uint64_t increase, double seconds) {
    // llround rounds halves away from zero, so 5 over 2 seconds gives 3.
    return static_cast<uint64_t>(
        std::llround(static_cast<double>(increase) / usable_seconds(seconds)));
}

bool compare_rows_by_total(const InterfaceRow& a, const InterfaceRow& b) {
    return a.drop_total > b.drop_total;
}

void rank_rows(std::vector<InterfaceRow>& rows) {
    // Sorting positions rather than the rows themselves moves each row once, not once per swap.
    std::array<uint32_t, 256> small;
    std::vector<uint32_t> large;
    // Up to 256 rows are ordered in the stack array; beyond that the vector is resized before its
    // address is taken, since resizing may move its storage.
    uint32_t* order = small.data();
    if (rows.size() > small.size()) {
        large.resize(rows.size());
        order = large.data();
    }
    const uint32_t n = static_cast<uint32_t>(rows.size());
    for (uint32_t i = 0; i < n; ++i)
        order[i] = i;
    // The comparator reads rows by position, so rows must stay untouched until the sort ends.
    std::sort(order, order + n,
              [&rows](uint32_t a, uint32_t b) { return ranks_above(rows[a], rows[b]); });
    std::vector<InterfaceRow> ranked;
    ranked.reserve(n);
    // Each position occurs once in order, so no row is moved from twice. An order of 2, 0, 1 puts
    // the third row first.
    for (uint32_t i = 0; i < n; ++i)
        ranked.push_back(std::move(rows[order[i]]));
    rows.swap(ranked);
}

std::vector<InterfaceRow> select_rows(const std::vector<InterfaceRow>& ranked, int limit,
                                      bool show_all) {
    std::vector<InterfaceRow> chosen;
    // The limit is raised to 0 before the conversion, as a negative one would turn into a huge
    // size.
    chosen.reserve(std::min(ranked.size(), static_cast<std::size_t>(std::max(limit, 0))));
    for (const InterfaceRow& row : ranked) {
        // Tested before adding, so a limit of 0 or less returns nothing. Skipped rows do not use
        // up the limit: totals 9, 0, 4 with limit 2 give 9 and 4.
        if (static_cast<int>(chosen.size()) >= limit) break;
        if (show_all || row.drop_total != 0) chosen.push_back(row);
    }
    return chosen;
}

int parse_top_limit(const char* text) {
    if (!text) return 1;
    // The character tests are undefined for negative values, which a plain char may hold, hence
    // the unsigned view.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (std::isspace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Anything above the upper clamp reads the same, so accumulation stops there: no overflow.
    long value = 0;
    for (; std::isdigit(*p); ++p)
        if (value <= kMaxTopLimit) value = value * 10 + (*p - '0');
    if (negative) value = -value;
    // Text without digits leaves 0 and "-7" leaves -7; both come out as 1.
    return static_cast<int>(std::clamp<long>(value, 1, kMaxTopLimit));
}

void push_history(std::vector<double>& history, double value) {
    history.push_back(value);
    if (history.size() > kHistoryLength)
        history.erase(history.begin(), history.end() - static_cast<long>(kHistoryLength));
}

void apply_sample(MonitorState& state, const SampleFigures& figures) {
    // The copy is passed on with std::move to pick the other overload; passed as a plain name it
    // would call this one again without end.
    SampleFigures copy = figures;
    apply_sample(state, std::move(copy));
}

void apply_sample(MonitorState& state, SampleFigures&& figures) {
    state.rows = std::move(figures.rows);
    // Must come before ranking, because it gives the rows the recent drops that rank_rows sorts
    // by.
    push_interface_sample(state.interfaces, state.rows);
    rank_rows(state.rows);
    if (figures.drop_rate > state.peak_drop_rate) state.peak_drop_rate = figures.drop_rate;
    state.total_drops += figures.drop_increase;
    // Each call adds one value to all three histories, so equal positions belong to the same
    // sample.
    push_history(state.drop_history, figures.device_rate);
    push_history(state.qdisc_history, figures.qdisc_rate);
    push_history(state.softnet_history, figures.softnet_rate);
    state.sample_count += 1;
}

void push_sample_label(MonitorState& state, std::string label) {
    state.sample_labels.push_back(std::move(label));
    // Trimmed by the same rule as push_history, so labels stay aligned with the histories as long
    // as one label follows each sample.
    if (state.sample_labels.size() > kHistoryLength)
        state.sample_labels.erase(state.sample_labels.begin(),
                                  state.sample_labels.end() - static_cast<long>(kHistoryLength));
}

std::string softnet_status_text(const SoftnetReading& reading, uint64_t dropped_increase,
                                uint64_t squeezed_increase) {
    // Large enough for the longest line: four numbers of at most 20 digits plus the fixed words
    // stay well under 256.
    char text[256];
    if (reading.ok)
        std::snprintf(text, sizeof text,
                      "softnet backlog: dropped=%llu (+%llu/s) time_squeezed=%llu (+%llu/s)",
                      static_cast<unsigned long long>(reading.dropped),
                      static_cast<unsigned long long>(dropped_increase),
                      static_cast<unsigned long long>(reading.squeezed),
                      static_cast<unsigned long long>(squeezed_increase));
    else
        std::snprintf(text, sizeof text, "softnet backlog: /proc/net/softnet_stat not available");
    return text;
}
