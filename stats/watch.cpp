// The watch: reads the host's counters once a sample, says once per run what it cannot read,
// prints the report and keeps the process-wide sampling state.
#include "stats/watch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "stats/monitor_view.h"
#include "stats/ranking.h"
#include "stats/report.h"
#include "stats/time_labels.h"
#include "stats/stage_watch.h"

namespace {

double monotonic_seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double (*sample_clock)() = monotonic_seconds;

// The time of day a sample is labelled with.
double wall_clock_seconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

double sample_clock_seconds() {
    return sample_clock();
}

void set_sample_clock(double (*clock)()) {
    sample_clock = clock ? clock : monotonic_seconds;
}

int read_watched_interfaces(InterfaceReading& reading, const std::string& root,
                            const MonitorState& state, std::vector<bool>& qdisc_known) {
    static bool told_tc = false;
    const int count = read_interfaces(reading, root);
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
    hold_unread_counters(reading.interfaces.data(), count, state.snapshot.data(),
                         static_cast<int>(state.snapshot.size()));
    if (reading.qdisc_failed && !told_tc) {
        told_tc = true;
        std::fprintf(stderr,
                     "sluicemon: tc did not answer: qdisc figures held from the previous sample\n");
    }
    hold_qdisc_figures(reading.interfaces.data(), count, !reading.qdisc_failed,
                       state.snapshot.data(), static_cast<int>(state.snapshot.size()),
                       state.snapshot_qdisc_known, qdisc_known);
    return count;
}

void keep_as_previous(MonitorState& state, const InterfaceReading& reading, double time,
                      const SoftnetReading& softnet, const std::vector<bool>& qdisc_known) {
    state.snapshot = reading.interfaces;
    state.snapshot_qdisc_known = qdisc_known;
    state.snapshot_qdiscs = reading.qdiscs;
    state.snapshot_per_qdisc = reading.per_qdisc;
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
    // Static: the buffers of one reading are kept from sample to sample; the main thread is the
    // only caller.
    static InterfaceReading fresh;
    static std::vector<bool> qdisc_known;
    static std::vector<DeviceQdiscs> qdisc_increases;
    // Stamped just before the counters are read; the qdisc figures follow right after.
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
    const StageReading stages = read_stages(root);
    const SoftnetReading previous{state.prev_softnet_dropped, state.prev_softnet_squeezed,
                                  state.softnet_available};
    const double seconds = now - state.snapshot_time;
    // Both readings with their qdiscs one by one: each qdisc's own increase counts.
    const bool per_qdisc = fresh.per_qdisc && state.snapshot_per_qdisc;
    if (per_qdisc) qdisc_increases = device_qdiscs(state.snapshot_qdiscs, fresh.qdiscs);
    SampleFigures figures =
        compute_sample(state.snapshot.data(), static_cast<int>(state.snapshot.size()),
                       fresh.interfaces.data(), count, previous, softnet, seconds,
                       &state.snapshot_qdisc_known, per_qdisc ? &qdisc_increases : nullptr);
    const uint64_t dropped_increase = per_second(figures.softnet_dropped_increase, seconds);
    const uint64_t squeezed_increase = per_second(figures.softnet_squeezed_increase, seconds);
    StageWatch& watch = stage_watch();
    sample_stages(watch, stages, seconds, interface_losses(figures.rows, seconds), kHistoryLength);
    std::vector<std::string> stage_report = watch.lines;
    stage_report.push_back(watch.verdict);

    // The ranking needs this sample in the history; the report then prints the table's rows.
    apply_sample(state, std::move(figures));
    push_sample_label(state, clock_label(wall_clock_seconds()));
    print_report(softnet.dropped, dropped_increase, softnet.squeezed, squeezed_increase, softnet.ok,
                 table_rows(), stage_report);
    monitor_view().status_text = softnet_status_text(softnet, dropped_increase, squeezed_increase);

    keep_as_previous(state, fresh, now, softnet, qdisc_known);

    view_state_changed();
    request_repaint();
}

std::vector<InterfaceRow> table_rows() {
    const MonitorView& view = monitor_view();
    std::vector<InterfaceRow> ordered = monitor_state().rows;
    if (view.sort_column != kDefaultOrder) order_rows(ordered, view.sort_column);
    return select_rows(ordered, top_limit(), view.show_all);
}

int top_limit() {
    return parse_top_limit(monitor_view().top_text.c_str());
}

void reset_monitor() {
    // A new run's table starts at its top, with nothing selected.
    ++monitor_view().list_reset_count;
    monitor_view().selected_key.clear();
    MonitorState& state = monitor_state();
    reset_stage_watch(stage_watch());
    state.drop_history.clear();
    state.qdisc_history.clear();
    state.softnet_history.clear();
    state.sample_labels.clear();
    state.interfaces = {};
    state.rows.clear();
    state.sample_count = 0;
    state.peak_drop_rate = 0.0;
    state.total_drops = 0;
    state.snapshot.clear();
    state.snapshot_qdisc_known.clear();
    state.snapshot_qdiscs.clear();
    state.snapshot_per_qdisc = false;
    state.prev_softnet_dropped = 0;
    state.prev_softnet_squeezed = 0;
    state.softnet_available = false;
}
