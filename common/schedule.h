// The arithmetic of a loop that does something every interval: catching up after a stall, and
// poll timeouts that never wake before the deadline. Shared by the log-and-screenshot thread and
// the watch without a window.
#pragma once

// The time after one due at `next_sample` and served at `elapsed`: one interval later, or one
// interval after `elapsed` when the loop has fallen a whole interval behind (missed ones are
// not made up).
double advance_next_sample(double next_sample, double elapsed, double interval);

// Milliseconds to pass to poll for `remaining` seconds: truncated plus one, at most INT_MAX.
int poll_timeout_ms(double remaining);

// Something done every `interval` seconds, due first at `next`; both in the loop's own seconds.
struct Periodic {
    double next = 0.0;
    double interval = 1.0;

    bool due(double now) const { return now >= next; }
    // Served at `now`: due next as advance_next_sample says.
    void served(double now) { next = advance_next_sample(next, now, interval); }
};

// When a window's main loop samples: on a steady clock, one sample every `interval` seconds of
// real time whatever the events in between, the first one `interval` after the reading that
// primed the run. Events are handled as they come; the loop asks how long it may wait for them.
struct SampleSchedule : Periodic {
    double primed = -1; // the priming reading the schedule counts from

    // A new run primed at `primed_at` (its first reading) restarts the schedule from there;
    // the same run leaves it alone.
    void follow_run(double primed_at);
    // Milliseconds the loop may wait for events before the next sample is due (0 once due).
    int wait_ms(double now) const;
};
