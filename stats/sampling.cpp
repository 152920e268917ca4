// Per-sample maths over two counter readings, ranking, the histories and the MonitorState.
#include "stats/sampling.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <ctime>

#include "stats/monitor_view.h"
#include "stats/report.h"

namespace {

int clamp_count(int count) {
    return std::clamp(count, 0, kMaxInterfaces);
}

// The increase of a cumulative counter, 0 when it went down (reset, re-created device, wrap).
double increase_of(uint64_t current, uint64_t previous) {
    return current < previous ? 0.0 : static_cast<double>(current - previous);
}

// Samples wait for a quiet second, so readings may lie several seconds apart; a time that
// cannot divide counts as one second.
double usable_seconds(double seconds) {
    return seconds > 0.0 && std::isfinite(seconds) ? seconds : 1.0;
}

double monotonic_seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double (*sample_clock)() = monotonic_seconds;

uint64_t clamped_increase(uint64_t current, uint64_t previous) {
    return current < previous ? 0 : current - previous;
}

// Names are compared within the record's 64 bytes, so a record without its NUL cannot run on.
bool same_name(const InterfaceStats& a, const InterfaceStats& b) {
    return std::strncmp(a.name, b.name, sizeof a.name) == 0;
}

// FNV-1a over the name's bytes: equal names have equal keys.
uint64_t name_key(const InterfaceStats& s) {
    uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < sizeof s.name && s.name[i] != '\0'; ++i) {
        h ^= static_cast<unsigned char>(s.name[i]);
        h *= 1099511628211ull;
    }
    return h;
}

// Finds the first record of a table with a given name. An open-addressing index of twice the
// table's capacity, filled in table order and keeping the first of equal names, answers what a
// linear search from the start would, without 128 x 128 string comparisons per sample.
class NameIndex {
  public:
    NameIndex(const InterfaceStats* table, int count) : table_(table) {
        slots_.fill(-1);
        for (int i = 0; i < count; ++i) {
            const uint64_t key = name_key(table[i]);
            std::size_t s = slot_for(key, table[i]);
            if (slots_[s] < 0) {
                slots_[s] = static_cast<int16_t>(i);
                keys_[s] = key;
            }
        }
    }

    // The index of the first record with this name, or -1.
    int find(const InterfaceStats& wanted) const {
        return slots_[slot_for(name_key(wanted), wanted)];
    }

  private:
    static constexpr std::size_t kSlots = 2 * kMaxInterfaces; // a power of two
    static_assert((kSlots & (kSlots - 1)) == 0);

    // The slot holding this name, or the free slot where it would go.
    std::size_t slot_for(uint64_t key, const InterfaceStats& wanted) const {
        std::size_t s = static_cast<std::size_t>(key) & (kSlots - 1);
        while (slots_[s] >= 0 && !(keys_[s] == key && same_name(table_[slots_[s]], wanted)))
            s = (s + 1) & (kSlots - 1);
        return s;
    }

    const InterfaceStats* table_;
    std::array<int16_t, kSlots> slots_;
    std::array<uint64_t, kSlots> keys_;
};

} // namespace

uint64_t drop_total_of(const InterfaceStats& s) {
    return s.rx_dropped + s.tx_dropped + s.rx_missed_errors + s.fifo_errors + s.qdisc_drops;
}

uint64_t drop_increase_of(const InterfaceStats& prev, const InterfaceStats& fresh,
                          bool with_qdisc) {
    uint64_t sum = clamped_increase(fresh.rx_dropped, prev.rx_dropped) +
                   clamped_increase(fresh.tx_dropped, prev.tx_dropped) +
                   clamped_increase(fresh.rx_missed_errors, prev.rx_missed_errors) +
                   clamped_increase(fresh.fifo_errors, prev.fifo_errors);
    if (with_qdisc) sum += clamped_increase(fresh.qdisc_drops, prev.qdisc_drops);
    return sum;
}

InterfaceStats comparable_previous(const InterfaceStats& prev, const InterfaceStats& fresh) {
    InterfaceStats old = prev;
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
    for (int i = 0; i < fresh_count && !any; ++i)
        any = fresh[i].unread != 0;
    if (!any) return;
    const NameIndex previous(prev, prev ? clamp_count(prev_count) : 0);
    for (int i = 0; i < fresh_count; ++i) {
        InterfaceStats& cur = fresh[i];
        const int j = cur.unread ? previous.find(cur) : -1;
        if (j < 0) continue;
        const InterfaceStats& old = prev[j];
        // Taken over only where the previous value itself was read.
        const uint8_t held = cur.unread & static_cast<uint8_t>(~old.unread);
        if (held & kUnreadTxQueueLen) cur.tx_queue_len = old.tx_queue_len;
        if (held & kUnreadRxDropped) cur.rx_dropped = old.rx_dropped;
        if (held & kUnreadTxDropped) cur.tx_dropped = old.tx_dropped;
        if (held & kUnreadRxMissed) cur.rx_missed_errors = old.rx_missed_errors;
        if (held & kUnreadFifo) cur.fifo_errors = old.fifo_errors;
        cur.unread = static_cast<uint8_t>(cur.unread & ~held);
    }
}

