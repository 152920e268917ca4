// The arithmetic of a loop that does something every interval.
#include "common/schedule.h"

#include <climits>

double advance_next_sample(double next_sample, double elapsed, double interval) {
    next_sample += interval;
    if (elapsed >= next_sample) next_sample = elapsed + interval;
    return next_sample;
}

int poll_timeout_ms(double remaining) {
    if (remaining > 2147483.0) return INT_MAX;
    return static_cast<int>(remaining * 1000.0) + 1;
}
