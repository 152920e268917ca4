// The arithmetic of a loop that does something every interval.
#include "common/schedule.h"

#include <climits>

// Works out when a periodic loop is next due and turns the time left into a poll timeout.
double advance_next_sample(double next_sample, double elapsed, double interval) {
    next_sample += interval;
    // With next_sample 10, interval 5 and elapsed 21, 15 has already passed, so the result is 26.
    if (elapsed >= next_sample) next_sample = elapsed + interval;
    return next_sample;
}

int poll_timeout_ms(double remaining) {
    // The bound keeps the cast defined: 2147483 s gives 2147483001, which still fits an int.
    if (remaining > 2147483.0) return INT_MAX;
    return static_cast<int>(remaining * 1000.0) + 1;
}

void SampleSchedule::follow_run(double primed_at) {
    if (primed_at == primed) return;
    primed = primed_at;
    next = primed_at + interval;
}

int SampleSchedule::wait_ms(double now) const {
    const double remaining = next - now;
    return remaining > 0.0 ? poll_timeout_ms(remaining) : 0;
}
