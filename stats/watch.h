// The watch: the counter reads of each sample, the notices on standard error, the report on
// standard output, and the process-wide sampling state that the window shows.
#pragma once

#include <string>
#include <vector>

#include "stats/sampling.h"

// The clock that stamps each reading, in seconds: CLOCK_MONOTONIC unless a test installed its
// own (nullptr restores the monotonic clock).
double sample_clock_seconds();
void set_sample_clock(double (*clock)());

// read_interfaces for a watch: every interface. When tc does not answer, the interfaces keep
// the qdisc figures of the state's previous reading (hold_qdisc_figures), and standard error
// hears of it once per run. `qdisc_known` receives one flag per interface, as
// hold_qdisc_figures gives them. Returns the number of interfaces, or -1.
int read_watched_interfaces(InterfaceReading& reading, const std::string& root,
                            const MonitorState& state, std::vector<bool>& qdisc_known);

// Keeps one reading, taken at `time` on the sample clock, as the previous reading that the
// next sample is compared with: its interfaces, which of them carry known qdisc figures, its
// qdiscs one by one (when it has them), and softnet.
void keep_as_previous(MonitorState& state, const InterfaceReading& reading, double time,
                      const SoftnetReading& softnet, const std::vector<bool>& qdisc_known);

// The single process-wide sampling state.
MonitorState& monitor_state();

// One live sample from the host's counters (root "/"): the main loop's idle-tick work.
void take_sample();

// The same sample from the counter trees under `root` (tests use fixture trees).
void take_sample_at(const std::string& root);

// The number of rows to show, 1..128, from the "Top:" entry text.
int top_limit();

// The rows the table shows and the report prints: the latest sample's rows in the table's
// order (the ranking, or the column chosen), filtered by "Show all", at most top_limit().
std::vector<InterfaceRow> table_rows();

// Empties the histories, the rows and the previous reading and zeroes the counters; `watching`
// and `live` are left alone.
void reset_monitor();
