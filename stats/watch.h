// The watch: the counter reads of each sample, the notices on standard error, the report on
// standard output, and the process-wide sampling state that the window shows.
#pragma once

#include <string>

#include "stats/sampling.h"

// The clock that stamps each reading, in seconds: CLOCK_MONOTONIC unless a test installed its
// own (nullptr restores the monotonic clock).
double sample_clock_seconds();
void set_sample_clock(double (*clock)());

// read_interface_stats for a watch: when the directory lists more interfaces than a table
// holds, says once per run on standard error that only the first 128 are watched. When tc
// does not answer, the interfaces keep the qdisc figures of the state's previous reading
// (hold_qdisc_figures), and standard error hears of it once per run. `qdisc_known` receives
// one flag per record, as hold_qdisc_figures gives them.
int read_watched_interfaces(InterfaceStats* table, const std::string& root,
                            const MonitorState& state, bool* qdisc_known);

// Keeps one reading, taken at `time` on the sample clock, as the previous reading that the
// next sample is compared with: the table (count clamped to 0..kMaxInterfaces), which of its
// records carry known qdisc figures, and softnet.
void keep_as_previous(MonitorState& state, const InterfaceStats* table, int count, double time,
                      const SoftnetReading& softnet, const bool* qdisc_known);

// The single process-wide sampling state.
MonitorState& monitor_state();

// One live sample from the host's counters (root "/"): the main loop's idle-tick work.
void take_sample();

// The same sample from the counter trees under `root` (tests use fixture trees).
void take_sample_at(const std::string& root);

// The number of rows to show, 1..128, from the "Top:" entry text.
int top_limit();

// Empties the histories and rows and zeroes the counters; `watching`, `live` and the snapshot
// records are left alone.
void reset_monitor();