SampleFigures compute_sample(const InterfaceStats* prev, int prev_count,
                             const InterfaceStats* fresh, int fresh_count,
                             const SoftnetReading& prev_softnet,
                             const SoftnetReading& fresh_softnet, double seconds,
                             const bool* prev_qdisc_known) {
    SampleFigures f;
    seconds = usable_seconds(seconds);
    prev_count = prev ? clamp_count(prev_count) : 0;
    fresh_count = fresh ? clamp_count(fresh_count) : 0;
    f.rows.reserve(static_cast<std::size_t>(fresh_count));
    const NameIndex previous(prev, prev_count);
    for (int i = 0; i < fresh_count; ++i) {
        const InterfaceStats& cur = fresh[i];
        InterfaceRow row;
        row.name.assign(cur.name, strnlen(cur.name, sizeof cur.name));
        row.tx_queue_len = cur.tx_queue_len;
        row.qdisc_backlog = cur.qdisc_backlog;
        row.qdisc_drops = cur.qdisc_drops;
        row.drop_total = drop_total_of(cur);
        if (const int j = previous.find(cur); j >= 0) {
            const InterfaceStats comparable = comparable_previous(prev[j], cur);
            const InterfaceStats* old = &comparable;
            row.rx_drop_rate = increase_of(cur.rx_dropped, old->rx_dropped) / seconds;
            row.tx_drop_rate = increase_of(cur.tx_dropped, old->tx_dropped) / seconds;
            row.rx_missed_rate = increase_of(cur.rx_missed_errors, old->rx_missed_errors) / seconds;
            row.fifo_error_rate = increase_of(cur.fifo_errors, old->fifo_errors) / seconds;
            const bool with_qdisc = prev_qdisc_known == nullptr || prev_qdisc_known[j];
            f.drop_increase += drop_increase_of(*old, cur, with_qdisc);
        }
        f.drop_rate +=
            row.rx_drop_rate + row.tx_drop_rate + row.rx_missed_rate + row.fifo_error_rate;
        f.rows.push_back(std::move(row));
    }
    rank_rows(f.rows);
    if (prev_softnet.ok && fresh_softnet.ok) {
        f.softnet_dropped_increase = clamped_increase(fresh_softnet.dropped, prev_softnet.dropped);
        f.softnet_squeezed_increase =
            clamped_increase(fresh_softnet.squeezed, prev_softnet.squeezed);
        f.softnet_rate = static_cast<double>(f.softnet_dropped_increase) / seconds;
    }
    return f;
}

void hold_qdisc_figures(InterfaceStats* fresh, int fresh_count, bool tc_answered,
                        const InterfaceStats* prev, int prev_count, const bool* prev_known,
                        bool* fresh_known) {
    fresh_count = fresh ? clamp_count(fresh_count) : 0;
    if (tc_answered) {
        std::fill(fresh_known, fresh_known + fresh_count, true);
        return;
    }
    const NameIndex previous(prev, prev ? clamp_count(prev_count) : 0);
    for (int i = 0; i < fresh_count; ++i) {
        const int j = previous.find(fresh[i]);
        fresh_known[i] = j >= 0 && prev_known[j];
        if (j < 0) continue;
        fresh[i].qdisc_backlog = prev[j].qdisc_backlog;
        fresh[i].qdisc_drops = prev[j].qdisc_drops;
    }
}

uint64_t per_second(uint64_t increase, double seconds) {
    return static_cast<uint64_t>(
        std::llround(static_cast<double>(increase) / usable_seconds(seconds)));
}

double sample_clock_seconds() {
    return sample_clock();
}

void set_sample_clock(double (*clock)()) {
    sample_clock = clock ? clock : monotonic_seconds;
}

bool compare_rows_by_total(const InterfaceRow& a, const InterfaceRow& b) {
    return a.drop_total > b.drop_total;
}

