// The control actions behind the window's buttons: live watch, stop, example data.
#include "app/actions.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "stats/counters.h"
#include "app/example_data.h"
#include "app/view_loader.h"
#include "stats/monitor_view.h"
#include "stats/report.h"
#include "stats/stage_watch.h"
#include "stats/watch.h"

namespace {

// The example run is shown: Stop ends it as it ends a watch, and a close writes its stop line.
bool example_open = false;

// The first line of each of the example run's reports, which tells them from the host's.
constexpr const char* kExampleMark = "example data, not this host:";

} // namespace

void start_live_watch() {
    start_live_watch_at("/");
}

void start_live_watch_at(const std::string& root) {
    MonitorState& state = monitor_state();
    reset_monitor();
    set_view_loader(&load_view_from_state);
    state.live = true;
    state.watching = true;
    example_open = false;

    static InterfaceReading reading;
    static std::vector<bool> qdisc_known;
    const double now = sample_clock_seconds();
    // The state was just reset: a tc that does not answer now leaves no figures known.
    const int count = read_watched_interfaces(reading, root, state, qdisc_known);
    if (count < 0) {
        monitor_view().status_text = "sluicemon: /sys/class/net not available on this system";
        state.watching = false;
    } else {
        SoftnetReading softnet;
        softnet.ok = read_softnet_stat(softnet.dropped, softnet.squeezed, root) == 0;
        start_stage_watch(stage_watch(), read_stages(root));
        keep_as_previous(state, reading, now, softnet, qdisc_known);
        monitor_view().status_text = "watching live...";
    }
    load_view_from_state();
    request_repaint();
}

std::string stop_message() {
    const MonitorState& state = monitor_state();
    // Large enough for the extremes: a double can print over 300 digits under %.2f, and the two
    // counts at most 20 characters each.
    char message[512];
    std::snprintf(message, sizeof message,
                  "sluicemon: stopped after %ld samples; peak %.2f drops/s, %llu total drops",
                  static_cast<long>(state.sample_count), state.peak_drop_rate,
                  static_cast<unsigned long long>(state.total_drops));
    return message;
}

bool end_run_on_close() {
    MonitorState& state = monitor_state();
    if (!state.watching && !example_open) return false;
    state.watching = false;
    example_open = false;
    print_output_text(stop_message() + "\n");
    return true;
}

void stop_watch() {
    if (!end_run_on_close()) return;
    const std::string message = stop_message();
    monitor_view().status_text = "stopped";
    monitor_view().summary_text = message;
    request_repaint();
}

void show_example_data() {
    MonitorState& state = monitor_state();
    state.watching = false;
    state.live = false;
    reset_monitor();

    for (const ExampleSample& sample : example_samples()) {
        const SampleFigures& f = sample.figures;
        apply_sample(state, f);
        // The mark goes out with its report, so that a report dropped whole takes it along.
        print_output_text(std::string(kExampleMark) + "\n" +
                          format_report(sample.softnet_dropped, f.softnet_dropped_increase,
                                        sample.softnet_squeezed, f.softnet_squeezed_increase, true,
                                        table_rows(), {}));
    }

    char closing[160];
    std::snprintf(closing, sizeof closing,
                  "peak %.2f drops/s, %llu total drops during run\n"
                  "example: ok (8 samples, synthetic queue sequence)\n",
                  state.peak_drop_rate, static_cast<unsigned long long>(state.total_drops));
    print_output_text(closing);
    example_open = true;
    monitor_view().status_text = "sluicemon (mock data)";
    load_view_from_state();
    request_repaint();
}
