// The x axis of the history.
#include "stats/time_labels.h"

#include <cmath>
#include <cstdio>
#include <ctime>

// Formats the labels of the history's x axis, either as local clock time or as seconds before the
// newest sample; a time that is not finite, is too large or fails localtime_r becomes "?".
std::string clock_label(double wall_seconds) {
    if (!std::isfinite(wall_seconds) || std::fabs(wall_seconds) > 1e15) return "?";
    const auto t = static_cast<time_t>(std::floor(wall_seconds));
    tm local{};
    if (!localtime_r(&t, &local)) return "?";
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string seconds_before_label(long seconds) {
    char text[32];
    std::snprintf(text, sizeof text, seconds > 0 ? "-%lds" : "%lds", seconds);
    return text;
}

std::vector<std::string> seconds_before_labels(std::size_t count) {
    std::vector<std::string> labels;
    labels.reserve(count);
    // Counts down to zero: 3 samples give -2s, -1s, 0s. With none the loop body never runs, so
    // count - 1 cannot wrap.
    for (std::size_t i = 0; i < count; ++i)
        labels.push_back(seconds_before_label(static_cast<long>(count - 1 - i)));
    return labels;
}
