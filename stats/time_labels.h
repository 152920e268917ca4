// The x axis of the history: each sample labelled with the time it was taken.
#pragma once

#include <string>
#include <vector>

// A wall-clock time (seconds since the epoch) as local "HH:MM:SS"; "?" for a time that is not
// one.
std::string clock_label(double wall_seconds);

// "-Ns" for a sample N seconds before the newest, "0s" for the newest: the example run's
// labels, which have no clock time.
std::string seconds_before_label(long seconds);

// Labels of `count` samples, one second apart, the newest last.
std::vector<std::string> seconds_before_labels(std::size_t count);
