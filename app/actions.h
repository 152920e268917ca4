// The control actions behind the window's buttons: live watch, stop, example data.
#pragma once

#include <string>

// Resets the sampling state and primes a live watch from the host's counters; the first sample
// follows on the main loop's next idle tick.
void start_live_watch();

// The same from the counter trees under `root` (tests use fixture trees).
void start_live_watch_at(const std::string& root);

// Ends a running watch, or the example run on show, and prints its totals on standard output;
// does nothing otherwise.
void stop_watch();

// The same without touching the window, as the window closes: the stop line when a watch or
// the example run was still on. True when it wrote one.
bool end_run_on_close();

// The stop line for the run so far, without its newline: "sluicemon: stopped after N samples;
// peak R drops/s, T total drops".
std::string stop_message();

// Replaces the figures with the fixed synthetic run of eight samples, each report led by the
// line "example data, not this host:".
void show_example_data();