void rank_rows(std::vector<InterfaceRow>& rows) {
    // Sorting positions rather than the rows themselves moves each row once, not once per swap.
    std::array<uint32_t, kMaxInterfaces> small;
    std::vector<uint32_t> large;
    uint32_t* order = small.data();
    if (rows.size() > small.size()) {
        large.resize(rows.size());
        order = large.data();
    }
    const uint32_t n = static_cast<uint32_t>(rows.size());
    for (uint32_t i = 0; i < n; ++i)
        order[i] = i;
    std::sort(order, order + n,
              [&rows](uint32_t a, uint32_t b) { return compare_rows_by_total(rows[a], rows[b]); });
    std::vector<InterfaceRow> ranked;
    ranked.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        ranked.push_back(std::move(rows[order[i]]));
    rows.swap(ranked);
}

std::vector<InterfaceRow> select_rows(const std::vector<InterfaceRow>& ranked, int limit,
                                      bool show_all) {
    std::vector<InterfaceRow> chosen;
    chosen.reserve(std::min(ranked.size(), static_cast<std::size_t>(std::max(limit, 0))));
    for (const InterfaceRow& row : ranked) {
        if (static_cast<int>(chosen.size()) >= limit) break;
        if (show_all || row.drop_total != 0) chosen.push_back(row);
    }
    return chosen;
}

int parse_top_limit(const char* text) {
    if (!text) return 1;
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
    return static_cast<int>(std::clamp<long>(value, 1, kMaxTopLimit));
}

void push_history(std::vector<double>& history, double value) {
    history.push_back(value);
    if (history.size() > kHistoryLength)
        history.erase(history.begin(), history.end() - static_cast<long>(kHistoryLength));
}

void apply_sample(MonitorState& state, const SampleFigures& figures) {
    SampleFigures copy = figures;
    apply_sample(state, std::move(copy));
}

void apply_sample(MonitorState& state, SampleFigures&& figures) {
    state.rows = std::move(figures.rows);
    if (figures.drop_rate > state.peak_drop_rate) state.peak_drop_rate = figures.drop_rate;
    state.total_drops += figures.drop_increase;
    push_history(state.drop_history, figures.drop_rate);
    push_history(state.softnet_history, figures.softnet_rate);
    state.sample_count += 1;
}

std::string softnet_status_text(const SoftnetReading& reading, uint64_t dropped_increase,
                                uint64_t squeezed_increase) {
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

int read_watched_interfaces(InterfaceStats* table, const std::string& root,
                            const MonitorState& state, bool* qdisc_known) {
    static bool told_count = false;
    static bool told_tc = false;
    int seen = 0;
    bool qdisc_failed = false;
    const int count = read_interface_stats(table, root, &seen, &qdisc_failed);
    if (seen > kMaxInterfaces && !told_count) {
        told_count = true;
        std::fprintf(stderr,
                     "sluicemon: %d interfaces seen; only the first %d in listing order are "
                     "watched\n",
                     seen, kMaxInterfaces);
    }
    if (count < 0) return count;
    const int error = counter_read_error();
    static bool told_unread = false;
    if (error != 0 && !told_unread) {
        told_unread = true;
        std::fprintf(stderr,
                     "sluicemon: some counters could not be read (%s): each keeps its last value "
                     "and adds nothing until it can be read again\n",
                     std::strerror(error));
    }
    hold_unread_counters(table, count, state.snapshot, state.snapshot_count);
    if (qdisc_failed && !told_tc) {
        told_tc = true;
        std::fprintf(stderr,
                     "sluicemon: tc did not answer: qdisc figures held from the previous sample\n");
    }
    hold_qdisc_figures(table, count, !qdisc_failed, state.snapshot, state.snapshot_count,
                       state.snapshot_qdisc_known, qdisc_known);
    return count;
}

void keep_as_previous(MonitorState& state, const InterfaceStats* table, int count, double time,
                      const SoftnetReading& softnet, const bool* qdisc_known) {
    std::memcpy(state.snapshot, table, sizeof state.snapshot);
    state.snapshot_count = std::clamp(count, 0, kMaxInterfaces);
    std::copy(qdisc_known, qdisc_known + state.snapshot_count, state.snapshot_qdisc_known);
    state.snapshot_time = time;
    state.prev_softnet_dropped = softnet.dropped;
    state.prev_softnet_squeezed = softnet.squeezed;
    state.softnet_available = softnet.ok;
}

MonitorState& monitor_state() {
    static MonitorState state;
    return state;
}

void take_sample() {
    take_sample_at("/");
}

void take_sample_at(const std::string& root) {
    MonitorState& state = monitor_state();
    // Static: a table of 128 records is too large for comfort on the stack, and the main
    // thread is the only caller.
    static InterfaceStats fresh[kMaxInterfaces];
    static bool qdisc_known[kMaxInterfaces];
    // Stamped just before the counters are read; tc's figures follow right after.
    const double now = sample_clock_seconds();
    const int count = read_watched_interfaces(fresh, root, state, qdisc_known);
    // Said once each time the directory goes (the same condition at the start of a watch is an
    // error of its own); the samples go on, and count again once it is back, from the last
    // good reading.
    static bool told_gone = false;
    if (count < 0) {
        monitor_view().status_text = "sluicemon: /sys/class/net went away";
        if (!told_gone) {
            told_gone = true;
            const int error = counter_read_error();
            if (error != 0)
                std::fprintf(stderr,
                             "sluicemon: /sys/class/net cannot be read (%s): no figures until "
                             "it can\n",
                             std::strerror(error));
            else
                std::fprintf(stderr,
                             "sluicemon: /sys/class/net went away: no figures until it is back\n");
        }
        request_repaint();
        return;
    }
    told_gone = false;
    SoftnetReading softnet;
    softnet.ok = read_softnet_stat(softnet.dropped, softnet.squeezed, root) == 0;
    const SoftnetReading previous{state.prev_softnet_dropped, state.prev_softnet_squeezed,
                                  state.softnet_available};
    const double seconds = now - state.snapshot_time;
    SampleFigures figures = compute_sample(state.snapshot, state.snapshot_count, fresh, count,
                                           previous, softnet, seconds, state.snapshot_qdisc_known);

    const std::vector<InterfaceRow> shown =
        select_rows(figures.rows, top_limit(), monitor_view().show_all);
    const uint64_t dropped_increase = per_second(figures.softnet_dropped_increase, seconds);
    const uint64_t squeezed_increase = per_second(figures.softnet_squeezed_increase, seconds);
    print_report(softnet.dropped, dropped_increase, softnet.squeezed, squeezed_increase, softnet.ok,
                 shown);

    apply_sample(state, std::move(figures));
    monitor_view().status_text = softnet_status_text(softnet, dropped_increase, squeezed_increase);

    keep_as_previous(state, fresh, count, now, softnet, qdisc_known);

    refresh_widgets();
    request_repaint();
}

void refresh_widgets() {
    const MonitorState& state = monitor_state();
    MonitorView& view = monitor_view();

    view.series.clear();
    view.graph_view_start = 0;
    view.graph_view_count = 0;
    view.series.push_back({"drops/s", Rgb{200, 30, 30}, state.drop_history});
    view.series.push_back({"softnet/s", Rgb{30, 80, 200}, state.softnet_history});
    view.graph_auto_range = true;
    view.x_labels.clear();
    view.x_labels.reserve(state.drop_history.size());
    // Every sample has its label; the graph picks the ones it has room for.
    for (std::size_t i = 0; i < state.drop_history.size(); ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "%zus", i);
        view.x_labels.emplace_back(label);
    }

    view.list_rows.clear();
    for (const InterfaceRow& row : select_rows(state.rows, top_limit(), view.show_all))
        view.list_rows.push_back(list_cells(row));
    // An empty table after a sample says why, as the report does.
    view.list_empty_lines.clear();
    if (view.list_rows.empty() && state.sample_count != 0) {
        view.list_empty_lines.emplace_back(kNoDropsLine);
        if (!view.show_all) view.list_empty_lines.emplace_back(kShowAllHint);
    }

    char summary[512];
    if (state.sample_count != 0)
        std::snprintf(summary, sizeof summary,
                      "%s: %ld samples; peak %.2f drops/s, %llu total drops",
                      state.live ? "live" : "mock", static_cast<long>(state.sample_count),
                      state.peak_drop_rate, static_cast<unsigned long long>(state.total_drops));
    else
        std::snprintf(summary, sizeof summary, "(no samples yet)");
    view.summary_text = summary;
    ++view.refresh_count;
}

int top_limit() {
    return parse_top_limit(monitor_view().top_text.c_str());
}

void reset_monitor() {
    // A new run's table starts at its top, with its first row selected.
    ++monitor_view().list_reset_count;
    MonitorState& state = monitor_state();
    state.drop_history.clear();
    state.softnet_history.clear();
    state.rows.clear();
    state.sample_count = 0;
    state.peak_drop_rate = 0.0;
    state.total_drops = 0;
    state.snapshot_count = 0;
    state.prev_softnet_dropped = 0;
    state.prev_softnet_squeezed = 0;
    state.softnet_available = false;
}
